// The main window's exchanges with the proxy-list service: the list download, the update
// check and the country and port choices of the preferences.
#include "app/MainFormCode.h"

#include "app/ServiceAddress.h"

#include "app/CoolTrayIcon.h"
#include "app/ProxyListDownload.h"
#include "app/UpdateThread.h"
#include "country/DownloadCountryThread.h"
#include "platform/Registry.h"
#include "settings/ProgramConfig.h"

#include <QTimer>

void TMainForm::CreateDownloader() {
    TProxyListDownloadHooks hooks;
    hooks.CheckingInProgress = [this] { return FProxyCheckingInProgress; };
    hooks.ActiveProxy = [this] { return FActiveProxy; };
    hooks.Warning = [this](const QString& message, const QString& link) {
        ShowWarningMessage(message, link);
    };
    hooks.Balloon = [this](const QString& title, const QString& text) {
        CoolTrayIcon1->ShowBalloonHint(title, text, kBalloonSeconds);
    };
    hooks.ReBuildProxyMenu = [this] { ReBuildProxyMenu(); };
    hooks.SwitchProxy = [this] { SwitchProxyClick(this); };
    hooks.Downloading = [this](bool running) {
        CoolTrayIcon1->SetHint(running ? QStringLiteral("Tollvane - downloading the proxy list...")
                                       : QStringLiteral("Tollvane"));
    };
    FDownloader = std::make_unique<TProxyListDownloader>(*FProgramConfig, ms, hooks);
}

// Start-up and the timer download only from a configured service; the user's own command
// says so when there is none.
void TMainForm::LoadProxyClick(QObject* sender) {
    if (!FDownloader) return;
    FDownloader->LoadProxyClick(sender != this && sender != TimerAutoDownload);
}

bool TMainForm::DownloadProxy() const {
    return FDownloader && FDownloader->DownloadProxy();
}

void TMainForm::ScheduleUpdateCheck() {
    TRegistry registry;
    ::ScheduleUpdateCheck(registry, TodayDate(), ServiceConfigured(), [this] {
        auto* check = new TCheckUpdateThread(ServiceBaseUrl(), FProgramConfig->Language(),
                                             [this](const QString& message, const QString& link) {
                                                 ShowWarningMessage(message, link);
                                             });
        connect(check, &QThread::finished, check, &QObject::deleteLater);
        check->start();
    });
}

// Runs on the preferences dialog's own thread: it waits for the download there.
bool TMainForm::DownloadCountryData(QStringList& countries, QStringList& ports) {
    TDownloadCountryData download(ServiceBaseUrl());
    download.start();
    download.wait();
    if (!download.Error().isEmpty()) return false;
    countries = download.Country();
    ports = download.Port();
    return true;
}
