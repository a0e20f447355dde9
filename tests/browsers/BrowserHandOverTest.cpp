#include "browsers/BrowserHandOver.h"
#include "StubBrowser.h"
#include "browsers/ProcessInfoLite.h"
#include "browsers/ProxyManager.h"
#include "platform/GnomeProxyStore.h"
#include "platform/KdeProxyStore.h"
#include "platform/Registry.h"
#include "platform/SavedState.h"
#include "platform/SystemProxy.h"
#include "support/BrowserSandbox.h"
#include "support/FileBytes.h"
#include "support/PrivateMounts.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <optional>

namespace {

const QJsonObject kUserGnome{{"mode", "manual"},        {"ignore-hosts", QJsonArray{"*.corp"}},
                             {"http-host", "10.1.1.1"}, {"http-port", 8080},
                             {"https-host", ""},        {"https-port", 0},
                             {"unset", QJsonArray{}}};
const QByteArray kUserPrefs = "user_pref(\"network.proxy.type\", 0);\r\n";
const QByteArray kUserOpera = "[Proxy]\r\nUse HTTP=1\r\nHTTP server=10.3.3.3:3128\r\n";

// A home with the three browsers' settings of a user, a registry of its own and a hand-over
// that records its warnings and saves.
struct HandOverFixture : ::testing::Test {
    QTemporaryDir dir;
    QString home = dir.path();
    QString registry = dir.filePath("registry.ini");
    QString prefs = dir.filePath(".mozilla/firefox/p.default/prefs.js");
    QString opera = dir.filePath(".opera/operaprefs.ini");
    QString choice = "all browsers";
    QStringList warnings;
    int saves = 0;
    TGnomeProxyStore gnome;
    TProxyManager manager{home};
    TProcessInfoLite processes;
    TBrowserHandOver handOver{manager, processes, Hooks(), registry};

    TBrowserHandOver::THooks Hooks() {
        TBrowserHandOver::THooks hooks;
        hooks.browserChoice = [this] { return choice; };
        hooks.saveConfig = [this] { ++saves; };
        hooks.warn = [this](const QString& message, const QString&) { warnings << message; };
        hooks.faqLink = "http://faq.example/faq.php";
        return hooks;
    }
    void SetUp() override {
        if (TBrowserSandbox::ForeignBrowserRunning())
            GTEST_SKIP() << "a browser of the user runs; the hand-over would end it";
        gnome.Restore(kUserGnome);
        ASSERT_TRUE(WriteFileBytes(prefs, kUserPrefs));
        ASSERT_TRUE(WriteFileBytes(opera, kUserOpera));
    }
    // The desktop setting in GNOME's store and in a kioslaverc, as on KDE Plasma.
    static std::unique_ptr<TSystemProxy> GnomeAndKde(const QString& kioslaverc) {
        std::vector<std::unique_ptr<TProxyStore>> stores;
        stores.push_back(std::make_unique<TGnomeProxyStore>());
        stores.push_back(std::make_unique<TKdeProxyStore>(kioslaverc));
        return std::make_unique<TSystemProxy>(std::move(stores));
    }
    QVariant Value(const QString& name) {
        TRegistry reg(registry);
        return reg.OpenKey("\\Software\\TVN\\", false) && reg.ValueExists(name)
                   ? QVariant(reg.ReadString(name))
                   : QVariant();
    }
    QString SavedServer(const QString& suffix) {
        const auto saved = saved_state::Decode(Value("DefaultProxyServer" + suffix).toString());
        return saved ? saved->value("server").toString() : QString();
    }
    void ExpectUserSettings() {
        EXPECT_EQ(gnome.Snapshot(), kUserGnome);
        EXPECT_EQ(ReadFileBytes(prefs), kUserPrefs);
        EXPECT_EQ(ReadFileBytes(opera), kUserOpera);
    }
};

} // namespace

