/*
 * Moves the proxy settings of the desktop, Firefox's prefs.js and Opera's operaprefs.ini between
 * the user's own values, a plain "host:port" relay and off. Each Get captures the current values,
 * with which ones were absent, as a JSON object that saved_state encodes into text. Handing that
 * text back to Enable writes the values again and deletes those that were absent. Public browser
 * operations run through Guarded, which turns exceptions into false and a LastError message.
 */
#include "browsers/ProxyManager.h"

#include "browsers/FirefoxProfile.h"
#include "browsers/PrefsText.h"
#include "platform/Exception.h"
#include "platform/IniFile.h"
#include "platform/Processes.h"
#include "platform/SavedState.h"
#include "platform/SystemProxy.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonObject>

namespace {

const QString kHttp = QStringLiteral("network.proxy.http");
const QString kHttpPort = QStringLiteral("network.proxy.http_port");
const QString kSocks = QStringLiteral("network.proxy.socks");
const QString kSocksPort = QStringLiteral("network.proxy.socks_port");
const QString kType = QStringLiteral("network.proxy.type");
const QStringList kFirefoxPrefs = {kHttp, kHttpPort, kSocks, kSocksPort, kType};

const QString kSection = QStringLiteral("Proxy");
const QString kUseHttp = QStringLiteral("Use HTTP");
const QString kUseHttps = QStringLiteral("Use HTTPS");
const QString kHttpServer = QStringLiteral("HTTP server");
const QString kHttpsServer = QStringLiteral("HTTPS server");
const QStringList kOperaKeys = {kUseHttp, kUseHttps, kHttpServer, kHttpsServer};

const QString kServer = QStringLiteral("server");
const QString kEmptyLineAtEnd = QStringLiteral("empty-line-at-end");

// The executable names to count, upper-cased in ASCII letters only.
QString AsciiUpper(QString text) {
    // Only a to z shift, by 32 ('f' 102 becomes 'F' 70); other characters pass unchanged, so the
    // result does not depend on the locale.
    for (QChar& c : text)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) c = QChar(c.unicode() - 32);
    return text;
}

QString FirefoxServer(const TPrefsText& prefs) {
    QString host, port;
    if (prefs.Read(kHttp, host) && prefs.Read(kHttpPort, port))
        return host + QLatin1Char(':') + port;
    return {};
}

} // namespace

TProxyManager::TProxyManager(QString home) : TProxyManager(std::move(home), nullptr) {}

TProxyManager::TProxyManager(QString home, std::unique_ptr<TSystemProxy> system)
    : FHome(home.isEmpty() ? QDir::homePath() : std::move(home)),
      FSystem(system ? std::move(system) : std::make_unique<TSystemProxy>()) {}

TProxyManager::~TProxyManager() = default;

bool TProxyManager::CarriesState(const QString& proxyServer) {
    return saved_state::Decode(proxyServer).has_value();
}

// ---- the desktop's setting

// Every error of a browser operation ends here: kept for LastError, reported as false.
bool TProxyManager::Guarded(const std::function<bool()>& operation) {
    // Cleared first so a success leaves no stale message; an operation may set its own before
    // returning false, as EnableProxyIE does. An error of unknown type yields false with an empty
    // message.
    FLastError.clear();
    try {
        return operation();
    } catch (const Exception& e) {
        FLastError = e.Message();
    } catch (const std::exception& e) {
        FLastError = QString::fromLocal8Bit(e.what());
    } catch (...) {
    }
    return false;
}

bool TProxyManager::GetProxyIE(QString& proxyServer, bool& proxyState) {
    return Guarded([&] { return FSystem->Get(proxyServer, proxyState); });
}

bool TProxyManager::EnableProxyIE(const QString& proxyServer) {
    return Guarded([&] {
        if (FSystem->Enable(proxyServer)) return true;
        FLastError = FSystem->LastError();
        return false;
    });
}

bool TProxyManager::DisableProxyIE() {
    return Guarded([&] { return FSystem->Disable(); });
}

