#include "ProgramCopy.h"
#include "WarningLog.h"
#include "app/CoolTrayIcon.h"
#include "app/MainFormCode.h"
#include "model/Warning.h"
#include "platform/Registry.h"
#include "platform/Shutdown.h"
#include "settings/ProgramConfig.h"
#include "support/PrivateMounts.h"

#include <QSystemTrayIcon>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <csignal>
#include <gtest/gtest.h>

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
    WaitFor([&] { return QFile::exists(copy.File("config.cfg.bad")); });
    QThread::msleep(300); // the warning is up
    copy.TerminateInOrder();
    EXPECT_EQ(ReadAll(copy.File("config.cfg.bad")), junk);
    EXPECT_TRUE(ReadAll(copy.File("config.cfg")).startsWith("\x78\xDA"));
}

// The copy warning goes to stderr as well; a termination then ends the second copy at once.
TEST(Program, SecondCopyWarnsAndEndsWithoutTouchingAnything) {
    ProgramCopy first;
    first.Start();
    // Start-up is over once the command socket is there (the update check's date is written
    // before it).
    ASSERT_TRUE(WaitFor([&] { return QFile::exists(first.File("run") + "/tollvane/command"); }));
    const QString registry = TRegistry::DefaultFileName();
    // The update schedule is the first copy's last registry write, after the settings file.
    ASSERT_TRUE(WaitFor([&] { return ReadAll(registry).contains("NextVersionCheckDate"); }));
    const QByteArray backup = ReadAll(registry);
    ASSERT_FALSE(backup.isEmpty()); // the first copy's browser backup

    ProgramCopy second;
    second.program.setProcessChannelMode(QProcess::MergedChannels);
    second.Start();
    QByteArray err;
    EXPECT_TRUE(WaitFor([&] {
        second.program.waitForReadyRead(20);
        err += second.program.readAll();
        return err.contains("You cannot run two copies of that program.");
    }));
    second.program.terminate();
    ASSERT_TRUE(second.program.waitForFinished(10000));
    EXPECT_EQ(second.program.exitCode(), 1);
    EXPECT_FALSE(QFile::exists(second.File("config.cfg")));
    EXPECT_EQ(ReadAll(registry), backup);
    EXPECT_EQ(first.program.state(), QProcess::Running);
    first.TerminateInOrder();
}

// A full disk fails every save alike: the old settings file stays whole and loads, no
// temporary file is left, and the user is told once, not at every save.
TEST(MainForm, FullDiskKeepsTheOldSettingsAndWarnsOnce) {
    QTemporaryDir dir;
    WarningLog warnings;
    const QString folder = dir.filePath("disk");
    const QString cfg = folder + "/config.cfg";
    constexpr int kDiskBytes = 8 * 1024;
    TFullDisk disk(folder, kDiskBytes);
    TProgramConfig old(9);
    old.SetCustomURL("http://old.example/list.txt");
    old.SaveToFile(cfg, TMainForm::kSettingsKey);
    const QByteArray oldBytes = ReadAll(cfg);
    disk.Fill();
    {
        TMainForm form(folder);
        ASSERT_EQ(form.ProgramConfig()->CustomURL(), "http://old.example/list.txt");
        form.ProgramConfig()->SetCustomURL("http://new.example/list.txt");
        for (int i = 0; i < 3000; ++i)
            form.ProgramConfig()->ProxyList()->Add(
                "", "", 1, QString("10.9.%1.%2").arg(i / 250).arg(i % 250), 1024 + i);
        ASSERT_GT(form.ProgramConfig()->SaveToCompressed().size(), kDiskBytes);
        // A browser change ends in a save; so does the exit.
        EXPECT_EQ(form.SetupBrowser(), 1);
        EXPECT_EQ(form.SetupBrowser(), 1);
        form.ExitClick();
    }
    ASSERT_EQ(warnings.messages.size(), 1) << warnings.messages.join('\n').toStdString();
    EXPECT_TRUE(warnings.messages[0].startsWith("The settings could not be saved ("));
    EXPECT_TRUE(warnings.messages[0].contains(cfg));
    EXPECT_EQ(ReadAll(cfg), oldBytes);
    TProgramConfig loaded(9);
    loaded.LoadFromFile(cfg, TMainForm::kSettingsKey);
    EXPECT_EQ(loaded.CustomURL(), "http://old.example/list.txt");
    QStringList left = QDir(folder).entryList(QDir::Files);
    left.removeAll("ballast");
    EXPECT_EQ(left, QStringList{"config.cfg"});
}

// A termination request once the program is up, on a full disk: the failed save is told on
// stderr only, as no one is left to close a window (the end would wait for a click for ever).
TEST(MainForm, TerminationOnAFullDiskShowsNoWindow) {
    QTemporaryDir dir;
    WarningLog warnings;
    const QString folder = dir.filePath("disk");
    TFullDisk disk(folder, 8 * 1024);
    if (!disk.Mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
    TMainForm form(folder);
    ASSERT_TRUE(form.MainMenuReady());
    for (int i = 0; i < 3000; ++i)
        form.ProgramConfig()->ProxyList()->Add(
            "", "", 1, QString("10.9.%1.%2").arg(i / 250).arg(i % 250), 1024 + i);
    disk.Fill();
    ::raise(SIGTERM);
    EXPECT_TRUE(WaitFor([] {
        QCoreApplication::processEvents();
        return ShutdownBegun();
    }));
    EXPECT_TRUE(warnings.messages.filter("could not be saved").isEmpty());
    SetShutdownBegun(false);
}

// A termination request (a logout) on a full disk: the save at the end fails, and the
// program still ends at once, telling of it on stderr, with the old settings file whole.
TEST(Program, TerminationOnAFullDiskEndsWithoutWaitingForTheUser) {
    ProgramCopy copy;
    TFullDisk disk(copy.dir.path(), QFileInfo(TOLLVANE_EXE).size() + 64 * 1024);
    if (!disk.Mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
    QTemporaryDir run;
    copy.env.insert("XDG_RUNTIME_DIR", run.path());
    ASSERT_TRUE(QFile::copy(TOLLVANE_EXE, copy.File("tollvane")));
    TProgramConfig old(9);
    old.SetCustomURL("http://old.example/list.txt");
    old.SaveToFile(copy.File("config.cfg"), TMainForm::kSettingsKey);
    const QByteArray oldBytes = ReadAll(copy.File("config.cfg"));
    QFile::remove(TRegistry::DefaultFileName());
    copy.program.setProcessChannelMode(QProcess::MergedChannels);
    copy.Start();
    // Start-up is over once it has said that there is no tray here; the disk fills up after
    // it, so the first failed save is the one at the end, with the menu up.
    QByteArray output;
    ASSERT_TRUE(WaitFor([&] {
        copy.program.waitForReadyRead(20);
        output += copy.program.readAll();
        return output.contains("offers no system tray");
    }));
    disk.Fill();
    copy.TerminateInOrder();
    output += copy.program.readAll();
    EXPECT_TRUE(output.contains("The settings could not be saved (")) << output.toStdString();
    EXPECT_EQ(ReadAll(copy.File("config.cfg")), oldBytes);
}