TEST_F(HandOverFixture, SetupBacksUpEachBrowserAndRestoreGivesAllBack) {
    ASSERT_EQ(handOver.SetupBrowser(), 1);
    EXPECT_TRUE(warnings.isEmpty());
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(gnome.Snapshot()["http-host"], "127.0.0.1");
    EXPECT_TRUE(ReadFileBytes(prefs).contains("user_pref(\"network.proxy.type\", 1);"));
    EXPECT_TRUE(ReadFileBytes(opera).contains("HTTP server=127.0.0.1:3128"));
    for (const QString suffix : {"IE", "FF", "OP"})
        EXPECT_EQ(Value("ProxyServerChanged" + suffix), "1") << suffix.toStdString();
    EXPECT_EQ(SavedServer("IE"), "http=10.1.1.1:8080");
    EXPECT_EQ(Value("DefaultProxyStateIE"), "1");
    EXPECT_EQ(Value("DefaultProxyStateFF"), "0");
    EXPECT_EQ(SavedServer("OP"), "10.3.3.3:3128");
    EXPECT_EQ(Value("DefaultProxyStateOP"), "1");

    EXPECT_TRUE(handOver.RestoreBrowser());
    ExpectUserSettings();
    for (const QString suffix : {"IE", "FF", "OP"}) {
        EXPECT_EQ(Value("ProxyServerChanged" + suffix), "0");
        EXPECT_EQ(Value("DefaultProxyServer" + suffix), "");
        EXPECT_EQ(Value("DefaultProxyState" + suffix), "0");
    }
    // Nothing left to recover.
    EXPECT_FALSE(handOver.RecoverAfterUncleanEnd());
}

TEST_F(HandOverFixture, ChoiceSelectsTheBrowsersAndRestoreFollowsTheFlags) {
    choice = "opera browser";
    ASSERT_EQ(handOver.SetupBrowser(), 1);
    EXPECT_EQ(gnome.Snapshot(), kUserGnome);
    EXPECT_EQ(ReadFileBytes(prefs), kUserPrefs);
    EXPECT_EQ(Value("ProxyServerChangedIE"), QVariant());
    EXPECT_EQ(Value("ProxyServerChangedOP"), "1");

    choice = "some other text"; // a browser set up under an earlier choice comes back all the same
    EXPECT_TRUE(handOver.RecoverAfterUncleanEnd());
    ExpectUserSettings();
}

TEST_F(HandOverFixture, FirefoxThatCannotBeSetUpStopsTheSetUp) {
    const QByteArray broken = "user_pref(\"network.proxy.type\" 0);\r\n";
    ASSERT_TRUE(WriteFileBytes(prefs, broken));
    ASSERT_EQ(handOver.SetupBrowser(), 2);
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_EQ(warnings[0], "Program cannot be prepare for Firefox! For more information please "
                           "refer to FAQ at http://faq.example/faq.php\n" +
                               prefs +
                               " holds a proxy preference whose value cannot be found; it was "
                               "left as it is.");
    EXPECT_EQ(saves, 0);
    EXPECT_EQ(Value("ProxyServerChangedIE"), "1"); // for the caller's restore
    EXPECT_EQ(Value("ProxyServerChangedFF"), QVariant());
    EXPECT_EQ(ReadFileBytes(opera), kUserOpera); // never reached
    EXPECT_EQ(ReadFileBytes(prefs), broken);

    handOver.RestoreBrowser();
    EXPECT_EQ(gnome.Snapshot(), kUserGnome);
}

// A browser whose backup cannot be written is given back at once rather than left
// pointing at the relay with nothing to repair it after a crash.
TEST_F(HandOverFixture, BrowserWithoutBackupIsGivenBackAtOnce) {
    ASSERT_TRUE(QDir().mkpath(registry)); // a folder where the file should be
    ASSERT_EQ(handOver.SetupBrowser(), 2);
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].startsWith("Program cannot be prepare for Internet Explorer"));
    EXPECT_EQ(gnome.Snapshot(), kUserGnome);
    EXPECT_EQ(saves, 0);
}

TEST_F(HandOverFixture, RestoreWithoutBackupChangesNothing) {
    EXPECT_TRUE(handOver.RestoreBrowser());
    ExpectUserSettings();
    EXPECT_FALSE(QFile::exists(registry));
}

TEST_F(HandOverFixture, PlainBackupRestoresAsServerThenSwitchedOff) {
    {
        TRegistry reg(registry);
        reg.OpenKey("\\Software\\TVN\\", true);
        reg.WriteBool("ProxyServerChangedIE", true);
        reg.WriteString("DefaultProxyServerIE", "10.7.7.7:8000");
        reg.WriteBool("DefaultProxyStateIE", false);
    }
    EXPECT_TRUE(handOver.RecoverAfterUncleanEnd());
    const QJsonObject now = gnome.Snapshot();
    EXPECT_EQ(now["mode"], "none");
    EXPECT_EQ(now["http-host"], "10.7.7.7");
    EXPECT_EQ(now["http-port"], 8000);
    EXPECT_EQ(Value("ProxyServerChangedIE"), "0");
}