// ---- Firefox

QString TProxyManager::FirefoxPrefsFile() const {
    const QString profile = FindFirefoxProfile(FHome);
    if (profile.isEmpty()) return {};
    const QString file = QDir(profile).filePath(QStringLiteral("prefs.js"));
    return QFileInfo::exists(file) ? file : QString();
}

bool TProxyManager::GetProxyFirefox(QString& proxyServer, bool& proxyState) {
    return Guarded([&] {
        const QString file = FirefoxPrefsFile();
        if (file.isEmpty()) return false;
        const TPrefsText prefs = TPrefsText::Load(file);
        // Holds the current server, whether the file ended with an empty line, and each preference
        // with whether it existed. proxyState changes only when the type preference exists, and is
        // then true just for "1".
        QJsonObject saved{{kServer, FirefoxServer(prefs)},
                          {kEmptyLineAtEnd, prefs.EndsWithEmptyLine()}};
        for (const QString& name : kFirefoxPrefs) {
            QString value;
            const bool found = prefs.Read(name, value);
            saved.insert(name, saved_state::Optional(found, value));
            if (name == kType && found) proxyState = value == QLatin1String("1");
        }
        proxyServer = saved_state::Encode(saved);
        return true;
    });
}

bool TProxyManager::EnableProxyFirefox(const QString& proxyServer) {
    return Guarded([&] {
        // Without a prefs file there is nothing to change, and the call counts as done; a saved
        // text is restored, and any other text is taken as host:port.
        if (FirefoxPrefsFile().isEmpty()) return true;
        if (CarriesState(proxyServer)) return RestoreFirefoxPrefs(proxyServer);
        return WriteFirefoxPrefs(proxyServer);
    });
}

// All five preferences or none: the file is rewritten only when every write succeeded.
bool TProxyManager::WriteFirefoxPrefs(const QString& proxyServer) {
    const int colon = proxyServer.indexOf(QLatin1Char(':'));
    const QString host = colon < 0 ? QString() : proxyServer.left(colon);
    const QString port = colon < 0 ? QString() : proxyServer.mid(colon + 1);
    if (host.isEmpty() || port.isEmpty()) return false;
    const QString file = FirefoxPrefsFile();
    TPrefsText prefs = TPrefsText::Load(file);
    // The same host and port go to both the HTTP and the SOCKS preferences, and the type becomes
    // "1", which GetProxyFirefox reads as on. The chain stops at the first failed Write.
    const bool ok = prefs.Write(kHttp, host) && prefs.Write(kHttpPort, port) &&
                    prefs.Write(kSocks, host) && prefs.Write(kSocksPort, port) &&
                    prefs.Write(kType, QStringLiteral("1"));
    if (ok)
        prefs.Save(file);
    else
        FLastError = QStringLiteral("%1 holds a proxy preference whose value cannot be "
                                    "found; it was left as it is.")
                         .arg(file);
    return ok;
}

// A preference the user did not have is removed again rather than left at the relay.
bool TProxyManager::RestoreFirefoxPrefs(const QString& savedText) {
    // Precondition: the caller has checked CarriesState, so the decode holds a value.
    const QJsonObject saved = *saved_state::Decode(savedText);
    const QString file = FirefoxPrefsFile();
    TPrefsText prefs = TPrefsText::Load(file);
    bool ok = true;
    for (const QString& name : kFirefoxPrefs) {
        const QJsonValue value = saved.value(name);
        // A string entry existed when saved and is written back; any other entry is removed. After
        // one failed Write, later writes are skipped while removals go on, and nothing is saved.
        if (value.isString())
            ok = ok && prefs.Write(name, value.toString());
        else
            prefs.Remove(name);
    }
    // The lines we appended followed an empty line of their own.
    if (!saved.value(kEmptyLineAtEnd).toBool()) prefs.DropEmptyLinesAtEnd();
    if (ok) prefs.Save(file);
    return ok;
}

