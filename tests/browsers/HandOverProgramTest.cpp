// The real program in a sandboxed desktop: killed while the browsers point at it, it gives
// them back at its next start; ended in order, it gives them back at once; a second copy
// touches nothing.
#include "platform/Registry.h"
#include "platform/SavedState.h"
#include "settings/ProgramConfig.h"
#include "support/BrowserSandbox.h"
#include "support/FakeProxy.h"
#include "support/FileBytes.h"
#include "support/TypeScriptServer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <deque>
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
    QProcess* Start(const QTemporaryDir& folder, const char* source = TOLLVANE_EXE,
                    const QMap<QString, QString>& extraEnv = {}) {
        const QString exe = folder.filePath("tvhandover");
        if (!QFile::exists(exe)) QFile::copy(source, exe);
        auto program = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        for (auto it = extraEnv.begin(); it != extraEnv.end(); ++it)
            env.insert(it.key(), it.value());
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

// A termination request at any stage ends the program in order: exit code 0, every browser
// given back, and a settings file that loads whole. The stages: start-up held by a warning,
// a list download from a service that never answers, a check job against proxies that never
// answer, and the warning the running program shows (no tray here).
TEST_F(HandOverProgram, TerminationAtAnyStageEndsInOrder) {
    fixture::FakeProxy service(fixture::FakeKind::Silent);
    ASSERT_NE(service.Start(), 0);
    std::deque<fixture::FakeProxy> stalling;
    for (int i = 0; i < 3; ++i)
        ASSERT_NE(stalling.emplace_back(fixture::FakeKind::Silent).Start(), 0);
    // The checker asks the type script directly before it tries a proxy. Every site is on
    // loopback; the proxies never pass a request on anyway.
    fixture::TypeScriptServer script;
    ASSERT_NE(script.Start(), 0);
    const QString sites = folderB.filePath("sites.txt");
    ASSERT_TRUE(WriteFileBytes(sites, "type " + script.Url().toUtf8() +
                                          " x\nhttp http://127.0.0.1:9/alive alive\n"
                                          "speed http://127.0.0.1:9/bytes\n"));
    const auto settings = [](bool vip, std::deque<fixture::FakeProxy>* proxies) {
        TProgramConfig config(9);
        config.SetVIP(vip);
        if (proxies)
            for (const fixture::FakeProxy& p : *proxies)
                config.ProxyListUser()->Add("", "", 1, "127.0.0.1", p.Port());
        return config.SaveToCompressed();
    };
    const auto anyHead = [&](const QByteArray&) {
        for (const fixture::FakeProxy& p : stalling)
            if (!p.Heads().isEmpty()) return true;
        return false;
    };
    const struct Case {
        const char* name;
        QByteArray config;
        const char* exe;
        QMap<QString, QString> env;
        std::function<bool(const QByteArray& stderrSoFar)> reached;
        int userProxies;
    } cases[] = {
        {"start-up warning",
         "not a settings file",
         TOLLVANE_EXE,
         {},
         [&](const QByteArray&) { return QFile::exists(folderA.filePath("config.cfg.bad")); },
         0},
        {"list download",
         settings(true, nullptr),
         TOLLVANE_EXE,
         {{"TOLLVANE_SERVICE_URL", QString("http://") + service.Address()}},
         [&](const QByteArray&) { return !service.Heads().isEmpty(); },
         0},
        {"check job",
         settings(false, &stalling),
         CHECKING_PROGRAM,
         {{"TOLLVANE_CHECK_SITES", sites}},
         anyHead,
         3},
        {"warning while running",
         settings(false, &stalling),
         TOLLVANE_EXE,
         {},
         // The notice that this desktop has no tray, shown once start-up is over.
         [](const QByteArray& err) { return err.contains("offers no system tray"); },
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(registry);
        QFile::remove(folderA.filePath("tvhandover"));
        QFile::remove(folderA.filePath("config.cfg.bad"));
        ASSERT_TRUE(WriteFileBytes(folderA.filePath("config.cfg"), c.config));
        QProcess* program = Start(folderA, c.exe, c.env);
        ASSERT_TRUE(program);
        QByteArray errors;
        ASSERT_TRUE(WaitFor([&] {
            program->waitForReadyRead(10);
            errors += program->readAllStandardError();
            return c.reached(errors);
        })) << errors.constData();
        QThread::msleep(300); // well inside that stage
        program->terminate();
        ASSERT_TRUE(program->waitForFinished(20000));
        EXPECT_EQ(program->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program->exitCode(), 0) << program->readAllStandardError().constData();
        ExpectUserSettings();
        TProgramConfig saved(9);
        EXPECT_NO_THROW(saved.LoadFromFile(folderA.filePath("config.cfg"), 0));
        EXPECT_EQ(saved.ProxyListUser()->Count(), c.userProxies);
    }
}
