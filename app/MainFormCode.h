#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>

class QMenu;
class QSystemTrayIcon;
class TBrowserHandOver;
class TProcessInfoLite;
class TProgramConfig;
class TProxyManager;
class TShutdownSignals;

// The hidden main window: owns every long-lived object, runs the start-up when it is
// created and the orderly shutdown when it is closed. Its faces are the tray icon and menu.
class TMainForm : public QWidget {
    Q_OBJECT
public:
    // configFolder: where "config.cfg" lives; empty means the executable's folder.
    explicit TMainForm(const QString& configFolder = QString(), QWidget* parent = nullptr);
    ~TMainForm() override;

    void ShowWarningMessage(const QString& message, const QString& link);
    void ExitClick();

    QString ConfigFileName() const;
    TProgramConfig* ProgramConfig() const { return FProgramConfig.get(); }
    bool MainMenuReady() const { return FMainMenuReady; }
    QSystemTrayIcon* TrayIcon() const { return CoolTrayIcon1; }

    // The browser hand-over (pointing the chosen browsers at the relay and back).
    int SetupBrowser();
    bool RestoreBrowser();
    void CloseBrowsers(const QStringList& names, QStringList& restart);
    void StartBrowsers(const QStringList& paths);
    TProxyManager* ProxyManager() const { return proxyManager.get(); }
    TProcessInfoLite* ProcessInfo() const { return FProcessInfo; }
    // Start-up ended early (another copy runs, or a browser could not be set up).
    bool EndedEarly() const { return FEndedEarly; }
    // The executable name the single-copy rule looks for; empty (the default) means this
    // program's own. Test programs that build the window set a name of their own, since
    // several copies of one test program may run at once.
    static void SetSingleCopyName(const QString& exeName);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void FormClose();
    void ShutdownRequested();
    void LoadProgramConfig();
    void KeepUnreadableConfig(const QString& error);
    void SaveProgramConfig();
    void CreateTrayIcon();
    bool AnotherCopyRuns();
    void HandOverBrowsers();
    void EndEarly();

    QString FConfigFolder;
    bool FMainMenuReady = false;
    bool FClosed = false;
    bool FExitRequested = false;
    bool FEndedEarly = false;
    TProcessInfoLite* FProcessInfo = nullptr;
    std::unique_ptr<TProxyManager> proxyManager;
    std::unique_ptr<TBrowserHandOver> FHandOver;
    std::unique_ptr<TProgramConfig> FProgramConfig;
    QSystemTrayIcon* CoolTrayIcon1 = nullptr;
    QMenu* FTrayMenu = nullptr;
    TShutdownSignals* FShutdownSignals = nullptr;
};

extern const QString kFaqLink;
