// The real program in a sandboxed desktop: killed while the browsers point at it, it gives
// them back at its next start; ended in order, it gives them back at once; a second copy
// touches nothing.
#include "platform/Registry.h"
#include "platform/SavedState.h"
#include "support/BrowserSandbox.h"
#include "support/FileBytes.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>

#include "support/WaitFor.h"

namespace {

const QByteArray kUserKeyfile = "[system/proxy]\nmode='manual'\nignore-hosts=['*.corp']\n\n"
                                "[system/proxy/http]\nhost='10.1.1.1'\nport=8080\n";
const QByteArray kUserPrefs = "user_pref(\"browser.startup.page\", 3);\r\n"
                              "user_pref(\"network.proxy.http\", \"10.2.2.2\");\r\n"
                              "user_pref(\"network.proxy.http_port\", 8000);\r\n"
                              "user_pref(\"network.proxy.type\", 0);\r\n";
const QByteArray kUserOpera = "[Proxy]\r\nUse HTTP=1\r\nHTTP server=10.3.3.3:3128\r\n";

class HandOverProgram : public ::testing::Test {
protected:
    QString home = qEnvironmentVariable("HOME");
    QString registry = qEnvironmentVariable("XDG_CONFIG_HOME") + "/tollvane/registry.ini";
    QString profile = home + "/.mozilla/firefox/u1.default-release";
    QString prefs = profile + "/prefs.js";
    QString unusedPrefs = home + "/.mozilla/firefox/u0.default/prefs.js";
    QString opera = home + "/.opera/operaprefs.ini";
    QTemporaryDir folderA, folderB;
    std::vector<std::unique_ptr<QProcess>> programs;

    void SetUp() override {
        QFile::remove(registry);
        ASSERT_TRUE(WriteFileBytes(
            qEnvironmentVariable("XDG_CONFIG_HOME") + "/glib-2.0/settings/keyfile", kUserKeyfile));
        ASSERT_TRUE(WriteFileBytes(
            home + "/.mozilla/firefox/profiles.ini",
            "[Profile0]\nPath=u0.default\n\n[Install12345]\nDefault=u1.default-release\n"));
        ASSERT_TRUE(WriteFileBytes(prefs, kUserPrefs));
        ASSERT_TRUE(WriteFileBytes(unusedPrefs, kUserPrefs));
        ASSERT_TRUE(WriteFileBytes(opera, kUserOpera));
    }
    void TearDown() override {
        for (auto& p : programs) {
            p->kill();
            p->waitForFinished(5000);
        }
    }

    // A copy of the program under a name no other test uses, so that the single-copy rule
    // sees only the copies this test starts.
    QProcess* Start(const QTemporaryDir& folder) {
        const QString exe = folder.filePath("tvhandover");
        if (!QFile::exists(exe)) QFile::copy(TOLLVANE_EXE, exe);
        auto program = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        program->setProcessEnvironment(env);
        program->start(exe, {});
        programs.push_back(std::move(program));
        return programs.back()->waitForStarted(10000) ? programs.back().get() : nullptr;
    }
    // The settings are saved at the end of every browser set-up.
    bool WaitSetUp(const QTemporaryDir& folder) {
        return WaitFor([&] { return QFile::exists(folder.filePath("config.cfg")); });
    }

    QString Value(const QString& name) {
        TRegistry reg(registry);
        return reg.OpenKey("\\Software\\TVN\\", false) ? reg.ReadString(name) : QString();
    }
    QString BackedUpServer(const QString& suffix) {
        const auto saved = saved_state::Decode(Value("DefaultProxyServer" + suffix));
        return saved ? saved->value("server").toString()
                     : "plain: " + Value("DefaultProxyServer" + suffix);
    }
    QString GSetting(const QString& schema, const QString& key) {
        QProcess gsettings;
        gsettings.start("gsettings", {"get", schema, key});
        gsettings.waitForFinished(10000);
        return QString::fromUtf8(gsettings.readAllStandardOutput()).trimmed();
    }

