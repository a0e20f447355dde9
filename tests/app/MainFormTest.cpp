#include "app/MainFormCode.h"
#include "model/Warning.h"
#include "settings/ProgramConfig.h"

#include <QSystemTrayIcon>

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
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

// Collects warnings instead of showing them.
struct WarningLog {
    QStringList messages;
    WarningLog() {
        SetWarningHandler([this](const QString& message, const QString&) { messages << message; });
    }
    ~WarningLog() { SetWarningHandler(nullptr); }
};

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
        EXPECT_TRUE(form.ProgramConfig()->Enabled());
        EXPECT_TRUE(QFile::exists(cfg)); // saved after the browsers were set up
        ASSERT_NE(form.TrayIcon(), nullptr);
        EXPECT_FALSE(form.TrayIcon()->icon().isNull()); // resources are linked in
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

// The real program, copied into a folder of its own: a termination request ends it in
// order, which saves config.cfg beside the executable.
TEST(Program, TerminationSavesSettingsBesideTheExecutable) {
    QTemporaryDir dir;
    const QString exe = dir.filePath("tollvane");
    ASSERT_TRUE(QFile::copy(TOLLVANE_EXE, exe));
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    program.setProcessEnvironment(env);
    program.start(exe, {});
    ASSERT_TRUE(program.waitForStarted(10000));
    // Give it time to reach its message loop.
    QThread::msleep(1500);
    program.terminate();
    ASSERT_TRUE(program.waitForFinished(10000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_TRUE(ReadAll(dir.filePath("config.cfg")).startsWith("\x78\xDA"));
}
