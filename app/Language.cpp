/*
 * Reads every user-visible text from an INI file embedded as a Qt resource and loaded once, on
 * first use. ReadLanguageText passes each looked-up text, default included, through
 * WithFaqAddress. That function puts in the FAQ address of the configured service, or drops the
 * sentence holding it when there is none. LoadMessageStrings fills TMessageStrings from that file
 * and hands the three proxy-type words on to SetProxyTypeTexts, while TranslateLangugae maps a few
 * native language names to English ones.
 */
#include "app/Language.h"

#include "app/ServiceAddress.h"
#include "model/ProxyTypeTexts.h"
#include "platform/IniFile.h"

#include <QFile>

// Resources of a static library are registered only when asked for by name.
static void InitLanguageResources() {
    // Q_INIT_RESOURCE cannot be used inside a namespace, which is why this helper sits at file
    // scope.
    Q_INIT_RESOURCE(language);
}

namespace {

const QString kLanguageResource = QStringLiteral(":/INTERFACE_LANG");
// The language file writes the FAQ address as this stand-in; the real one depends on the
// configured service.
const QString kFaqStandIn = QStringLiteral("http://service.tollvane.invalid/faq.php");

// Read straight from the embedded resource: nothing is written to a shared folder.
const TIniFile& LanguageFile() {
    // A function-local static is built once, on the first call, with the resource registered just
    // before the file is read. Later calls share the same object.
    static const TIniFile file = [] {
        InitLanguageResources();
        return TIniFile(kLanguageResource);
    }();
    return file;
}

QString AsciiLower(QString text) {
    for (QChar& c : text)
        if (c >= u'A' && c <= u'Z') c = QChar(c.unicode() + (u'a' - u'A'));
    return text;
}

} // namespace

QString FaqSentence() {
    // Without a service there is no FAQ page to point at.
    const QString faq = FaqUrl();
    // Starts with a space so that it can be appended straight after a sentence.
    return faq.isEmpty() ? QString()
                         : QStringLiteral(" For more information please refer to FAQ at ") + faq;
}

namespace {

// The stand-in replaced by the FAQ address; without one the sentence naming it goes, up to
// the end of the sentence before it.
QString WithFaqAddress(QString text) {
    const qsizetype at = text.indexOf(kFaqStandIn);
    if (at < 0) return text;
    const QString faq = FaqUrl();
    // QString::replace changes every occurrence of kFaqStandIn, not only the first.
    if (!faq.isEmpty()) return text.replace(kFaqStandIn, faq);
    // Without an address, end walks back from the match to just after a '.', '!' or '?' followed
    // by whitespace, or else to 0. The cut then runs from there through the end of kFaqStandIn.
    // For 'Saved. Read X', with X as kFaqStandIn, end stops at the blank after 'Saved.', and
    // 'Saved.' is left.
    qsizetype end = at;
    while (end > 0 && !(QStringLiteral(".!?").contains(text[end - 1]) && text[end].isSpace()))
        --end;
    // Only the first occurrence is cut this way.
    return text.left(end) + text.mid(at + kFaqStandIn.size());
}

} // namespace

QString ReadLanguageText(const QString& language, const QString& key, const QString& def) {
    return WithFaqAddress(LanguageFile().ReadString(language, key, def));
}

