/*
 * Tests TProxyListDownloader, which sends the current settings as form fields to the service,
 * fills the proxy list from the reply and reports through hooks. It also tests the helpers that
 * turn settings into request codes and build every service address from one base. The fixture runs
 * a local service holding three proxies and records each request it receives under a lock, since
 * requests arrive on the service's thread. Global warnings go into the same recorder. Each test
 * sets the service address through ServiceEnvironment, calls LoadProxyClick, and reads back the
 * form, the hook calls and the config's list once that call returns.
 */
#include "app/ProxyListDownload.h"
#include "app/Language.h"
#include "app/ProxyListRequest.h"
#include "app/ServiceAddress.h"
#include "model/Warning.h"
#include "platform/Shutdown.h"
#include "service/FormData.h"
#include "settings/ProgramConfig.h"
#include "support/FakeProxy.h"
#include "support/OriginServer.h"
#include "support/ServiceRunner.h"

#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// Three service lines, so a download of these alone yields three proxies.
const QByteArray kProxies = "10.0.0.1:8080|US|United States|8|e|y|y|120|1.5|98\n"
                            "10.0.0.2:3128|DE|Germany|6|a|n|y|40|3|90\n"
                            "10.0.0.3:80|US|United States|4|t|y|n|50|2|80\n";

// Form fields that LastForm decodes from each request.
const char* const kFields[] = {"lang", "cc",   "ssl",    "speed",         "port",    "ping",
                               "type", "post", "uptime", "uptimeinhours", "interval"};

// Points the program at the service for one test.
class ServiceEnvironment {
public:
    // Points the downloader and the address helpers at this service for as long as the object
    // lives.
    explicit ServiceEnvironment(const QString& url) {
        qputenv("TOLLVANE_SERVICE_URL", url.toUtf8());
    }
    // Back to no service, whatever the build names.
    ~ServiceEnvironment() { qputenv("TOLLVANE_SERVICE_URL", ""); }
};

// A main window's worth of hooks that records what the download did.
struct Recorder {
    QStringList warnings, links, balloons;
    // How many menu rebuilds and proxy switches the download asked for.
    int rebuilds = 0, switches = 0;
    // Each Downloading call in order, so a normal run records true and then false.
    QList<bool> downloading;
    // What the CheckingInProgress hook returns. True makes the downloader refuse to start.
    bool checking = false;
    // The proxy the ActiveProxy hook reports as in use; null means none.
    TProxtData* active = nullptr;
    // Run inside the Warning hook, so a test can act while a warning is still open.
    std::function<void()> duringWarning;

    TProxyListDownloadHooks Hooks() {
        TProxyListDownloadHooks h;
        h.CheckingInProgress = [this] { return checking; };
        h.ActiveProxy = [this] { return active; };
        h.Warning = [this](const QString& m, const QString& l) {
            warnings << m;
            links << l;
            if (duringWarning) duringWarning();
        };
        h.Balloon = [this](const QString& t, const QString& m) { balloons << t + " / " + m; };
        h.ReBuildProxyMenu = [this] { ++rebuilds; };
        h.SwitchProxy = [this] { ++switches; };
        h.Downloading = [this](bool on) { downloading << on; };
        return h;
    }
};

struct Fixture : ::testing::Test {
    fixture::ServiceRunner service{kProxies};
    TProgramConfig config{9};
    TMessageStrings ms;
    Recorder rec;
    std::mutex lock;
    // Requests in arrival order. They are written from the service's thread, so every read takes
    // the lock.
    QList<TTypeRequest> requests;

    void SetUp() override {
        LoadMessageStrings(QStringLiteral("english"), ms);
        service.Service().SetObserver([this](const TTypeRequest& r) {
            std::lock_guard guard(lock);
            requests << r;
        });
        ASSERT_FALSE(service.Start().isEmpty());
        // Warnings raised outside the hooks go into the same recorder. TearDown removes the
        // handler, so no later test writes into a destroyed fixture.
        SetWarningHandler([this](const QString& m, const QString& l) {
            rec.warnings << m;
            rec.links << l;
        });
    }
    void TearDown() override { SetWarningHandler({}); }

    // Decodes every known field from the latest request's body, using its Content-Type header
    // matched without regard to case. With no request yet it returns an empty map.
    QMap<QByteArray, QByteArray> LastForm() {
        std::lock_guard guard(lock);
        QMap<QByteArray, QByteArray> form;
        if (requests.isEmpty()) return form;
        const TTypeRequest& r = requests.last();
        QByteArray type;
        for (const auto& [n, v] : r.Headers)
            if (n.toLower() == "content-type") type = v;
        for (const char* f : kFields)
            form[f] = FormDataField(type, r.Body, f);
        return form;
    }
    int RequestCount() {
        std::lock_guard guard(lock);
        return int(requests.size());
    }
};

} // namespace

