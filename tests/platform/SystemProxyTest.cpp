/*
 * Tests TSystemProxy over one store at a time: desktop settings, a kioslaverc file or a registry
 * file. Get fills a saved-state text, whose "server" field is checked after decoding, and reports
 * whether a manual proxy is on. Enable takes either an address or such a saved text and restores
 * the saved state exactly. Disable turns the proxy off but keeps the servers. The Gnome tests
 * change the real user's desktop settings.
 */
#include "platform/SystemProxy.h"
#include "platform/GnomeProxyStore.h"
#include "platform/KdeProxyStore.h"
#include "platform/ProxyAddresses.h"
#include "platform/RegistryProxyStore.h"
#include "platform/SavedState.h"
#include "support/FileBytes.h"

#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Returns empty when the saved text does not decode.
QString ServerOf(const QString& savedText) {
    return saved_state::Decode(savedText).value_or(QJsonObject()).value("server").toString();
}

// "unset" lists keys left at their default, and an empty list means every key is set explicitly.
const QJsonObject kUserGnome{
    {"mode", "auto"},           {"ignore-hosts", QJsonArray{"*.corp", "10.0.0.0/8"}},
    {"http-host", "10.1.1.1"},  {"http-port", 8080},
    {"https-host", "10.2.2.2"}, {"https-port", 8443},
    {"unset", QJsonArray{}}};

// Builds a TSystemProxy that owns just one store, made from the given arguments.
template <typename Store, typename... Args> TSystemProxy SystemWith(Args&&... args) {
    std::vector<std::unique_ptr<TProxyStore>> stores;
    stores.push_back(std::make_unique<Store>(std::forward<Args>(args)...));
    return TSystemProxy(std::move(stores));
}

} // namespace

// Each text converts back unchanged, and a single plain address also fills the HTTPS host and
// port.
TEST(ProxyAddresses, PlainAndPerProtocolTextsRoundTrip) {
    for (const QString text :
         {"10.0.0.1:8080", "http=10.0.0.1:80;https=10.0.0.2:443", "https=10.0.0.2:443", ""})
        EXPECT_EQ(TProxyAddresses::Parse(text).ToText(), text);
    const TProxyAddresses a = TProxyAddresses::Parse("127.0.0.1:3128");
    EXPECT_EQ(a.httpsHost, "127.0.0.1");
    EXPECT_EQ(a.httpsPort, 3128);
}

TEST(GnomeProxy, EnableDisableAndExactRestore) {
    ASSERT_TRUE(TGnomeProxyStore::Available()) << "gsettings-desktop-schemas missing";
    TGnomeProxyStore gnome;
    ASSERT_TRUE(gnome.Restore(kUserGnome));
    ASSERT_EQ(gnome.Snapshot(), kUserGnome);

    TSystemProxy system = SystemWith<TGnomeProxyStore>();
    QString saved;
    bool state = true;
    ASSERT_TRUE(system.Get(saved, state));
    EXPECT_FALSE(state); // "auto" is not a manual proxy
    EXPECT_EQ(ServerOf(saved), "http=10.1.1.1:8080;https=10.2.2.2:8443");
    EXPECT_TRUE(TSystemProxy::IsSavedState(saved));

    ASSERT_TRUE(system.Enable("127.0.0.1:3128"));
    QJsonObject now = gnome.Snapshot();
    EXPECT_EQ(now["mode"], "manual");
    EXPECT_EQ(now["http-host"], "127.0.0.1");
    EXPECT_EQ(now["https-port"], 3128);
    EXPECT_TRUE(now["ignore-hosts"].toArray().contains("127.0.0.0/8"));

    ASSERT_TRUE(system.Disable());
    now = gnome.Snapshot();
    EXPECT_EQ(now["mode"], "none");
    EXPECT_EQ(now["http-host"], "127.0.0.1"); // servers stay

    ASSERT_TRUE(system.Enable(saved));
    EXPECT_EQ(gnome.Snapshot(), kUserGnome);
}

