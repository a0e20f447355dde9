#include "app/MainFormCode.h"

#include "app/CommandServer.h"
#include "app/ConfigLocation.h"
#include "app/CoolTrayIcon.h"
#include "app/HotKey.h"
#include "app/MainHotkeys.h"
#include "app/ProxyListDownload.h"
#include "app/ServiceAddress.h"
#include "app/ShutdownSignals.h"
#include "app/WarningMessage.h"
#include "browsers/BrowserHandOver.h"
#include "browsers/ProcessInfoLite.h"
#include "browsers/ProxyManager.h"
#include "checker/form/ProxyChackForm.h"
#include "dialogs/ManageProxy.h"
#include "dialogs/OptionsFormCode.h"
#include "menu/MenuItemEx.h"
#include "menu/PngImageList.h"
#include "menu/PopupMenuEx.h"
#include "model/Warning.h"
#include "platform/Exception.h"
#include "platform/Format.h"
#include "platform/Shutdown.h"
#include "relay/ProxyServer.h"
#include "settings/ProgramConfig.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDebug>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <chrono>
#include <clocale>

namespace {

const QString kCaption = QStringLiteral("Tollvane Portable - TVN 3.1.0");

} // namespace

const QString kNoTrayNotice = QStringLiteral(
    "This desktop offers no system tray, so the Tollvane icon and its menu cannot be shown. "
    "The program keeps running: your browsers use its relay on 127.0.0.1:3128, and the "
    "Ctrl+Shift hotkeys or \"tollvane --command NAME\" drive it. Exit it with "
    "\"kill\" or at logout; your browser settings are given back then.");

TMainForm::TMainForm(const QString& configFolder, QWidget* parent)
    : QWidget(parent), FConfigFolder(configFolder) {
    FormCreate();
}

TMainForm::~TMainForm() {
    // The menu items refer to proxy records, which go with the settings: items first.
    delete MainMenu;
    if (SelectProxy) SelectProxy->Clear();
}

QString TMainForm::ConfigFileName() const {
    const QString folder = FConfigFolder.isEmpty()
                               ? ConfigFolder(QCoreApplication::applicationDirPath())
                               : FConfigFolder;
    return QDir(folder).filePath(QStringLiteral("config.cfg"));
}

void TMainForm::FormCreate() {
    FMainMenuReady = false;
    SetShutdownBegun(false);
    // First of all: a logout or kill during start-up must not end the program unsaved.
    FShutdownSignals = new TShutdownSignals(this);
    connect(FShutdownSignals, &TShutdownSignals::Requested, this, &TMainForm::ShutdownRequested);
    FProcessInfo = new TProcessInfoLite(this);
    try {
        FProcessInfo->SetActive(true);
    } catch (const Exception&) {
        // Without /proc the list stays empty; the hand-over then ends no browser.
    }
    // "." for every number <-> text conversion, whatever the user's locale.
    std::setlocale(LC_NUMERIC, "C");
    fmt::UseSessionThousandSeparator();
    setWindowTitle(kCaption);
    SetWarningOwner(this, [this] {
        const QString language = FProgramConfig ? FProgramConfig->Language() : QString();
        return ReadLanguageText(language, QStringLiteral("sTitleWarning"),
                                QStringLiteral("Warning"));
    });
    FRandom.seed(unsigned(std::chrono::system_clock::now().time_since_epoch().count()));
    LoadProgramConfig();
    LoadMessageStrings(FProgramConfig->Language(), ms);
    CreateRelay();
    proxyManager = std::make_unique<TProxyManager>();
    if (AnotherCopyRuns()) {
        ShowWarningMessage(ms.sCannotRunTwoCopies, FaqUrl());
        return EndEarly();
    }
    HandOverBrowsers();
    if (FEndedEarly) return;
    CountryCode = QStringList{QStringLiteral("NN")};
    CreateMainMenu();
    CreateMenuItems();
    CreateTimers();
    CreateTrayIcon();
    CreateDownloader();
    if (FProgramConfig->VIP()) LoadProxyClick(this);
    ScheduleUpdateCheck();
    LoadMenuStrings(FProgramConfig->Language());
    ReBuildProxyMenu();
    ApplyTimers();
    CreateHotkeys();
    KSHotkey->Activate();
    FCommandServer->Listen();
    Country.clear();
    Ports.clear();
    FProxyCheckingInProgress = false;
    ShowEnableDisabledStatus();
    SetupActiveProxy();
    // A session manager may end the loop without closing us; shut down in order anyway.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { FormClose(); });
    FMainMenuReady = true;
    TellWhenNoTray();
    if (FExitRequested)
        QMetaObject::invokeMethod(this, &TMainForm::ExitClick, Qt::QueuedConnection);
}