// Only the exact lower-case words map to codes. Any other text, including another letter case or a
// trailing space, falls back to "any".
TEST(ProxyListRequest, CodesOfTheSettings) {
    EXPECT_EQ(YesNoToRequestCode("yes"), "2");
    EXPECT_EQ(YesNoToRequestCode("no"), "1");
    for (const char* other : {"any", "Yes", "", "yes "})
        EXPECT_EQ(YesNoToRequestCode(other), "any");
    EXPECT_EQ(ProxyTypeToRequestCode("anonymous or elite"), "23");
    EXPECT_EQ(ProxyTypeToRequestCode("elite"), "3");
    EXPECT_EQ(ProxyTypeToRequestCode("transparent"), "1");
    EXPECT_EQ(ProxyTypeToRequestCode("anonymous"), "2");
    EXPECT_EQ(ProxyTypeToRequestCode("any"), "any");
    EXPECT_EQ(ProxyTypeToRequestCode("Elite"), "any");
}

// A default config sends the defaults listed here to the proxylist target. Each single change then
// shows up in its own field; for example, country US is sent as "us" and language deutsch as
// "german".
TEST_F(Fixture, FormFieldsAsTheServiceReceivedThem) {
    ServiceEnvironment env(service.Url());
    TProxyListDownloader downloader(config, ms, rec.Hooks());
    downloader.LoadProxyClick();
    const QMap<QByteArray, QByteArray> defaults = {
        {"lang", "english"},    {"cc", ""},        {"ssl", "any"},
        {"speed", "10"},        {"port", ""},      {"ping", "15"},
        {"type", "23"},         {"post", "any"},   {"uptime", "70"},
        {"uptimeinhours", "0"}, {"interval", "15"}};
    EXPECT_EQ(LastForm(), defaults);
    EXPECT_EQ(requests.last().Target, "/engine/index2.php?proxylist=");

    const struct {
        std::function<void(TProgramConfig&)> set;
        QByteArray field, value;
    } variants[] = {
        {[](TProgramConfig& c) { c.SetProxyType("elite"); }, "type", "3"},
        {[](TProgramConfig& c) { c.SetProxyType("anonymous"); }, "type", "2"},
        {[](TProgramConfig& c) { c.SetProxyType("any"); }, "type", "any"},
        {[](TProgramConfig& c) { c.SetSupportSSL("yes"); }, "ssl", "2"},
        {[](TProgramConfig& c) { c.SetSupportSSL("no"); }, "ssl", "1"},
        {[](TProgramConfig& c) { c.SetCountry("US"); }, "cc", "us"},
        {[](TProgramConfig& c) { c.SetPort("8080"); }, "port", "8080"},
        {[](TProgramConfig& c) { c.SetLanguage("deutsch"); }, "lang", "german"},
        {[](TProgramConfig& c) { c.SetMiniUptimeHr(12); }, "uptimeinhours", "12"},
    };
    for (const auto& v : variants) {
        // A fresh config for each variant, so no change carries over into the next one.
        TProgramConfig variant(9);
        v.set(variant);
        TProxyListDownloader d(variant, ms, rec.Hooks());
        d.LoadProxyClick();
        EXPECT_EQ(LastForm().value(v.field), v.value) << v.field.constData();
    }
}

// The active user proxy ends up first in a list of three, the balloon reports 3 downloaded, and
// the filter is switched off. The menu is rebuilt once and no switch is asked for.
TEST_F(Fixture, DownloadKeepsTheActiveProxyFirstThenBalloonRebuildNoSwitch) {
    ServiceEnvironment env(service.Url());
    TProxtData* user = config.ProxyListUser()->Add("Japan", "JP", 2, "10.9.9.9", 9999);
    rec.active = user;
    config.ProxyFilter()->SetActive(true);
    TProxyListDownloader downloader(config, ms, rec.Hooks());
    downloader.LoadProxyClick();
    TProxyCollection& list = *config.ProxyList();
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Items(0)->AsString(), "10.9.9.9:9999");
    EXPECT_EQ(list.Items(1)->AsString(), "10.0.0.1:8080");
    EXPECT_DOUBLE_EQ(double(list.Items(2)->Rank()), 3.0);
    EXPECT_EQ(rec.balloons, QStringList{"Total proxy servers were downloaded / Total proxy servers "
                                        "downloaded: 3"});
    EXPECT_TRUE(rec.warnings.isEmpty());
    EXPECT_FALSE(config.ProxyFilter()->Active());
    EXPECT_EQ(rec.rebuilds, 1);
    EXPECT_EQ(rec.switches, 0);
    EXPECT_EQ(rec.downloading, (QList<bool>{true, false}));
    // False again once the run has ended, so a busy download does not block the next click.
    EXPECT_FALSE(downloader.DownloadProxy());
}