// The browser is asked to end, its prefs.js changes only once it is gone (it writes the file
// as it exits), and it is started again from its full path.
TEST_F(HandOverFixture, RunningFirefoxIsEndedEditedAfterItsExitAndRestarted) {
    TStubBrowsers stubs;
    const QString log = dir.filePath("stub.log");
    qputenv("TV_STUB_LOG", log.toLocal8Bit());
    qputenv("TV_STUB_PREFS", prefs.toLocal8Bit());
    const QString path = stubs.Install("firefox");
    QProcess* browser = stubs.Start(path);
    ASSERT_TRUE(browser);

    choice = "mozilla firefox";
    ASSERT_EQ(handOver.SetupBrowser(), 1);
    EXPECT_EQ(browser->state() == QProcess::NotRunning || browser->waitForFinished(1000), true);
    const QByteArray text = ReadFileBytes(prefs);
    // Our lines come after the one the browser wrote as it exited.
    ASSERT_TRUE(text.contains("stub.exit")) << text.constData();
    EXPECT_LT(text.indexOf("stub.exit"), text.indexOf("network.proxy.http\""));
    EXPECT_TRUE(text.contains("user_pref(\"network.proxy.type\", 1);"));

    // The restarted copy notes its start in the log.
    QStringList starts;
    for (int i = 0; i < 100 && starts.size() < 2; ++i) {
        QThread::msleep(50);
        starts = QString::fromLatin1(ReadFileBytes(log)).split('\n', Qt::SkipEmptyParts);
    }
    ASSERT_EQ(starts.size(), 2);
    const std::uint32_t restarted = starts[1].section(' ', 1).toUInt();
    TProcessItemLite item("firefox", 0, restarted);
    EXPECT_EQ(item.FullPath(), path);
    EXPECT_TRUE(item.TerminateProcess()); // ours: the test had it started
    qunsetenv("TV_STUB_LOG");
    qunsetenv("TV_STUB_PREFS");
}

