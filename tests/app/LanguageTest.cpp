/*
 * Checks the compiled-in language resource and the functions that read it. ReadLanguageText looks
 * up a key in a language's section and returns the given default when the section or key is
 * missing; LoadMessageStrings fills a TMessageStrings and also changes the record texts returned
 * by ProxyTypeTexts; TranslateLangugae maps a language name to the English one used for the
 * services. Section names are matched without case, in Latin and Cyrillic alike, while the English
 * mapping lower-cases only A to Z.
 */
#include "app/Language.h"
#include "model/ProxyTypeTexts.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

TEST(Language, ResourceIsUtf16WithEverySection) {
    ReadLanguageText("english", "SelectProxy", ""); // registers the resource
    QFile file(":/INTERFACE_LANG");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Only the first two bytes are compared, which the test's name ties to the UTF-16 encoding of
    // the file.
    EXPECT_TRUE(file.readAll().startsWith("\xFF\xFE"));
    // The last row has no section, so each lookup in it must return the "default" passed in.
    const struct {
        const char* language;
        const char* selectProxy;
        const char* warning;
    } sections[] = {
        {"english", "Select proxy server", "Warning"},
        {"русский", "Выбрать прокси сервер", "Внимание"},
        {"український", "Вибрати проксі сервер", "Увага"},
        {"française", "Choisir un serveur proxy", "Faites attention"},
        {"español", "Seleccionar servidor proxy", "Advertencia"},
        {"deutsch", "Proxy wählen", "Warnung"},
        // Section names compare without case, in every script.
        {"Deutsch", "Proxy wählen", "Warnung"},
        {"Русский", "Выбрать прокси сервер", "Внимание"},
        {"klingon", "default", "default"},
    };
    for (const auto& s : sections) {
        const QString language = QString::fromUtf8(s.language);
        EXPECT_EQ(ReadLanguageText(language, "SelectProxy", "default"),
                  QString::fromUtf8(s.selectProxy));
        EXPECT_EQ(ReadLanguageText(language, "STITLEWARNING", "default"),
                  QString::fromUtf8(s.warning));
        // The last key of every section is there too.
        EXPECT_NE(ReadLanguageText(language, "sTitleChecker", "default"), "") << s.language;
    }
    // The first of the repeated English keys is the one read.
    EXPECT_EQ(ReadLanguageText("english", "Options_SSL", ""), "Supports SSL/HTTPS");
    // The expected text keeps both ampersands exactly as they appear in the resource.
    EXPECT_EQ(ReadLanguageText("english", "Options_POST_GET", ""), "Support POST&&GET");
}

// Each load overwrites every field of ms, so the order of loads matters to the checks that follow
// it.
TEST(Language, MessagesAndTheirDefaults) {
    TMessageStrings ms;
    LoadMessageStrings("english", ms);
    EXPECT_EQ(ms.sProxyChangedTitle, "Proxy server changed");
    EXPECT_EQ(ms.sCannotRunTwoCopies, "You cannot run two copies of that program." + FaqSentence());
    EXPECT_TRUE(ms.sCannotSetupLocalProxy.endsWith("user:pass@ip:port." + FaqSentence()));
    LoadMessageStrings("deutsch", ms);
    EXPECT_EQ(ms.sProxyChangedTitle, "Proxy gewechselt");
    EXPECT_EQ(ProxyTypeTexts().sAnonymous, "Anonym"); // the record texts follow
    // A language without a section gives the built-in defaults, which differ in one place.
    LoadMessageStrings("klingon", ms);
    EXPECT_EQ(ms.sElite, "Elite");
    EXPECT_TRUE(ms.sCannotSetupLocalProxy.endsWith("user:pass@ip:port!" + FaqSentence()));
    // LoadMessageStrings also changes ProxyTypeTexts, so English is loaded again to leave those
    // shared texts as other tests expect them.
    LoadMessageStrings("english", ms);
}

TEST(Language, EnglishNamesForTheServices) {
    const struct {
        const char* language;
        const char* english;
    } cases[] = {
        {"deutsch", "german"},        {"Deutsch", "german"},    {"русский", "russian"},
        {"Русский", "english"}, // only A to Z are lower-cased
        {"український", "ukrainian"}, {"FRANÇAISE", "english"}, {"française", "french"},
        {"español", "spanish"},       {"english", "english"},   {"", "english"},
    };
    for (const auto& c : cases) {
        // Set to a value no row expects, so each case proves that TranslateLangugae wrote the
        // result, including for an empty name.
        QString result = "unset";
        TranslateLangugae(QString::fromUtf8(c.language), result);
        EXPECT_EQ(result, c.english) << c.language;
    }
}

} // namespace
