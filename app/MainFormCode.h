#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>

class QMenu;
class QSystemTrayIcon;
class TProgramConfig;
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

    QString FConfigFolder;
    bool FMainMenuReady = false;
    bool FClosed = false;
    bool FExitRequested = false;
    std::unique_ptr<TProgramConfig> FProgramConfig;
    QSystemTrayIcon* CoolTrayIcon1 = nullptr;
    QMenu* FTrayMenu = nullptr;
    TShutdownSignals* FShutdownSignals = nullptr;
};

extern const QString kFaqLink;
