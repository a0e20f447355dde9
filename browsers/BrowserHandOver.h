#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class TProxyManager;
class TProcessInfoLite;
struct TBrowserSetting;

// Points the chosen browsers at the relay and gives them their own settings back, with a
// backup of each browser's setting in the per-user registry so that a run that ended
// without its shutdown is repaired at the next start. Browsers whose settings live in files
// are ended while the files change and started again afterwards.
class TBrowserHandOver {
public:
    // Whole warnings, FAQ sentence included; the English ones until SetMessages.
    struct TMessages {
        QString sCannotSetupIE;
        QString sCannotSetupFF;
        QString sCannotSetupOP;
    };
    struct THooks {
        std::function<QString()> browserChoice; // the `Browser` setting
        std::function<void()> saveConfig;       // after a set-up
        std::function<void(const QString& message, const QString& link)> warn;
        QString faqLink;
    };

    // registryFile empty: the user's registry file.
    TBrowserHandOver(TProxyManager& manager, TProcessInfoLite& processes, THooks hooks,
                     QString registryFile = QString());

    // 1 the set-up succeeded, 2 a browser cannot be set up (already warned).
    int SetupBrowser();
    // Always true; errors of one browser do not stop the others.
    bool RestoreBrowser();
    // Restores when a flag of an unclean end is found set; true when it did.
    bool RecoverAfterUncleanEnd();
    void CloseBrowsers(const QStringList& names, QStringList& restart);
    void StartBrowsers(const QStringList& paths);

    void SetMessages(const TMessages& messages) { FMessages = messages; }

    // The executable names ended for a browser choice, in order.
    static QStringList ProcessNames(const QString& browser);

    static const QString kRelayAddress;

private:
    bool SetupOne(const TBrowserSetting& browser);
    void RestoreOne(const TBrowserSetting& browser);
    // False when the browser's setting could not be written back.
    bool GiveBack(const TBrowserSetting& browser, const QString& server, bool state);
    void ClearFlag(const TBrowserSetting& browser);
    void Warn(const TBrowserSetting& browser, const QString& detail = QString());

    TProxyManager& FManager;
    TProcessInfoLite& FProcesses;
    THooks FHooks;
    QString FRegistryFile;
    TMessages FMessages;
};
