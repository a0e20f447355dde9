// The configuration object: defaults, language choice, copying setters, saving.

#include "settings/ProgramConfig.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Builds with language id 9, which the language table maps to english, so the expected defaults do
// not depend on the machine running the test.
TEST(ProgramConfig, DefaultsOfAFreshConfiguration) {
    const TProgramConfig c(9);
    EXPECT_TRUE(c.Enabled());
    // Both proxy collections start empty but with NoDuplicates switched on.
    EXPECT_EQ(c.ProxyList()->Count(), 0);
    EXPECT_EQ(c.ProxyListUser()->Count(), 0);
    EXPECT_TRUE(c.ProxyList()->NoDuplicates());
    EXPECT_TRUE(c.ProxyListUser()->NoDuplicates());
    EXPECT_EQ(c.Language(), QStringLiteral("english"));
    EXPECT_EQ(c.Browser(), QStringLiteral("all browsers"));
    EXPECT_EQ(c.ProxyType(), QStringLiteral("anonymous or elite"));
    EXPECT_EQ(c.CustomURL(), QStringLiteral("http://"));
    // Every text here defaults to empty. The saver leaves empty texts out, which is why none of
    // them appear in the fresh stream that StreamFormatTest documents.
    for (const QString* empty :
         {&c.Country(), &c.Port(), &c.SupportSSL(), &c.SupportCONNECT(), &c.SupportPostGet(),
          &c.LocalProxyIp(), &c.LocalProxyUserPAss(), &c.ActiveProxyServer()})
        EXPECT_TRUE(empty->isEmpty());
    // The eight integer defaults are compared as arrays so a failure prints them all together;
    // MiniUptimeHr is the only one that starts at zero.
    EXPECT_EQ((std::array{c.MiniSpeed(), c.MaxPing(), c.MiniUptime(), c.TimeInteval(),
                          c.AutoDownloadInterval(), c.AutoChangeInterval(), c.KeepHistoryHours(),
                          c.MiniUptimeHr()}),
              (std::array{10, 15, 70, 15, 10, 5, 24, 0}));
    // The GroupBox states default differently from one another: only the VIP box starts true.
    EXPECT_EQ((std::array{c.VIP(), c.AutoDownloadProxy(), c.AutoChangeProxy(),
                          c.RemoveProxyOnSwitch(), c.KeepHistory(), c.UseLocalProxy(), c.Sort(),
                          c.GroupBoxVIPState(), c.GroupBoxFreeState(), c.GroupBoxSettingsState()}),
              (std::array{true, false, false, false, false, false, false, true, false, false}));
    EXPECT_EQ(c.SortOption(), stRating);
    EXPECT_TRUE(c.BanedProxy()->isEmpty());
    EXPECT_EQ(c.ProxyFilter()->Country(), QStringLiteral("any"));
    EXPECT_TRUE(c.ProxyFilter()->Active());
    // Pins the size of the published property table, so adding or removing a property also needs
    // this count and the documented fresh stream updated.
    EXPECT_EQ(TProgramConfig::Published().Props.size(), 36u);
}

// Full Windows ids resolve by their primary part in the low bits, so 0x0407 gives the same result
// as 7 and 0x0C0A the same as 10. Any id without a listed language, including 0, falls back to
// english.
TEST(ProgramConfig, DefaultLanguageFollowsTheSystemLanguage) {
    const struct {
        int id;
        const char* language;
    } cases[] = {
        {7, "deutsch"},    {0x0407, "deutsch"}, {10, "español"},     {0x0C0A, "español"},
        {12, "française"}, {25, "русский"},     {34, "український"}, {9, "english"},
        {0, "english"},    {0x0434, "english"}, // 0x34 is 52, not 34
    };
    // Streaming the id into the assertion names the failing case in the message.
    for (const auto& c : cases)
        EXPECT_EQ(TProgramConfig(c.id).Language(), QString::fromUtf8(c.language)) << c.id;
}