// A request that arrives while start-up still runs ends the program once start-up is
// complete, not half-way through it; what start-up waits for (a warning, a list download)
// is given up, so that complete comes soon.
void TMainForm::ShutdownRequested() {
    FExitRequested = true;
    if (FMainMenuReady) {
        ExitClick();
        return;
    }
    SetShutdownBegun(true);
    if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) dialog->reject();
}

// The relay gets its one binding now and is started by the first activation of a proxy.
void TMainForm::CreateRelay() {
    proxyServer = std::make_unique<TProxyServer>();
    proxyServer->AddBinding("127.0.0.1", 3128);
}

// Posted, so that it never holds start-up: the browsers are set up and the relay runs
// while the notice waits for the user.
void TMainForm::TellWhenNoTray() {
    if (TCoolTrayIcon::TrayAvailable()) return;
    QMetaObject::invokeMethod(
        this, [this] { ShowWarningMessage(kNoTrayNotice, FaqUrl()); }, Qt::QueuedConnection);
}

void TMainForm::CreateHotkeys() {
    KSHotkey = new TKSHotkey(this);
    const auto handler = [this](void (TMainForm::*method)(QObject*)) -> TNotifyEvent {
        return [this, method](QObject* sender) { (this->*method)(sender); };
    };
    AddMainHotkeys(*KSHotkey,
                   {handler(&TMainForm::EditProxyClick), handler(&TMainForm::SwitchProxyClick),
                    handler(&TMainForm::DeleteProxyClick), handler(&TMainForm::EnableProxyClick),
                    handler(&TMainForm::LoadProxyClick), handler(&TMainForm::PreferencesClick),
                    handler(&TMainForm::TestProxyClick)});
    FCommandServer = new TCommandServer(KSHotkey, this);
}

void TMainForm::CreateTimers() {
    TimerAutoDownload = new QTimer(this);
    TimerAutoSwitch = new QTimer(this);
    connect(TimerAutoDownload, &QTimer::timeout, this,
            [this] { LoadProxyClick(TimerAutoDownload); });
    connect(TimerAutoSwitch, &QTimer::timeout, this, [this] { SwitchProxyClick(TimerAutoSwitch); });
}

// Minutes as timer milliseconds. A timer holds at most 2^31 - 1 ms (about 24 days); longer
// intervals wait that long. Below one minute (a hand-edited 0) would make a timer spin.
static int TimerInterval(int minutes) {
    constexpr int kMaxMinutes = std::numeric_limits<int>::max() / 60000;
    return qBound(1, minutes, kMaxMinutes) * 60000;
}

void TMainForm::ApplyTimers() {
    TimerAutoDownload->setInterval(TimerInterval(FProgramConfig->AutoDownloadInterval()));
    TimerAutoSwitch->setInterval(TimerInterval(FProgramConfig->AutoChangeInterval()));
    if (FProgramConfig->AutoDownloadProxy())
        TimerAutoDownload->start();
    else
        TimerAutoDownload->stop();
    if (FProgramConfig->AutoChangeProxy())
        TimerAutoSwitch->start();
    else
        TimerAutoSwitch->stop();
}

namespace {
QString& SingleCopyName() {
    static QString name;
    return name;
}
} // namespace

void TMainForm::SetSingleCopyName(const QString& exeName) {
    SingleCopyName() = exeName;
}

// The running copy counts itself.
bool TMainForm::AnotherCopyRuns() {
    QString exeName = SingleCopyName();
    if (exeName.isEmpty()) exeName = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    return TProxyManager::ProgramRunningAmount(exeName) > 1;
}

// Browsers left pointed at the relay by an unclean end get their settings back first.
void TMainForm::HandOverBrowsers() {
    TBrowserHandOver::THooks hooks;
    hooks.browserChoice = [this] { return FProgramConfig->Browser(); };
    // Settings just read from their file need no writing back before anything changed them.
    hooks.saveConfig = [this] {
        if (FMainMenuReady || !FConfigFromFile) SaveProgramConfig();
    };
    hooks.warn = [this](const QString& message, const QString& link) {
        ShowWarningMessage(message, link);
    };
    hooks.faqLink = FaqUrl();
    FHandOver = std::make_unique<TBrowserHandOver>(*proxyManager, *FProcessInfo, hooks);
    FHandOver->SetMessages({ms.sCannotSetupIE, ms.sCannotSetupFF, ms.sCannotSetupOP});
    FHandOver->RecoverAfterUncleanEnd();
    if (SetupBrowser() == 2) {
        RestoreBrowser();
        EndEarly();
    }
}

