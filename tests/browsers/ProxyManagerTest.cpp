/*
 * Checks how TProxyManager reads and writes the proxy settings in Firefox's prefs.js and Opera's
 * operaprefs.ini under a temporary home folder, with the desktop setting kept in a registry file
 * inside that folder. Enable writes the relay's server into a file, Disable switches the proxy
 * off, and Get reports the current server as saved-state text together with an on or off state.
 * Feeding that saved text back to Enable restores the file byte for byte. Other tests cover the
 * choice of the Firefox profile through profiles.ini, the Snap home, and refusing input that
 * cannot be written whole.
 */
#include "browsers/ProxyManager.h"
#include "platform/RegistryProxyStore.h"
#include "platform/SavedState.h"
#include "platform/SystemProxy.h"
#include "support/FileBytes.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Gives an empty string when the text does not decode or carries no "server" value, so a failed
// read can be checked the same way as an empty server.
QString ServerOf(const QString& savedText) {
    return saved_state::Decode(savedText).value_or(QJsonObject()).value("server").toString();
}

// A home folder of its own; the desktop setting lives in a registry file inside it.
struct ManagerFixture : ::testing::Test {
    // The order of these members matters: dir must exist before home copies its path and before
    // SystemStore places the registry file in it.
    QTemporaryDir dir;
    QString home = dir.path();
    TProxyManager manager{home, SystemStore()};

    std::unique_ptr<TSystemProxy> SystemStore() {
        std::vector<std::unique_ptr<TProxyStore>> stores;
        // The only store is a registry file inside the temporary home, so nothing outside that
        // folder is touched.
        stores.push_back(std::make_unique<TRegistryProxyStore>(dir.filePath("registry.ini")));
        return std::make_unique<TSystemProxy>(std::move(stores));
    }
    QString Profile(const QString& relative) {
        const QString folder = dir.filePath(".mozilla/firefox/" + relative);
        // mkpath creates the profile folder even when no prefs.js is written into it afterwards.
        QDir().mkpath(folder);
        return folder;
    }
    // "abc.default" ends in ".default", so the manager takes it for a profile.
    QString Prefs(const QByteArray& content, const QString& profile = "abc.default") {
        const QString file = Profile(profile) + "/prefs.js";
        EXPECT_TRUE(WriteFileBytes(file, content));
        return file;
    }
    QString Opera(const QByteArray& content) {
        const QString file = dir.filePath(".opera/operaprefs.ini");
        EXPECT_TRUE(WriteFileBytes(file, content));
        return file;
    }
};

const QByteArray kRelayLines = "user_pref(\"network.proxy.http\", \"127.0.0.1\");\r\n"
                               "user_pref(\"network.proxy.http_port\", 3128);\r\n"
                               "user_pref(\"network.proxy.socks\", \"127.0.0.1\");\r\n"
                               "user_pref(\"network.proxy.socks_port\", 3128);\r\n"
                               "user_pref(\"network.proxy.type\", 1);";

} // namespace

// Existing lines are rewritten with "\r\n" line ends, then an empty line and the five relay lines
// are appended.
TEST_F(ManagerFixture, FirefoxWithoutProxyPrefsGetsAnEmptyLineAndFiveNewLines) {
    const QString file = Prefs("user_pref(\"browser.a\", true);\nuser_pref(\"b\", \"x\");");
    ASSERT_TRUE(manager.EnableProxyFirefox("127.0.0.1:3128"));
    EXPECT_EQ(ReadFileBytes(file),
              "user_pref(\"browser.a\", true);\r\nuser_pref(\"b\", \"x\");\r\n\r\n" + kRelayLines);
}

// When all five preferences are already there, only the value of type changes from 0 to 1; the
// comment line and the unrelated preference keep their places.
TEST_F(ManagerFixture, FirefoxPrefsAreChangedInPlaceAndNothingElseMoves) {
    const QByteArray before = "// head\r\n"
                              "user_pref(\"network.proxy.http\", \"127.0.0.1\");\r\n"
                              "user_pref(\"network.proxy.http_port\", 3128);\r\n"
                              "user_pref(\"network.proxy.socks\", \"127.0.0.1\");\r\n"
                              "user_pref(\"network.proxy.socks_port\", 3128);\r\n"
                              "user_pref(\"network.proxy.type\", 0);\r\n"
                              "user_pref(\"z\", 1);\r\n";
    const QString file = Prefs(before);
    ASSERT_TRUE(manager.EnableProxyFirefox("127.0.0.1:3128"));
    QByteArray expected = before;
    expected.replace("\"network.proxy.type\", 0)", "\"network.proxy.type\", 1)");
    EXPECT_EQ(ReadFileBytes(file), expected);

    // Switching off changes only the type.
    ASSERT_TRUE(manager.DisableProxyFirefox());
    EXPECT_EQ(ReadFileBytes(file), before);
}

