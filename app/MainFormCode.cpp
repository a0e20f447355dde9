#include "app/MainFormCode.h"

#include "app/ShutdownSignals.h"
#include "app/WarningMessage.h"
#include "browsers/BrowserHandOver.h"
#include "browsers/ProcessInfoLite.h"
#include "browsers/ProxyManager.h"
#include "model/Warning.h"
#include "platform/Exception.h"
#include "platform/Format.h"
#include "platform/Shutdown.h"
#include "settings/ProgramConfig.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QSystemTrayIcon>
#include <clocale>
#include <cstdlib>
#include <ctime>

// Resources of a static library are registered only when asked for by name.
static void InitAppResources() {
    Q_INIT_RESOURCE(app);
}

namespace {

constexpr std::uint16_t kSettingsKey = 0x7A3D;
const QString kCaption = QStringLiteral("Tollvane Portable - TVN 3.1.0");
const QString kCannotRunTwoCopies =
    QStringLiteral("You cannot run two copies of that program. For more information please "
                   "refer to FAQ at ");

QString ServiceBase() {
    const QByteArray env = qgetenv("TOLLVANE_SERVICE_URL");
    return env.isEmpty() ? QStringLiteral(TOLLVANE_SERVICE_URL_DEFAULT) : QString::fromUtf8(env);
}

} // namespace

const QString kFaqLink = ServiceBase() + QStringLiteral("/faq.php");

TMainForm::TMainForm(const QString& configFolder, QWidget* parent)
    : QWidget(parent), FConfigFolder(configFolder) {
    FormCreate();
}

TMainForm::~TMainForm() = default;

QString TMainForm::ConfigFileName() const {
    const QString folder =
        FConfigFolder.isEmpty() ? QCoreApplication::applicationDirPath() : FConfigFolder;
    return QDir(folder).filePath(QStringLiteral("config.cfg"));
}

void TMainForm::FormCreate() {
    FMainMenuReady = false;
    SetShutdownBegun(false);
    // First of all: a logout or kill during start-up must not end the program unsaved.
    FShutdownSignals = new TShutdownSignals(this);
    connect(FShutdownSignals, &TShutdownSignals::Requested, this, &TMainForm::ShutdownRequested);
    InitAppResources();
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
    SetWarningOwner(this, {});
    std::srand(unsigned(std::time(nullptr)));
    LoadProgramConfig();
    proxyManager = std::make_unique<TProxyManager>();
    if (AnotherCopyRuns()) {
        ShowWarningMessage(kCannotRunTwoCopies + kFaqLink, kFaqLink);
        return EndEarly();
    }
    HandOverBrowsers();
    if (FEndedEarly) return;
    CreateTrayIcon();
    // A session manager may end the loop without closing us; shut down in order anyway.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { FormClose(); });
    FMainMenuReady = true;
    if (FExitRequested)
        QMetaObject::invokeMethod(this, &TMainForm::ExitClick, Qt::QueuedConnection);
}

// A request that arrives while start-up still runs (a warning may be waiting for the user)
// ends the program once start-up is complete, not half-way through it.
void TMainForm::ShutdownRequested() {
    if (FMainMenuReady) {
        ExitClick();
        return;
    }
    FExitRequested = true;
    if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) dialog->reject();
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
    hooks.saveConfig = [this] { SaveProgramConfig(); };
    hooks.warn = [this](const QString& message, const QString& link) {
        ShowWarningMessage(message, link);
    };
    hooks.faqLink = kFaqLink;
    FHandOver = std::make_unique<TBrowserHandOver>(*proxyManager, *FProcessInfo, hooks);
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
        FProgramConfig->LoadFromFile(ConfigFileName(), kSettingsKey);
    } catch (const Exception& e) {
        KeepUnreadableConfig(e.Message());
    }
}

// An unreadable file is kept for the user to inspect and the defaults are used; without
// this the next save would silently overwrite whatever the file still held.
void TMainForm::KeepUnreadableConfig(const QString& error) {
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
    ShowWarningMessage(message, kFaqLink);
}

void TMainForm::SaveProgramConfig() {
    try {
        FProgramConfig->SaveToFile(ConfigFileName(), kSettingsKey);
    } catch (const Exception& e) {
        ShowWarningMessage(e.Message(), kFaqLink);
    }
}

void TMainForm::CreateTrayIcon() {
    CoolTrayIcon1 = new QSystemTrayIcon(this);
    CoolTrayIcon1->setIcon(QIcon(QStringLiteral(":/icons/rotating_globe-2_stopped_gray")));
    CoolTrayIcon1->setToolTip(QStringLiteral("Tollvane"));
    FTrayMenu = new QMenu(this);
    QAction* exitAction = FTrayMenu->addAction(QStringLiteral("Exit"));
    connect(exitAction, &QAction::triggered, this, &TMainForm::ExitClick);
    CoolTrayIcon1->setContextMenu(FTrayMenu);
    CoolTrayIcon1->show();
}

void TMainForm::ShowWarningMessage(const QString& message, const QString& link) {
    // Also on stderr, so that a run without a desktop shows why it stopped.
    qWarning().noquote() << message;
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
    if (FHandOver) RestoreBrowser();
    SaveProgramConfig();
    if (CoolTrayIcon1) CoolTrayIcon1->hide();
}
