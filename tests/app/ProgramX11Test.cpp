#include "ProgramCopy.h"
#include "app/MainFormCode.h"
#include "settings/ProgramConfig.h"

#include <QStandardPaths>
#include <functional>
#include <gtest/gtest.h>

// The real program on a private X server (display :85): a hotkey pressed through XTEST and a
// command from `tollvane --command` both reach its switch.
namespace {

const char kDisplay[] = ":85";

bool DisplayAnswers() {
    QProcess probe;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", kDisplay);
    probe.setProcessEnvironment(env);
    probe.start("xdotool", {"getdisplaygeometry"});
    return probe.waitForFinished(5000) && probe.exitCode() == 0;
}

class ProgramOnX11 : public ::testing::Test {
protected:
    QProcess server;

    void SetUp() override {
        if (QStandardPaths::findExecutable("Xvfb").isEmpty() ||
            QStandardPaths::findExecutable("xdotool").isEmpty())
            GTEST_SKIP() << "no Xvfb or xdotool";
        server.start("Xvfb", {kDisplay, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
        if (!server.waitForStarted() || !WaitFor(DisplayAnswers))
            GTEST_SKIP() << "the X server on " << kDisplay << " did not come up";
    }

    void TearDown() override {
        server.terminate();
        server.waitForFinished();
    }

    static void Press(const char* keys) {
        QProcess xdotool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", kDisplay);
        xdotool.setProcessEnvironment(env);
        xdotool.start("xdotool", {"key", keys});
        ASSERT_TRUE(xdotool.waitForFinished(10000));
        ASSERT_EQ(xdotool.exitCode(), 0);
    }
};

} // namespace

// Three proxies, none active, and a switch that first deletes the active one: the first
// switch only chooses, the second deletes that choice and chooses again. Two proxies left
// means both switches arrived, in whichever order.
TEST_F(ProgramOnX11, HotkeyAndCommandBothSwitch) {
    ProgramCopy copy;
    {
        TProgramConfig config;
        for (int i = 1; i <= 3; ++i)
            config.ProxyListUser()->Add("", "", 3, QString("10.0.1.%1").arg(i), 8080);
        config.SetRemoveProxyOnSwitch(true);
        config.SaveToFile(copy.File("config.cfg"), TMainForm::kSettingsKey);
    }
    copy.env.insert("DISPLAY", kDisplay);
    copy.env.insert("QT_QPA_PLATFORM", "xcb");
    copy.Start();
    // The socket comes right after the keys are grabbed.
    ASSERT_TRUE(WaitFor([&] { return QFile::exists(copy.File("run") + "/tollvane/command"); }));

    Press("ctrl+shift+s");
    EXPECT_EQ(copy.Command("switch"), 0);
    EXPECT_EQ(copy.Command("no-such-command"), 2);
    QThread::msleep(500); // the key press travels through the X server
    copy.TerminateInOrder();

    TProgramConfig saved;
    saved.LoadFromFile(copy.File("config.cfg"), TMainForm::kSettingsKey);
    EXPECT_EQ(saved.ProxyListUser()->Count(), 2);
    bool activeListed = false;
    for (int i = 0; i < saved.ProxyListUser()->Count(); ++i)
        activeListed |= saved.ProxyListUser()->Items(i)->AsString() == saved.ActiveProxyServer();
    EXPECT_TRUE(activeListed) << qPrintable(saved.ActiveProxyServer());
    EXPECT_TRUE(saved.Enabled());
}

// Ctrl+Shift+E turns proxying off in one run, `--command enableproxy` on again in the next.
TEST_F(ProgramOnX11, HotkeyAndCommandBothToggle) {
    ProgramCopy copy;
    {
        TProgramConfig config;
        config.ProxyListUser()->Add("", "", 3, "10.0.1.1", 8080);
        config.SetActiveProxyServer("10.0.1.1:8080");
        config.SetEnabled(true);
        config.SaveToFile(copy.File("config.cfg"), TMainForm::kSettingsKey);
    }
    copy.env.insert("DISPLAY", kDisplay);
    copy.env.insert("QT_QPA_PLATFORM", "xcb");
    const auto runOnce = [&](const std::function<void()>& toggle) {
        copy.Start();
        EXPECT_TRUE(WaitFor([&] { return QFile::exists(copy.File("run") + "/tollvane/command"); }));
        toggle();
        QThread::msleep(500); // a key press travels through the X server
        copy.TerminateInOrder();
        TProgramConfig saved;
        saved.LoadFromFile(copy.File("config.cfg"), TMainForm::kSettingsKey);
        return saved.Enabled();
    };
    EXPECT_FALSE(runOnce([] { Press("ctrl+shift+e"); }));
    EXPECT_TRUE(runOnce([&] { EXPECT_EQ(copy.Command("enableproxy"), 0); }));
}