// Enabling sets every key explicitly, and restoring marks them unset again so they follow the
// default.
TEST(GnomeProxy, KeysTheUserNeverSetFollowTheDefaultAgain) {
    TGnomeProxyStore gnome;
    QJsonObject defaults = gnome.Snapshot();
    defaults["unset"] = QJsonArray{"proxy/mode", "proxy/ignore-hosts", "http/host",
                                   "http/port",  "https/host",         "https/port"};
    ASSERT_TRUE(gnome.Restore(defaults));
    ASSERT_EQ(gnome.Snapshot(), defaults);

    TSystemProxy system = SystemWith<TGnomeProxyStore>();
    QString saved;
    bool state = false;
    system.Get(saved, state);
    system.Enable("127.0.0.1:3128");
    EXPECT_TRUE(gnome.Snapshot()["unset"].toArray().isEmpty());
    system.Enable(saved);
    EXPECT_EQ(gnome.Snapshot(), defaults);
}

TEST(GnomeProxy, PlainPerProtocolTextComesBackUnchanged) {
    TSystemProxy system = SystemWith<TGnomeProxyStore>();
    ASSERT_TRUE(system.Enable("http=10.0.0.1:80;https=10.0.0.2:443"));
    QString saved;
    bool state = false;
    system.Get(saved, state);
    EXPECT_TRUE(state);
    EXPECT_EQ(ServerOf(saved), "http=10.0.0.1:80;https=10.0.0.2:443");
}

TEST(KdeProxy, FileRoundTripIsByteExact) {
    QTemporaryDir dir;
    const QString file = dir.filePath("kioslaverc");
    const QByteArray user = "[Cache]\nCacheSize=1024\n\n[Proxy Settings]\nNoProxyFor=.corp\n"
                            "ProxyType=2\nhttpProxy=http://10.1.1.1 8080\n\n[Other]\nx=1\n";
    ASSERT_TRUE(WriteFileBytes(file, user));
    TSystemProxy system = SystemWith<TKdeProxyStore>(file);
    QString saved;
    bool state = true;
    ASSERT_TRUE(system.Get(saved, state));
    EXPECT_FALSE(state);
    EXPECT_EQ(ServerOf(saved), "10.1.1.1:8080");

    ASSERT_TRUE(system.Enable("127.0.0.1:3128"));
    const QByteArray enabled = ReadFileBytes(file);
    EXPECT_TRUE(enabled.contains("ProxyType=1\n"));
    EXPECT_TRUE(enabled.contains("httpProxy=http://127.0.0.1 3128\n"));
    EXPECT_TRUE(enabled.contains("httpsProxy=http://127.0.0.1 3128\n"));
    EXPECT_TRUE(enabled.startsWith("[Cache]\nCacheSize=1024\n\n[Proxy Settings]\n"));

    ASSERT_TRUE(system.Disable());
    EXPECT_TRUE(ReadFileBytes(file).contains("ProxyType=0\n"));

    ASSERT_TRUE(system.Enable(saved));
    EXPECT_EQ(ReadFileBytes(file), user);
}

// A fresh registry file starts off with no server. After restoring, the state is off again with an
// empty server.
TEST(RegistryProxy, StandsInWhenTheDesktopKeepsNoSetting) {
    QTemporaryDir dir;
    const QString file = dir.filePath("registry.ini");
    TSystemProxy system = SystemWith<TRegistryProxyStore>(file);
    QString saved;
    bool state = true;
    ASSERT_TRUE(system.Get(saved, state));
    EXPECT_FALSE(state);

    ASSERT_TRUE(system.Enable("127.0.0.1:3128"));
    QString during;
    system.Get(during, state);
    EXPECT_TRUE(state);
    EXPECT_EQ(ServerOf(during), "127.0.0.1:3128");

    ASSERT_TRUE(system.Enable(saved));
    QString after;
    system.Get(after, state);
    EXPECT_FALSE(state);
    EXPECT_EQ(ServerOf(after), "");
}