// Nothing is saved and no window shown; the loop ends as soon as it starts.
void TMainForm::EndEarly() {
    FEndedEarly = true;
    FClosed = true;
    QMetaObject::invokeMethod(
        qApp, [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
}

int TMainForm::SetupBrowser() {
    return FHandOver->SetupBrowser();
}

bool TMainForm::RestoreBrowser() {
    return FHandOver->RestoreBrowser();
}

void TMainForm::CloseBrowsers(const QStringList& names, QStringList& restart) {
    FHandOver->CloseBrowsers(names, restart);
}

void TMainForm::StartBrowsers(const QStringList& paths) {
    FHandOver->StartBrowsers(paths);
}

void TMainForm::LoadProgramConfig() {
    FProgramConfig = std::make_unique<TProgramConfig>();
    try {
        FConfigFromFile = QFile::exists(ConfigFileName());
        FProgramConfig->LoadFromFile(ConfigFileName(), kSettingsKey);
    } catch (const Exception& e) {
        KeepUnreadableConfig(e.Message());
    }
}

// An unreadable file is kept for the user to inspect and the defaults are used; without
// this the next save would silently overwrite whatever the file still held.
void TMainForm::KeepUnreadableConfig(const QString& error) {
    FConfigFromFile = false;
    FProgramConfig = std::make_unique<TProgramConfig>();
    const QString file = ConfigFileName();
    const QString kept = file + QStringLiteral(".bad");
    QFile::remove(kept);
    const bool renamed = QFile::rename(file, kept);
    QString message = QStringLiteral("The settings file %1 could not be read (%2). ")
                          .arg(QDir::toNativeSeparators(file), error);
    message += renamed ? QStringLiteral("It was kept as %1 and the default settings are used.")
                             .arg(QDir::toNativeSeparators(kept))
                       : QStringLiteral("The default settings are used.");
    ShowWarningMessage(message, FaqUrl());
}

void TMainForm::SaveProgramConfig() {
    try {
        // The per-user folder of an installed copy does not exist before its first save.
        QDir().mkpath(QFileInfo(ConfigFileName()).path());
        FProgramConfig->SaveToFile(ConfigFileName(), kSettingsKey);
        FSaveFailureWarned = false;
    } catch (const Exception& e) {
        WarnSaveFailed(e.Message());
    }
}

// A full disk or a read-only folder fails every save alike: the user hears of it once, not
// at every save, until a save succeeds again.
void TMainForm::WarnSaveFailed(const QString& error) {
    const QString message =
        QStringLiteral("The settings could not be saved (%1). The settings file keeps what it "
                       "held before.")
            .arg(error);
    if (FSaveFailureWarned) {
        qWarning().noquote() << message;
        return;
    }
    FSaveFailureWarned = true;
    ShowWarningMessage(message, FaqUrl());
}

void TMainForm::ShowWarningMessage(const QString& message, const QString& link) {
    // Also on stderr, so that a run without a desktop shows why it stopped.
    qWarning().noquote() << message;
    // Ending was asked for (a logout, a kill): nobody waits for a window any more.
    if (FExitRequested) return;
    ShowModelWarning(message, link.left(255));
}

void TMainForm::ExitClick() {
    close();
}

void TMainForm::closeEvent(QCloseEvent* event) {
    FormClose();
    event->accept();
    QCoreApplication::quit();
}

void TMainForm::FormClose() {
    if (FClosed) return;
    FClosed = true;
    SetShutdownBegun(true);
    if (FHandOver) mCanClose = RestoreBrowser();
    SaveProgramConfig();
    if (KSHotkey) KSHotkey->Deactivate();
    if (FCommandServer) FCommandServer->Close();
    Ports.clear();
    Country.clear();
    CountryCode.clear();
    if (CoolTrayIcon1) CoolTrayIcon1->Hide();
    if (TimerAutoDownload) TimerAutoDownload->stop();
    if (TimerAutoSwitch) TimerAutoSwitch->stop();
    if (proxyServer) proxyServer->SetActive(false);
}