// An empty service list brings the service's own message with its faq link. The old list is
// emptied, the balloon reports 0, and one proxy switch is asked for.
TEST_F(Fixture, ServiceErrorReplyShowsItsMessageAndLinkThenSwitches) {
    ServiceEnvironment env(service.Url());
    ASSERT_TRUE(service.WriteProxies(""));
    config.ProxyList()->Add("X", "XX", 1, "10.5.5.5", 80);
    TProxyListDownloader downloader(config, ms, rec.Hooks());
    downloader.LoadProxyClick();
    EXPECT_EQ(rec.warnings, QStringList{"The proxy list is empty at the moment"});
    EXPECT_EQ(rec.links, QStringList{service.Url() + "/faq.php"});
    EXPECT_EQ(config.ProxyList()->Count(), 0);
    EXPECT_TRUE(rec.balloons.value(0).endsWith(": 0"));
    EXPECT_EQ(rec.switches, 1);
}

// With VIP off the custom URL is used. When nothing listens there, the warning appears, both old
// entries stay, the balloon's last number is 2, and the menu is still rebuilt once.
TEST_F(Fixture, UnreachableCustomUrlWarnsAndKeepsTheListSize) {
    fixture::FakeProxy nothingListens(fixture::FakeKind::Dead);
    ASSERT_GT(nothingListens.Start(), 0);
    config.SetVIP(false);
    config.SetCustomURL("http://" + nothingListens.Address() + "/list.txt");
    config.ProxyList()->Add("X", "XX", 1, "10.5.5.5", 80);
    config.ProxyList()->Add("Y", "YY", 1, "10.5.5.6", 80);
    TProxyListDownloader downloader(config, ms, rec.Hooks());
    downloader.LoadProxyClick();
    EXPECT_EQ(rec.warnings, QStringList{"Cannot download proxy list"});
    EXPECT_EQ(rec.balloons.value(0).section(": ", -1), "2");
    EXPECT_EQ(rec.rebuilds, 1);
}

// A custom URL needs no service. Its text is scanned for addresses written as host:port or as
// host, space, port, which gives two proxies in the order they appear.
TEST_F(Fixture, CustomUrlIsReadAsPlainTextWithoutAnyService) {
    ServiceEnvironment env{QString()};
    fixture::OriginServer origin;
    origin.SetReply([](const QByteArray&, const QByteArray&) {
        return fixture::OriginServer::Response("proxies: 10.20.30.40:8118 and 10.20.30.41 3128\n");
    });
    const int port = origin.Start();
    ASSERT_GT(port, 0);
    config.SetVIP(false);
    config.SetCustomURL(QStringLiteral("http://127.0.0.1:%1/list.txt").arg(port));
    TProxyListDownloader downloader(config, ms, rec.Hooks());
    downloader.LoadProxyClick();
    EXPECT_TRUE(rec.warnings.isEmpty()) << rec.warnings.join('|').toStdString();
    ASSERT_EQ(config.ProxyList()->Count(), 2);
    EXPECT_EQ(config.ProxyList()->Items(1)->AsString(), "10.20.30.41:3128");
    origin.Stop();
}

