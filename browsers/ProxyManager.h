#pragma once

#include <QString>
#include <functional>
#include <memory>

class TSystemProxy;

// Reads, sets and switches off the proxy settings of the desktop (which the Chromium family
// follows), Firefox and Opera. The Get operations hand out the whole prior state as a text
// of our own, which the Enable operations, given it back, restore exactly; a plain
// "host:port" points the browser at that server.
class TProxyManager {
public:
    // home: where the browsers keep their folders; empty means the user's home.
    explicit TProxyManager(QString home = QString());
    TProxyManager(QString home, std::unique_ptr<TSystemProxy> system);
    ~TProxyManager();

    bool GetProxyIE(QString& proxyServer, bool& proxyState);
    bool EnableProxyIE(const QString& proxyServer);
    bool DisableProxyIE();

    bool GetProxyFirefox(QString& proxyServer, bool& proxyState);
    bool EnableProxyFirefox(const QString& proxyServer);
    bool DisableProxyFirefox();

    bool GetProxyOpera(QString& proxyServer, bool& proxyState);
    bool EnableProxyOpera(const QString& proxyServer);
    // File errors pass to the caller.
    void DisableProxyOpera();

    // Running processes whose executable file name contains exeName, ignoring case; the
    // count wraps within 0 to 255.
    static quint8 ProgramRunningAmount(const QString& exeName);
    static bool ProgramIsRunning(const QString& exeName);

    // A saved text carries the on/off state itself: restoring it needs no Disable after.
    static bool CarriesState(const QString& proxyServer);

    // Why the last Get, Enable or Disable that failed did so (file and reason), for the
    // warning; empty when it gave no reason.
    const QString& LastError() const { return FLastError; }

    QString FirefoxPrefsFile() const; // empty without a profile
    QString OperaPrefsFile() const;

private:
    bool Guarded(const std::function<bool()>& operation);
    bool WriteFirefoxPrefs(const QString& proxyServer);
    bool RestoreFirefoxPrefs(const QString& savedText);
    void WriteOpera(const QString& proxyServer);

    QString FHome;
    std::unique_ptr<TSystemProxy> FSystem;
    QString FLastError;
};