// The QLocale language is turned into the primary id the constructor takes. Languages without a
// translation, and QLocale::C, give 0, which the constructor maps to english.
TEST(ProgramConfig, SessionLanguagesMapToWindowsIds) {
    EXPECT_EQ(WindowsPrimaryLanguageId(QLocale::German), 7);
    EXPECT_EQ(WindowsPrimaryLanguageId(QLocale::Spanish), 10);
    EXPECT_EQ(WindowsPrimaryLanguageId(QLocale::French), 12);
    EXPECT_EQ(WindowsPrimaryLanguageId(QLocale::Russian), 25);
    EXPECT_EQ(WindowsPrimaryLanguageId(QLocale::Ukrainian), 34);
    EXPECT_EQ(WindowsPrimaryLanguageId(QLocale::Japanese), 0);
    EXPECT_EQ(WindowsPrimaryLanguageId(QLocale::C), 0);
}

// Each setter copies its argument into the object the configuration already owns rather than
// adopting it. The getter keeps returning the same pointer, and later edits to the argument do not
// reach the configuration.
TEST(ProgramConfig, SettersCopyIntoTheOwnedObjects) {
    TProgramConfig config(9);
    TProxyCollection* ownList = config.ProxyList();
    TProxyCollection source;
    source.Add(QStringLiteral("X"), QStringLiteral("XX"), 1, QStringLiteral("1.2.3.4"), 80);
    config.SetProxyList(source);
    // Changing a port and adding a record after the call checks that both the items and the count
    // were copied, not shared.
    source.Items(0)->SetPort(81);
    source.Add();
    EXPECT_EQ(config.ProxyList(), ownList);
    ASSERT_EQ(ownList->Count(), 1);
    EXPECT_EQ(ownList->Items(0)->Port(), 80);
    EXPECT_TRUE(ownList->NoDuplicates()); // not taken from the source

    TProxyFilter filter;
    filter.SetCountry(QStringLiteral("DE"));
    TProxyFilter* ownFilter = config.ProxyFilter();
    config.SetProxyFilter(filter);
    // FR is set only after the copy, so the configuration must still hold DE.
    filter.SetCountry(QStringLiteral("FR"));
    EXPECT_EQ(config.ProxyFilter(), ownFilter);
    EXPECT_EQ(ownFilter->Country(), QStringLiteral("DE"));

    QStringList lines{QStringLiteral("a")};
    QStringList* ownLines = config.BanedProxy();
    config.SetBanedProxy(lines);
    // The list grows to two lines after the call while the owned copy stays at one.
    lines << QStringLiteral("b");
    EXPECT_EQ(config.BanedProxy(), ownLines);
    EXPECT_EQ(ownLines->size(), 1);
}

// The old file holds 100000 bytes, more than this saved configuration. A tail left behind by
// writing in place without truncating would spoil the load below.
TEST(ProgramConfig, SaveReplacesTheFileWithoutLeavingTemporaries) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("config.cfg"));
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(100000, 'x'));
    }
    TProgramConfig saved(9);
    saved.SetPort(QStringLiteral("3128"));
    saved.SaveToFile(path, 0);
    // Only config.cfg may remain in the folder, so any temporary file used while saving must be
    // renamed or removed.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("config.cfg")});
    TProgramConfig loaded(9);
    loaded.LoadFromFile(path, 0);
    // Reading the port back shows that the new content fully replaced the old bytes.
    EXPECT_EQ(loaded.Port(), QStringLiteral("3128"));
}

// SaveToFile does not create missing folders; it reports the failure as EFileError.
TEST(ProgramConfig, SaveIntoAMissingFolderFails) {
    QTemporaryDir dir;
    EXPECT_THROW(TProgramConfig(9).SaveToFile(dir.filePath(QStringLiteral("no/config.cfg")), 0),
                 EFileError);
}

} // namespace