// The service holds each reply for 300 ms, so the first download is still waiting when the timer
// fires, and the click it makes must not reach the service. Later clicks are also refused from
// inside a failed download's warning and while the checker is open.
TEST_F(Fixture, SecondDownloadRefusedWhileOneRunsOrTheCheckerIsOpen) {
    ServiceEnvironment env(service.Url());
    service.Service().SetObserver([this](const TTypeRequest& r) {
        {
            std::lock_guard guard(lock);
            requests << r;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    });
    TProxyListDownloader downloader(config, ms, rec.Hooks());
    bool refusedWhileRunning = false;
    // Runs while the first download waits for its reply, serving events.
    QTimer::singleShot(50, [&] {
        // Read during the run, where true means a download is in progress.
        refusedWhileRunning = downloader.DownloadProxy();
        downloader.LoadProxyClick();
    });
    downloader.LoadProxyClick();
    EXPECT_TRUE(refusedWhileRunning);
    // One request and one balloon show that the click made during the run was dropped, not queued.
    EXPECT_EQ(RequestCount(), 1);
    EXPECT_EQ(rec.balloons.size(), 1);
    // Refused while a failed download waits in its warning, too.
    ASSERT_TRUE(service.WriteProxies("broken"));
    config.SetVIP(false);
    config.SetCustomURL(service.Url() + "/nowhere");
    rec.duringWarning = [&] { downloader.LoadProxyClick(); };
    downloader.LoadProxyClick();
    EXPECT_EQ(RequestCount(), 2);
    rec.duringWarning = {};
    rec.checking = true;
    downloader.LoadProxyClick();
    EXPECT_EQ(RequestCount(), 2);
    rec.checking = false;
    downloader.LoadProxyClick(); // after the end, the next one runs
    EXPECT_EQ(RequestCount(), 3);
}

// Without a service address nothing is sent. A click made by the user explains how to set one and
// still ends with a balloon and a rebuild, while LoadProxyClick(false) changes nothing at all.
TEST_F(Fixture, WithoutServiceNothingIsContactedAndTheWarningSaysHowToSetOne) {
    ServiceEnvironment env{QString()};
    TProxyListDownloader downloader(config, ms, rec.Hooks());
    downloader.LoadProxyClick();
    EXPECT_EQ(RequestCount(), 0);
    ASSERT_EQ(rec.warnings.size(), 1);
    EXPECT_TRUE(rec.warnings[0].startsWith("Cannot download proxy list"));
    EXPECT_TRUE(rec.warnings[0].contains("TOLLVANE_SERVICE_URL"));
    EXPECT_TRUE(rec.warnings[0].contains("Preferences"));
    EXPECT_EQ(rec.balloons.size(), 1);
    // Start-up and the timer skip it without a word.
    downloader.LoadProxyClick(false);
    EXPECT_EQ(rec.warnings.size(), 1);
    EXPECT_EQ(rec.balloons.size(), 1);
    EXPECT_EQ(rec.rebuilds, 1);
}

// Every address comes from the one base, with paths appended without a doubled slash. The second
// type script has its own variable and falls back to the base without it. The faq link appears in
// message texts only when a service is set; otherwise those texts end in a full stop with no link.
TEST(ServiceAddresses, OneBaseForEveryAddressAndTheFaqInTheTexts) {
    {
        ServiceEnvironment env("http://127.0.0.1:8080/");
        // Set only inside this block and removed before the fallback is checked.
        qputenv("TOLLVANE_TYPE_URL2", "http://127.0.0.2:8081/type.php");
        EXPECT_EQ(ServiceUrl("/engine/index2.php?proxylist="),
                  "http://127.0.0.1:8080/engine/index2.php?proxylist=");
        EXPECT_EQ(TypeScriptUrl(), "http://127.0.0.1:8080/engine/type.php");
        EXPECT_EQ(TypeScriptUrl2(), "http://127.0.0.2:8081/type.php");
        EXPECT_EQ(HomePageUrl(), "http://127.0.0.1:8080/");
        qunsetenv("TOLLVANE_TYPE_URL2");
        EXPECT_EQ(TypeScriptUrl2(), "http://127.0.0.1:8080/type.php");
        TMessageStrings ms;
        LoadMessageStrings(QStringLiteral("русский"), ms);
        EXPECT_TRUE(ms.sCannotRunTwoCopies.endsWith(" http://127.0.0.1:8080/faq.php"));
    }
    ServiceEnvironment none{QString()};
    EXPECT_FALSE(ServiceConfigured());
    EXPECT_EQ(FaqUrl(), "");
    EXPECT_EQ(TypeScriptUrl(), "");
    TMessageStrings ms;
    for (const QString& language :
         {QStringLiteral("english"), QStringLiteral("русский"), QStringLiteral("française")}) {
        LoadMessageStrings(language, ms);
        EXPECT_FALSE(ms.sCannotRunTwoCopies.contains("http")) << language.toStdString();
        EXPECT_TRUE(ms.sCannotRunTwoCopies.endsWith('.')) << language.toStdString();
    }
}

// Shutdown is flagged 100 ms into a transfer that the service holds for 3 s. The download must
// return before the service answers and report nothing. The flag is then reset, so later tests do
// not run as if shutting down.
TEST_F(Fixture, ExitDuringTheTransferAbortsItWithoutAWord) {
    ServiceEnvironment env(service.Url());
    // The service thread outlives this body, so the flag must too.
    auto answered = std::make_shared<std::atomic<bool>>(false);
    service.Service().SetObserver([answered](const TTypeRequest&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(3000));
        *answered = true;
    });
    TProxyListDownloader downloader(config, ms, rec.Hooks());
    QTimer::singleShot(100, [] { SetShutdownBegun(true); });
    downloader.LoadProxyClick();
    SetShutdownBegun(false);
    EXPECT_FALSE(*answered); // not held up by the silent service
    EXPECT_TRUE(rec.warnings.isEmpty());
    EXPECT_TRUE(rec.balloons.isEmpty());
    EXPECT_FALSE(downloader.DownloadProxy());
}