bool TProxyManager::DisableProxyFirefox() {
    return Guarded([&] {
        const QString file = FirefoxPrefsFile();
        if (file.isEmpty()) return false;
        TPrefsText prefs = TPrefsText::Load(file);
        // Only the type changes, to "0"; the server preferences stay, so a later GetProxyFirefox
        // still reports that server.
        if (!prefs.Write(kType, QStringLiteral("0"))) return false;
        prefs.Save(file);
        return true;
    });
}

// ---- Opera

QString TProxyManager::OperaPrefsFile() const {
    return QDir(FHome).filePath(QStringLiteral(".opera/operaprefs.ini"));
}

bool TProxyManager::GetProxyOpera(QString& proxyServer, bool& proxyState) {
    return Guarded([&] {
        const TIniFile ini(OperaPrefsFile());
        if (!ini.FileExists()) return false;
        // The server comes from the HTTP key only; each key is then recorded with whether it
        // exists, for WriteOpera to restore or delete.
        QJsonObject saved{{kServer, ini.ReadString(kSection, kHttpServer, {})}};
        for (const QString& key : kOperaKeys)
            saved.insert(key, saved_state::Optional(ini.ValueExists(kSection, key),
                                                    ini.ReadString(kSection, key, {})));
        proxyState = ini.ReadInteger(kSection, kUseHttp, 0) == 1;
        proxyServer = saved_state::Encode(saved);
        return true;
    });
}

bool TProxyManager::EnableProxyOpera(const QString& proxyServer) {
    return Guarded([&] {
        if (!TIniFile(OperaPrefsFile()).FileExists()) return true;
        WriteOpera(proxyServer);
        return true;
    });
}

void TProxyManager::WriteOpera(const QString& proxyServer) {
    TIniFile ini(OperaPrefsFile());
    const std::optional<QJsonObject> saved = saved_state::Decode(proxyServer);
    // A text that does not decode is a server address: HTTP and HTTPS are both switched on and
    // pointed at it.
    if (!saved) {
        ini.WriteString(kSection, kUseHttp, QStringLiteral("1"));
        ini.WriteString(kSection, kUseHttps, QStringLiteral("1"));
        ini.WriteString(kSection, kHttpServer, proxyServer);
        ini.WriteString(kSection, kHttpsServer, proxyServer);
        return;
    }
    for (const QString& key : kOperaKeys) {
        const QJsonValue value = saved->value(key);
        if (value.isString())
            ini.WriteString(kSection, key, value.toString());
        else
            ini.DeleteKey(kSection, key);
    }
}

void TProxyManager::DisableProxyOpera() {
    TIniFile ini(OperaPrefsFile());
    // Without the file nothing is created; only the two switches are turned off, and the server
    // keys stay.
    if (!ini.FileExists()) return;
    ini.WriteString(kSection, kUseHttp, QStringLiteral("0"));
    ini.WriteString(kSection, kUseHttps, QStringLiteral("0"));
}

// ---- processes

// Counts up to `limit` processes whose executable name holds exeName; no processes when
// /proc cannot be read.
static int CountPrograms(const QString& exeName, int limit) {
    const QString wanted = AsciiUpper(exeName);
    int count = 0;
    try {
        // A limit of -1 is never reached, because count starts at 0 and only grows, so every match
        // is counted; a limit of 1 stops at the first. Matching is by substring, so "FIREFOX" also
        // counts "FIREFOX-BIN".
        for (const processes::TEntry& entry : processes::Snapshot())
            if (AsciiUpper(entry.exeFile).contains(wanted) && ++count == limit) break;
    } catch (...) {
        // A failed snapshot discards any partial count and reports none.
        return 0;
    }
    return count;
}

quint8 TProxyManager::ProgramRunningAmount(const QString& exeName) {
    // For example, 300 matching processes come back as 44.
    return quint8(CountPrograms(exeName, -1)); // wraps at 256
}

bool TProxyManager::ProgramIsRunning(const QString& exeName) {
    return CountPrograms(exeName, 1) > 0;
}