    void ExpectPointedAtRelay() {
        EXPECT_EQ(GSetting("org.gnome.system.proxy", "mode"), "'manual'");
        EXPECT_EQ(GSetting("org.gnome.system.proxy.http", "host"), "'127.0.0.1'");
        EXPECT_EQ(GSetting("org.gnome.system.proxy.https", "port"), "3128");
        EXPECT_TRUE(ReadFileBytes(prefs).contains("user_pref(\"network.proxy.type\", 1);"));
        EXPECT_TRUE(ReadFileBytes(opera).contains("HTTP server=127.0.0.1:3128"));
        EXPECT_EQ(ReadFileBytes(unusedPrefs), kUserPrefs); // the profile Firefox does not use
        for (const QString suffix : {"IE", "FF", "OP"})
            EXPECT_EQ(Value("ProxyServerChanged" + suffix), "1") << suffix.toStdString();
    }
    void ExpectUserSettings() {
        EXPECT_EQ(GSetting("org.gnome.system.proxy", "mode"), "'manual'");
        EXPECT_EQ(GSetting("org.gnome.system.proxy", "ignore-hosts"), "['*.corp']");
        EXPECT_EQ(GSetting("org.gnome.system.proxy.http", "host"), "'10.1.1.1'");
        EXPECT_EQ(GSetting("org.gnome.system.proxy.http", "port"), "8080");
        EXPECT_EQ(GSetting("org.gnome.system.proxy.https", "host"), "''");
        EXPECT_EQ(ReadFileBytes(prefs), kUserPrefs);
        EXPECT_EQ(ReadFileBytes(opera), kUserOpera);
        for (const QString suffix : {"IE", "FF", "OP"}) {
            EXPECT_EQ(Value("ProxyServerChanged" + suffix), "0") << suffix.toStdString();
            EXPECT_EQ(Value("DefaultProxyServer" + suffix), "");
        }
    }
};

} // namespace

TEST_F(HandOverProgram, KilledProgramIsRepairedAtTheNextStartAndRestoredAtTermination) {
    QProcess* first = Start(folderA);
    ASSERT_TRUE(first);
    ASSERT_TRUE(WaitSetUp(folderA));
    ExpectPointedAtRelay();
    first->kill();
    ASSERT_TRUE(first->waitForFinished(10000));
    ExpectPointedAtRelay(); // nobody gave them back

    QProcess* second = Start(folderB);
    ASSERT_TRUE(second);
    ASSERT_TRUE(WaitSetUp(folderB));
    ExpectPointedAtRelay();
    // Backed up again after the repair: the user's own settings, not the relay's.
    EXPECT_EQ(BackedUpServer("IE"), "http=10.1.1.1:8080");
    EXPECT_EQ(BackedUpServer("FF"), "10.2.2.2:8000");
    EXPECT_EQ(BackedUpServer("OP"), "10.3.3.3:3128");

    second->terminate();
    ASSERT_TRUE(second->waitForFinished(10000));
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    ExpectUserSettings();
}

TEST_F(HandOverProgram, SecondCopyWarnsAndTouchesNothing) {
    QProcess* first = Start(folderA);
    ASSERT_TRUE(first);
    ASSERT_TRUE(WaitSetUp(folderA));
    // The update schedule is the first copy's last registry write, after the settings file.
    ASSERT_TRUE(WaitFor([&] { return ReadFileBytes(registry).contains("NextVersionCheckDate"); }));
    const QString keyfile = qEnvironmentVariable("XDG_CONFIG_HOME") + "/glib-2.0/settings/keyfile";
    const QByteArray files = ReadFileBytes(registry) + ReadFileBytes(prefs) + ReadFileBytes(opera) +
                             ReadFileBytes(keyfile);

    QProcess* second = Start(folderB);
    ASSERT_TRUE(second);
    QByteArray errors;
    ASSERT_TRUE(WaitFor([&] {
        second->waitForReadyRead(50);
        errors += second->readAllStandardError();
        return errors.contains("You cannot run two copies of that program.");
    })) << errors.constData();
    // Its warning waits for the user; nothing was changed before it.
    second->waitForFinished(1000);
    EXPECT_EQ(ReadFileBytes(registry) + ReadFileBytes(prefs) + ReadFileBytes(opera) +
                  ReadFileBytes(keyfile),
              files);
    EXPECT_FALSE(QFile::exists(folderB.filePath("config.cfg")));
    EXPECT_EQ(first->state(), QProcess::Running);

    // A hang-up (the terminal or session going away) ends it in order too.
    ::kill(pid_t(first->processId()), SIGHUP);
    ASSERT_TRUE(first->waitForFinished(10000));
    EXPECT_EQ(first->exitStatus(), QProcess::NormalExit);
    ExpectUserSettings();
}
