#pragma once

#include "app/Language.h"
#include "dialogs/FormContext.h"

#include <QEvent>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <random>

class QTimer;
class TBrowserHandOver;
class TCommandServer;
class TCoolTrayIcon;
class TKSHotkey;
class TLoadProxy;
class TOptions;
namespace ProxyChackForm {
class TProxyCheck;
}
class TMenuItemEx;
class TPngImageList;
class TPopupMenuEx;
class TProcessInfoLite;
class TProgramConfig;
class TProxtData;
class TProxyManager;
class TProxyListDownloader;
class TProxyServer;
class TShutdownSignals;

// The hidden main window: owns every long-lived object, runs the start-up when it is
// created and the orderly shutdown when it is closed. Its faces are the tray icon and menu.
class TMainForm : public QWidget {
    Q_OBJECT
public:
    // Posted after anything that changes the proxy counts or the active proxy.
    static constexpr QEvent::Type kMenuStateMessage = QEvent::Type(QEvent::User + 1);
    // How long a tray balloon stays.
    static constexpr int kBalloonSeconds = 10;
    // The key "config.cfg" is written with.
    static constexpr std::uint16_t kSettingsKey = 0x7A3D;

    // configFolder: where "config.cfg" lives; empty: ConfigFolder() of the executable's folder.
    explicit TMainForm(const QString& configFolder = QString(), QWidget* parent = nullptr);
    ~TMainForm() override;

    void ShowWarningMessage(const QString& message, const QString& link);

    // Tray and menu commands. A null sender means "called by the program itself"; the
    // switch deletes the active proxy first only when it has a sender.
    void EnableProxyClick(QObject* sender);
    void ProxyClicked(TMenuItemEx* item);
    void SwitchProxyClick(QObject* sender);
    void DeleteProxyClick(QObject* sender);
    void LoadProxyClick(QObject* sender);
    void EditProxyClick(QObject* sender);
    void TestProxyClick(QObject* sender);
    void PreferencesClick(QObject* sender);
    void AboutClick();
    void ExitClick();
    void CoolTrayIcon1MouseUp(Qt::MouseButton button);

    // Proxy activation and the menu.
    void SetupActiveProxy();
    void ShowActiveProxyHint();
    QString ActiveProxyHintText() const;
    bool IsInHistory(const QString& ip);
    void ReBuildProxyMenu();
    void UpdateMenuState();
    void ShowEnableDisabledStatus();
    void LoadMenuStrings(const QString& language);
    void ApplyTimers();

    QString ConfigFileName() const;
    TProgramConfig* ProgramConfig() const { return FProgramConfig.get(); }
    bool MainMenuReady() const { return FMainMenuReady; }
    TCoolTrayIcon* TrayIcon() const { return CoolTrayIcon1; }
    TProxyServer* ProxyServer() const { return proxyServer.get(); }
    TProxtData* ActiveProxy() const { return FActiveProxy; }
    TPopupMenuEx* Menu() const { return MainMenu; }
    TMenuItemEx* SelectProxyItem() const { return SelectProxy; }
    TMenuItemEx* EnableProxyItem() const { return EnableProxy; }
    TMenuItemEx* SwitchProxyItem() const { return SwitchProxy; }
    TMenuItemEx* DeleteProxyItem() const { return DeleteProxy; }
    int UserProxyCount() const { return FUSerProxyCount; }
    int VipProxyCount() const { return FVipProxyCount; }
    QTimer* AutoDownloadTimer() const { return TimerAutoDownload; }
    QTimer* AutoSwitchTimer() const { return TimerAutoSwitch; }
    const QStringList& CountryCodes() const { return CountryCode; }
    // The flag cache: flags of the codes in CountryCodes(), "unknown" at index 0.
    TPngImageList* CountryImages() const { return CountryListImg.get(); }
    int FlagIndex(const QString& code);
    // The choices the preferences dialog offers, name=value lines, filled when first needed.
    QStringList& CountryList() { return Country; }
    QStringList& PortList() { return Ports; }
    TKSHotkey* Hotkeys() const { return KSHotkey; }
    bool ProxyCheckingInProgress() const { return FProxyCheckingInProgress; }
    void SetProxyCheckingInProgress(bool value) { FProxyCheckingInProgress = value; }
    // A list download is under way.
    bool DownloadProxy() const;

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