// The browsers' files when they cannot be edited: read-only, on a full disk, or no text we
// could give back byte for byte. The set-up stops with a warning that names the browser, the file
// and why; the file keeps every byte, and what was set up before is given back. KDE's kioslaverc is
// one of the desktop setting's stores, beside GNOME's.
TEST_F(HandOverFixture, BrowserFilesThatCannotBeEditedWarnAndStayUntouched) {
    const QString kio = dir.filePath(".config/kioslaverc");
    const QByteArray userKio = "[Proxy Settings]\nProxyType=0\nhttpProxy=http://10.4.4.4 8080\n";
    enum Fault { kReadOnly, kFullDisk, kGarbage };
    const struct Case {
        const char* name;
        QString file;
        QByteArray content;
        Fault fault;
        const char* browser;
    } cases[] = {
        {"read-only prefs.js", prefs, kUserPrefs, kReadOnly, "Firefox!"},
        {"read-only operaprefs.ini", opera, kUserOpera, kReadOnly, "Opera!"},
        {"read-only kioslaverc", kio, userKio, kReadOnly, "Internet Explorer"},
        {"prefs.js on a full disk", prefs, kUserPrefs, kFullDisk, "Firefox!"},
        {"operaprefs.ini on a full disk", opera, kUserOpera, kFullDisk, "Opera!"},
        {"kioslaverc on a full disk", kio, userKio, kFullDisk, "Internet Explorer"},
        {"binary prefs.js", prefs,
         QByteArray("\x7f"
                    "ELF\x02\x01\0\0\xff\xfe\n\x80\x81",
                    14),
         kGarbage, "Firefox!"},
        {"prefs.js of another code page", prefs,
         "user_pref(\"network.proxy.http\", \"caf\xe9.example\");\n", kGarbage, "Firefox!"},
        {"prefs.js cut inside the proxy type", prefs, "user_pref(\"network.proxy.type\", ",
         kGarbage, "Firefox!"},
        {"operaprefs.ini of broken UTF-16", opera, QByteArray("\xff\xfe[\0P\0]\0\n\0\x00\xd8=", 13),
         kGarbage, "Opera!"},
        {"binary kioslaverc", kio, QByteArray("[Proxy Settings]\n\0\x01\xc3\x28\n", 22), kGarbage,
         "Internet Explorer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteFileBytes(prefs, kUserPrefs));
        ASSERT_TRUE(WriteFileBytes(opera, kUserOpera));
        ASSERT_TRUE(WriteFileBytes(kio, userKio));
        const QString folder = QFileInfo(c.file).path();
        // Only a disk of its own is full for this one file.
        std::optional<TFullDisk> fullDisk;
        if (c.fault == kFullDisk) {
            fullDisk.emplace(folder, 4096);
            if (!fullDisk->Mounted()) continue;
        }
        ASSERT_TRUE(WriteFileBytes(c.file, c.content));
        if (fullDisk) fullDisk->Fill();
        std::optional<TReadOnlyFolder> readOnly;
        if (c.fault == kReadOnly) {
            readOnly.emplace(folder);
            if (!readOnly->Effective()) continue; // root without mounts writes anyway
        }
        TProxyManager desktop{home, GnomeAndKde(kio)};
        TBrowserHandOver kdeHandOver{desktop, processes, Hooks(), registry};
        warnings.clear();

        EXPECT_EQ(kdeHandOver.SetupBrowser(), 2);
        ASSERT_EQ(warnings.size(), 1);
        EXPECT_TRUE(warnings[0].contains(c.browser)) << warnings[0].toStdString();
        EXPECT_TRUE(warnings[0].contains(c.file)) << warnings[0].toStdString();
        kdeHandOver.RestoreBrowser();
        readOnly.reset();
        EXPECT_EQ(ReadFileBytes(c.file), c.content);
        EXPECT_EQ(gnome.Snapshot(), kUserGnome);
        for (const auto& [file, user] :
             {std::pair{prefs, kUserPrefs}, std::pair{opera, kUserOpera}, std::pair{kio, userKio}})
            if (file != c.file) EXPECT_EQ(ReadFileBytes(file), user) << file.toStdString();
    }
}

// Missing files are nothing to set up: no warning, and no file made for the browser.
TEST_F(HandOverFixture, MissingBrowserFilesAreLeftMissing) {
    ASSERT_TRUE(QFile::remove(prefs));
    ASSERT_TRUE(QFile::remove(opera));
    // KDE reads its proxy only from kioslaverc: that one is made, and goes again after.
    const QString kio = dir.filePath(".config/kioslaverc");
    ASSERT_TRUE(QDir().mkpath(dir.filePath(".config")));
    TProxyManager desktop{home, GnomeAndKde(kio)};
    TBrowserHandOver kdeHandOver{desktop, processes, Hooks(), registry};
    ASSERT_EQ(kdeHandOver.SetupBrowser(), 1);
    EXPECT_TRUE(warnings.isEmpty());
    EXPECT_TRUE(ReadFileBytes(kio).contains("ProxyType=1"));
    kdeHandOver.RestoreBrowser();
    EXPECT_FALSE(QFile::exists(prefs));
    EXPECT_FALSE(QFile::exists(opera));
    EXPECT_FALSE(QFile::exists(kio));
    EXPECT_EQ(gnome.Snapshot(), kUserGnome);
}

// A browser that cannot be given back at the end (its file made read-only meanwhile) keeps
// its backup and flag, so that the next start gives it back rather than forgetting the
// user's own setting while the browser still points at the relay.
TEST_F(HandOverFixture, FailedRestoreKeepsTheBackupForTheNextStart) {
    ASSERT_EQ(handOver.SetupBrowser(), 1);
    {
        TReadOnlyFolder readOnly(QFileInfo(prefs).path());
        if (!readOnly.Effective()) GTEST_SKIP() << "root without mounts writes anyway";
        EXPECT_TRUE(handOver.RestoreBrowser());
        EXPECT_EQ(Value("ProxyServerChangedFF"), "1");
        EXPECT_NE(Value("DefaultProxyServerFF"), "");
        EXPECT_EQ(Value("ProxyServerChangedOP"), "0"); // the others came back
        EXPECT_EQ(ReadFileBytes(opera), kUserOpera);
    }
    EXPECT_TRUE(handOver.RecoverAfterUncleanEnd());
    ExpectUserSettings();
    EXPECT_EQ(Value("ProxyServerChangedFF"), "0");
}