void LoadMessageStrings(const QString& language, TMessageStrings& ms) {
    const auto read = [&language](const char* key, const QString& def) {
        // Keys are plain ASCII names, so QLatin1String carries them unchanged.
        return ReadLanguageText(language, QLatin1String(key), def);
    };
    // Worked out once and appended to the defaults of the warnings below. A text found in the file
    // replaces the default whole, sentence included.
    const QString faq = FaqSentence();
    ms.sTransparent = read("sTransparent", QStringLiteral("Transparent"));
    ms.sAnonymous = read("sAnonymous", QStringLiteral("Anonymous"));
    ms.sElite = read("sElite", QStringLiteral("Elite"));
    ms.sAlive = read("sAlive", QStringLiteral("Alive"));
    ms.sDead = read("sDead", QStringLiteral("Dead"));
    ms.sYes = read("sYes", QStringLiteral("Yes"));
    ms.sNo = read("sNo", QStringLiteral("No"));
    ms.sPending = read("sPending", QStringLiteral("Pending"));
    ms.sChecking = read("sChecking", QStringLiteral("Checking"));
    ms.sDone = read("sDone", QStringLiteral("Done"));
    ms.sError = read("sError", QStringLiteral("Error"));
    ms.sCheckinNotFinished =
        read("sCheckinNotFinished",
             QStringLiteral("You cannot close the window until the proxy checking is not finished. "
                            "Try to stop the process and after close the window."));
    ms.sCheckingFinished =
        read("sCheckingFinished", QStringLiteral("Proxy checking is finished. Now you can remove "
                                                 "dead proxy servers and save the result."));
    ms.sLoading = read("sLoading", QStringLiteral("Loading..."));
    ms.sInvalidCustomUrl = read("sInvalidCustomUrl", QStringLiteral("Custom URL is not valid"));
    ms.sSelectCountry = read("sSelectCountry", QStringLiteral("Please select a proxy country"));
    ms.sSelectPort = read("sSelectPort", QStringLiteral("Please select a proxy port"));
    ms.sErrorLoadingData =
        read("sErrorLoadingData", QStringLiteral("Cannot loading data from server"));
    ms.sErrorLoadingProxyList =
        read("sErrorLoadingProxyList", QStringLiteral("Cannot download proxy list"));
    ms.sProxyDownloadedTitle =
        read("sProxyDownloadedTitle", QStringLiteral("Total proxy servers were downloaded"));
    ms.sProxyDownloadedMsg =
        read("sProxyDownloadedMsg", QStringLiteral("Total proxy servers downloaded"));
    ms.sProxyChangedTitle = read("sProxyChangedTitle", QStringLiteral("Proxy server changed"));
    ms.sProxyChangedProxy = read("sProxyChangedProxy", QStringLiteral("Proxy"));
    ms.sProxyChangedCountry = read("sProxyChangedCountry", QStringLiteral("Country"));
    ms.sCannotRunTwoCopies = read(
        "sCannotRunTwoCopies", QStringLiteral("You cannot run two copies of that program.") + faq);
    ms.sCannotSetupIE =
        read("sCannotSetupIE",
             QStringLiteral(
                 "Program cannot be prepare for Internet Explorer, Google Chrome and Safari!") +
                 faq);
    ms.sCannotSetupFF =
        read("sCannotSetupFF", QStringLiteral("Program cannot be prepare for Firefox!") + faq);
    ms.sCannotSetupOP =
        read("sCannotSetupOP", QStringLiteral("Program cannot be prepare for Opera!") + faq);
    ms.sCannotSetupLocalProxy =
        read("sCannotSetupLocalProxy",
             QStringLiteral("Cannot setup local proxy server. Make sure that you entered values in "
                            "proper format, following two formats are allowed: ip:port and "
                            "user:pass@ip:port!") +
                 faq);
    // The three words are passed in the order transparent, anonymous, elite.
    SetProxyTypeTexts({ms.sTransparent, ms.sAnonymous, ms.sElite});
}

void TranslateLangugae(const QString& language, QString& result) {
    static const struct {
        QString name, english;
    } names[] = {
        {QStringLiteral("русский"), QStringLiteral("russian")},
        {QStringLiteral("український"), QStringLiteral("ukrainian")},
        {QStringLiteral("française"), QStringLiteral("french")},
        {QStringLiteral("español"), QStringLiteral("spanish")},
        {QStringLiteral("deutsch"), QStringLiteral("german")},
    };
    // The result is english whenever no name below matches.
    result = QStringLiteral("english");
    const QString lower = AsciiLower(language);
    for (const auto& n : names)
        if (lower == n.name) {
            result = n.english;
            return;
        }
}