// In each case Enable returns false and leaves the file byte for byte as it was.
TEST_F(ManagerFixture, FirefoxRefusesWhatItCannotWriteWhole) {
    struct Case {
        const char* name;
        QByteArray prefs;
        QString server;
    } cases[] = {
        {"server without a colon", "user_pref(\"a\", 1);\n", "127.0.0.1"},
        {"empty port", "user_pref(\"a\", 1);\n", "127.0.0.1:"},
        // The type preference is the last of five: the first four must not be written alone.
        {"a preference without its comma", "user_pref(\"network.proxy.type\" 0);\n", "h:1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = Prefs(c.prefs);
        EXPECT_FALSE(manager.EnableProxyFirefox(c.server));
        EXPECT_EQ(ReadFileBytes(file), c.prefs);
    }
}

TEST_F(ManagerFixture, FirefoxGetReadsServerAndState) {
    // A host without http_port gives no server, while type 1 alone is enough to set the state to
    // on.
    Prefs("user_pref(\"network.proxy.http\", \"10.0.0.1\");\r\nuser_pref(\"network.proxy.type\", "
          "1);\r\n");
    QString server;
    bool state = false;
    manager.GetProxyFirefox(server, state);
    EXPECT_EQ(ServerOf(server), ""); // http without http_port
    EXPECT_TRUE(state);

    Prefs("user_pref(\"network.proxy.http\", "
          "\"10.0.0.1\");\nuser_pref(\"network.proxy.http_port\", 8080);\n");
    // The state is set to true beforehand to show that Get leaves it alone when the type
    // preference is missing.
    state = true;
    manager.GetProxyFirefox(server, state);
    EXPECT_EQ(ServerOf(server), "10.0.0.1:8080");
    EXPECT_TRUE(state); // no type preference: the state is left as it was
}

TEST_F(ManagerFixture, FirefoxWithoutProfileDoesNothing) {
    // With no .mozilla folder at all, Enable succeeds without doing anything and creates nothing,
    // while Get returns false.
    EXPECT_TRUE(manager.EnableProxyFirefox("127.0.0.1:3128"));
    QString server;
    bool state = false;
    EXPECT_FALSE(manager.GetProxyFirefox(server, state));
    EXPECT_FALSE(QDir(dir.filePath(".mozilla")).exists());
    // A folder not ending in ".default" is no profile.
    Prefs("user_pref(\"a\", 1);\n", "abc.other");
    EXPECT_TRUE(manager.EnableProxyFirefox("127.0.0.1:3128"));
    EXPECT_EQ(ReadFileBytes(dir.filePath(".mozilla/firefox/abc.other/prefs.js")),
              "user_pref(\"a\", 1);\n");
}

TEST_F(ManagerFixture, FirefoxEditsTheProfileThatProfilesIniNames) {
    Prefs("", "aaa.default");
    Prefs("", "zzz.default-release");
    Prefs("", "ppp.default-esr");
    const QString ini = dir.filePath(".mozilla/firefox/profiles.ini");
    struct Case {
        QByteArray ini;
        QString chosen;
    } cases[] = {
        {"[Profile0]\nName=default\nIsRelative=1\nPath=aaa.default\n\n"
         "[Profile1]\nName=release\nIsRelative=1\nPath=zzz.default-release\nDefault=1\n\n"
         "[Install4F96D1932A9F858E]\nDefault=ppp.default-esr\nLocked=1\n",
         "ppp.default-esr"},
        {"[Profile0]\nPath=aaa.default\n[Profile1]\nPath=zzz.default-release\nDefault=1\n",
         "zzz.default-release"},
        {"[Install1]\nDefault=gone.default-release\n", "aaa.default"},
        {"", "aaa.default"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen.toStdString());
        ASSERT_TRUE(WriteFileBytes(ini, c.ini));
        EXPECT_EQ(QFileInfo(manager.FirefoxPrefsFile()).dir().dirName(), c.chosen);
    }
}

TEST_F(ManagerFixture, FirefoxInSnapOrFlatpakHome) {
    const QString file = dir.filePath("snap/firefox/common/.mozilla/firefox/s.default/prefs.js");
    ASSERT_TRUE(WriteFileBytes(file, ""));
    // A ~/.mozilla/firefox folder with no profile in it does not stop the search from going on to
    // the Snap location.
    QDir().mkpath(dir.filePath(".mozilla/firefox")); // there, but without a profile
    EXPECT_EQ(manager.FirefoxPrefsFile(), file);
}

TEST_F(ManagerFixture, FirefoxSavedStateRestoresExactly) {
    const QByteArray user = "user_pref(\"network.proxy.socks\", \"10.9.9.9\");\r\n"
                            "user_pref(\"network.proxy.socks_port\", 1080);\r\n"
                            "user_pref(\"network.proxy.type\", 2);\r\n";
    const QString file = Prefs(user);
    QString saved;
    bool state = true;
    // Type 2 counts as off; Get stores the user's lines as saved state, not just a host and port.
    manager.GetProxyFirefox(saved, state);
    EXPECT_FALSE(state);
    ASSERT_TRUE(manager.EnableProxyFirefox("127.0.0.1:3128"));
    // Given the saved text instead of a plain host and port, Enable writes back the user's
    // original lines rather than the five relay lines.
    ASSERT_TRUE(manager.EnableProxyFirefox(saved));
    EXPECT_EQ(ReadFileBytes(file).toStdString(), user.toStdString());
    EXPECT_TRUE(TProxyManager::CarriesState(saved));
    EXPECT_FALSE(TProxyManager::CarriesState("127.0.0.1:3128"));
}

TEST_F(ManagerFixture, OperaCases) {
    QString server;
    bool state = true;
    // No file: nothing to set, nothing created.
    EXPECT_FALSE(manager.GetProxyOpera(server, state));
    // With no operaprefs.ini, Enable succeeds without creating the file.
    EXPECT_TRUE(manager.EnableProxyOpera("127.0.0.1:3128"));
    EXPECT_FALSE(QFile::exists(manager.OperaPrefsFile()));

    Opera("[Proxy]\r\nUse HTTP=2\r\nHTTP server=10.0.0.1:8080\r\n");
    ASSERT_TRUE(manager.GetProxyOpera(server, state));
    // "Use HTTP=2" is read as off; only the server is taken from "HTTP server".
    EXPECT_FALSE(state);
    EXPECT_EQ(ServerOf(server), "10.0.0.1:8080");

    const QString file = Opera("[User Prefs]\r\nLanguage=en\r\n");
    // A file without a [Proxy] section gets one appended, with both Use flags set to 1 and both
    // servers set to the relay.
    ASSERT_TRUE(manager.EnableProxyOpera("127.0.0.1:3128"));
    EXPECT_EQ(ReadFileBytes(file),
              "[User Prefs]\r\nLanguage=en\r\n[Proxy]\r\nUse HTTP=1\r\nUse HTTPS=1\r\n"
              "HTTP server=127.0.0.1:3128\r\nHTTPS server=127.0.0.1:3128\r\n");
    // Disable sets both Use flags to 0 and leaves the server lines as they were.
    manager.DisableProxyOpera();
    EXPECT_TRUE(
        ReadFileBytes(file).contains("Use HTTP=0\r\nUse HTTPS=0\r\nHTTP server=127.0.0.1:3128"));
}

TEST_F(ManagerFixture, OperaSavedStateRestoresExactly) {
    // Bare "\n" line ends, the order of the keys, an unknown key and a second section must all
    // come back unchanged after the restore.
    const QByteArray user = "[Proxy]\nHTTPS server=10.2.2.2:443\nUse HTTPS=1\nOther=x\n[Z]\na=b\n";
    const QString file = Opera(user);
    QString saved;
    bool state = true;
    ASSERT_TRUE(manager.GetProxyOpera(saved, state));
    EXPECT_FALSE(state);
    ASSERT_TRUE(manager.EnableProxyOpera("127.0.0.1:3128"));
    ASSERT_TRUE(manager.EnableProxyOpera(saved));
    EXPECT_EQ(ReadFileBytes(file).toStdString(), user.toStdString());
}
