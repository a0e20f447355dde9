#include "WarningLog.h"
#include "app/CoolTrayIcon.h"
#include "app/MainFormCode.h"
#include "model/Warning.h"
#include "platform/Shutdown.h"
#include "settings/ProgramConfig.h"

#include <QSystemTrayIcon>

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <gtest/gtest.h>

namespace {

QByteArray ReadAll(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteAll(const QString& file, const QByteArray& bytes) {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

TEST(MainForm, StartsHiddenWithDefaultsAndExitSavesSettings) {
    QTemporaryDir dir;
    WarningLog warnings;
    const QString cfg = dir.filePath("config.cfg");
    {
        TMainForm form(dir.path());
        EXPECT_TRUE(form.MainMenuReady());
        EXPECT_FALSE(form.isVisible());
        EXPECT_EQ(form.windowTitle(), "Tollvane Portable - TVN 3.1.0");
        EXPECT_EQ(form.ConfigFileName(), cfg);
        EXPECT_EQ(form.ProgramConfig()->KeepHistoryHours(), 24);
        EXPECT_TRUE(QFile::exists(cfg)); // saved after the browsers were set up
        ASSERT_NE(form.TrayIcon(), nullptr);
        EXPECT_FALSE(form.TrayIcon()->Icon()->icon().isNull()); // resources are linked in
        form.ProgramConfig()->SetCustomURL("http://lists.example/proxies.txt");
        form.ExitClick();
    }
    EXPECT_TRUE(warnings.messages.isEmpty());
    EXPECT_TRUE(ReadAll(cfg).startsWith("\x78\xDA"));

    TMainForm again(dir.path());
    EXPECT_EQ(again.ProgramConfig()->CustomURL(), "http://lists.example/proxies.txt");
}

TEST(MainForm, UnreadableSettingsAreKeptAsideAndDefaultsUsed) {
    QTemporaryDir dir;
    WarningLog warnings;
    const QString cfg = dir.filePath("config.cfg");
    const QByteArray junk("this is not a settings file");
    WriteAll(cfg, junk);
    {
        TMainForm form(dir.path());
        EXPECT_EQ(form.ProgramConfig()->CustomURL(), "http://");
        ASSERT_EQ(warnings.messages.size(), 1);
        EXPECT_TRUE(warnings.messages[0].contains("config.cfg.bad"));
        form.ExitClick();
    }
    EXPECT_EQ(ReadAll(cfg + ".bad"), junk);
    EXPECT_TRUE(ReadAll(cfg).startsWith("\x78\xDA"));
    EXPECT_EQ(warnings.messages.size(), 1);
}

// A list parse waiting for a slow country loader must not hold up an Exit.
TEST(MainForm, ExitEndsAWaitThatServesEvents) {
    QTemporaryDir dir;
    WarningLog warnings;
    TMainForm form(dir.path());
    std::atomic<bool> loaded{false};
    QTimer::singleShot(50, &form, &TMainForm::ExitClick);
    // Only so that a broken wait fails instead of hanging the suite.
    QTimer::singleShot(20000, [&loaded] { loaded = true; });
    EXPECT_FALSE(WaitServingEvents([&loaded] { return loaded.load(); }, true));
    EXPECT_TRUE(ShutdownBegun());
}

namespace {

// The real program, copied into a folder of its own so that its settings go there.
struct ProgramCopy {
    QTemporaryDir dir;
    QProcess program;

    QString File(const char* name) const { return dir.filePath(name); }

    void Start() {
        const QString exe = dir.filePath("tollvane");
        ASSERT_TRUE(QFile::copy(TOLLVANE_EXE, exe));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        program.setProcessEnvironment(env);
        program.start(exe, {});
        ASSERT_TRUE(program.waitForStarted(10000));
    }

    // A termination request ends it in order: it exits by itself with code 0.
    void TerminateInOrder() {
        program.terminate();
        ASSERT_TRUE(program.waitForFinished(10000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);
    }
};

} // namespace

TEST(Program, TerminationSavesSettingsBesideTheExecutable) {
    ProgramCopy copy;
    copy.Start();
    // Give it time to reach its message loop.
    QThread::msleep(1500);
    copy.TerminateInOrder();
    EXPECT_TRUE(ReadAll(copy.File("config.cfg")).startsWith("\x78\xDA"));
}

// While start-up shows its warning about unreadable settings, a termination request closes
// the warning and ends the program once start-up is complete.
TEST(Program, TerminationDuringStartUpEndsInOrder) {
    ProgramCopy copy;
    const QByteArray junk("this is not a settings file");
    WriteAll(copy.File("config.cfg"), junk);
    copy.Start();
    for (int i = 0; i < 500 && !QFile::exists(copy.File("config.cfg.bad")); ++i)
        QThread::msleep(20);
    QThread::msleep(300); // the warning is up
    copy.TerminateInOrder();
    EXPECT_EQ(ReadAll(copy.File("config.cfg.bad")), junk);
    EXPECT_TRUE(ReadAll(copy.File("config.cfg")).startsWith("\x78\xDA"));
}