    // Every message the user sees, in the chosen language.
    TMessageStrings ms;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;

private:
    void FormCreate();
    void FormClose();
    void ShutdownRequested();
    void LoadProgramConfig();
    void KeepUnreadableConfig(const QString& error);
    void SaveProgramConfig();
    void WarnSaveFailed(const QString& error);
    void CreateRelay();
    bool AnotherCopyRuns();
    void HandOverBrowsers();
    void EndEarly();
    void CreateTrayIcon();
    void CreateMainMenu();
    void CreateMenuItems();
    TMenuItemEx* AddMenuItem(int image, const char* shortCut, void (TMainForm::*handler)(QObject*));
    void CreateHotkeys();
    void CreateTimers();
    void TellWhenNoTray();
    void PostMenuState();
    void AddProxyItems(class TProxyCollection& list, bool userList, int& count);
    void ApplyLocalProxy();
    // What the other windows need of this one.
    TFormContext FormContext();
    void CreateDownloader();
    void ScheduleUpdateCheck();
    static bool DownloadCountryData(QStringList& countries, QStringList& ports);
    TLoadProxy& ProxyEditor();
    TOptions& OptionsDialog();
    void SetItemTexts(TMenuItemEx* item, const QString& language, const char* key,
                      const QString& def, const char* hintKey);

    QString FConfigFolder;
    bool FMainMenuReady = false;
    bool FClosed = false;
    bool FExitRequested = false;
    bool FEndedEarly = false;
    bool FConfigFromFile = false;
    bool FSaveFailureWarned = false;
    bool FProxyCheckingInProgress = false;
    bool mCanClose = true;
    std::mt19937 FRandom;

    // The tray menu's pictures.
    std::unique_ptr<TPngImageList> PngImageList1;
    std::unique_ptr<TPngImageList> CountryListImg;
    std::unique_ptr<TPngImageList> RankImage;
    TKSHotkey* KSHotkey = nullptr;
    TCommandServer* FCommandServer = nullptr;
    QTimer* TimerAutoDownload = nullptr;
    QTimer* TimerAutoSwitch = nullptr;
    TCoolTrayIcon* CoolTrayIcon1 = nullptr;

    TMenuItemEx* SelectProxy = nullptr;
    TMenuItemEx* EditProxy = nullptr;
    TMenuItemEx* SwitchProxy = nullptr;
    TMenuItemEx* DeleteProxy = nullptr;
    TMenuItemEx* EnableProxy = nullptr;
    TMenuItemEx* About = nullptr;
    TMenuItemEx* LoadProxyMnu = nullptr;
    TMenuItemEx* Preferences = nullptr;
    TMenuItemEx* Exitbtn = nullptr;
    TMenuItemEx* TestProxy = nullptr;
    QString ProxyEnableCaption, ProxyEnableHint, ProxyDisableCaption, ProxyDisableHint;
    int FUSerProxyCount = 0;
    int FVipProxyCount = 0;
    TPopupMenuEx* MainMenu = nullptr;
    TProcessInfoLite* FProcessInfo = nullptr;
    std::unique_ptr<TProgramConfig> FProgramConfig;
    QStringList Country;
    QStringList CountryCode;
    QStringList Ports;
    TProxtData* FActiveProxy = nullptr;
    std::unique_ptr<TProxyManager> proxyManager;
    std::unique_ptr<TProxyServer> proxyServer;
    std::unique_ptr<TBrowserHandOver> FHandOver;
    std::unique_ptr<TProxyListDownloader> FDownloader;
    TShutdownSignals* FShutdownSignals = nullptr;
    // The other windows: the editor and the preferences are made once, at first use; each
    // showing of the checker gets a new window, which frees itself when it is closed.
    std::unique_ptr<TLoadProxy> LoadProxy;
    std::unique_ptr<TOptions> Options;
    QPointer<ProxyChackForm::TProxyCheck> ProxyCheck;
};

// Said once, after start-up, when the desktop has no system tray.
extern const QString kNoTrayNotice;
