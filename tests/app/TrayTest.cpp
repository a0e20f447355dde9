/*
 * Drives the tray form in-process against a temporary settings folder, with warnings captured
 * instead of shown. The Tray fixture builds a TMainForm on demand, can write settings first
 * through Prepare, and adds proxies straight into the config followed by ReBuildProxyMenu, since
 * the menu is built from the lists only when it is rebuilt. Each test then calls the form's click
 * handlers and checks the menu captions, the active proxy, the relay's gateway and the saved
 * settings. Modal dialogs are answered by a polling timer that acts on the next window of the
 * expected type. The local fixtures supply origin, upstream and service servers for requests
 * through the relay.
 */
#include "WarningLog.h"
#include "app/CoolTrayIcon.h"
#include "app/MainFormCode.h"
#include "app/UsageHistory.h"
#include "checker/form/ProxyChackForm.h"
#include "dialogs/ManageProxy.h"
#include "dialogs/OptionsFormCode.h"
#include "menu/MenuItemEx.h"
#include "menu/PopupMenuEx.h"
#include "platform/Registry.h"
#include "relay/ProxyServer.h"
#include "settings/ProgramConfig.h"
#include "support/OriginServer.h"
#include "support/ServiceRunner.h"
#include "support/UpstreamProxy.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <map>

namespace {

// Milliseconds in a minute, the unit QTimer intervals use.
constexpr int kMinute = 60000;

class Tray : public ::testing::Test {
protected:
    QTemporaryDir dir;
    WarningLog warnings;
    std::unique_ptr<TMainForm> form;

    // ExitClick runs the program's own shutdown, which saves the settings and resets the browser
    // flag, before the form is destroyed.
    void TearDown() override {
        if (form) form->ExitClick();
        form.reset();
    }

    void Start() { form = std::make_unique<TMainForm>(dir.path()); }
    // For tables of cases: a new run with the default settings.
    void StartAfresh() {
        // The shutdown has just saved config.cfg, so it is removed, or the next Start would read
        // the previous case's settings.
        TearDown();
        QFile::remove(dir.filePath("config.cfg"));
        Start();
    }
    TProgramConfig& Config() { return *form->ProgramConfig(); }
    // Posted messages (the menu state, the no-tray notice) are handled.
    static void Serve() { QCoreApplication::processEvents(); }

    // Saves settings for the next Start.
    void Prepare(const std::function<void(TProgramConfig&)>& change) {
        // A standalone config saved with the form's key, so the next Start reads it exactly as it
        // would its own file.
        TProgramConfig config;
        change(config);
        config.SaveToFile(dir.filePath("config.cfg"), TMainForm::kSettingsKey);
    }

    // user proxies 10.0.1.x:8080, downloaded 10.0.2.x:3128.
    void AddProxies(int user, int downloaded) {
        for (int i = 1; i <= user; ++i)
            Config().ProxyListUser()->Add("Germany", "DE", 3, QString("10.0.1.%1").arg(i), 8080);
        for (int i = 1; i <= downloaded; ++i)
            Config().ProxyList()->Add("France", "FR", 4, QString("10.0.2.%1").arg(i), 3128);
        // The lists were changed directly, so the menu is rebuilt, and the posted menu-state
        // update is served before any check.
        form->ReBuildProxyMenu();
        Serve();
    }

    QStringList MenuCaptions() const {
        QStringList captions;
        TMenuItemEx* select = form->SelectProxyItem();
        for (int i = 0; i < select->Count(); ++i)
            captions << (select->Items(i)->Separator() ? "-" : select->Items(i)->Caption);
        return captions;
    }

    QString Active() const {
        TProxtData* p = form->ActiveProxy();
        // Empty when no proxy is active, which the tests use as "none chosen".
        return p ? p->IP() + ':' + QString::number(p->Port()) : QString();
    }
};

// One request for the origin through the relay on 127.0.0.1:3128; true when it arrived.
bool FetchThroughRelay(const fixture::OriginServer& origin) {
    // The relay's listening port on 127.0.0.1. The request uses an absolute URL, as sent to an
    // HTTP proxy, and closes the connection, so one reply ends the exchange.
    fixture::Socket s = fixture::Socket::Connect(3128);
    const QByteArray authority = "127.0.0.1:" + QByteArray::number(origin.Port());
    if (!s.Send("GET http://" + authority + "/page HTTP/1.1\r\nHost: " + authority +
                "\r\nConnection: close\r\n\r\n"))
        return false;
    QByteArray reply;
    // Waits up to 10 seconds for "origin GET" in the reply; on failure whatever did arrive is
    // reported.
    const bool ok = s.ReadUntil(reply, "origin GET", 10000);
    if (!ok) ADD_FAILURE() << reply.constData();
    return ok;
}

bool RegistryFlag(const char* name) {
    TRegistry reg;
    // False when the key cannot be opened or the value is absent, so a flag that was removed reads
    // the same as one set false.
    return reg.OpenKey("\\Software\\TVN\\", false) && reg.ValueExists(name) && reg.ReadBool(name);
}

} // namespace

TEST_F(Tray, EmptySettingsStartWithTheRelayStoppedAndEndInOrder) {
    Start();
    EXPECT_TRUE(form->MainMenuReady());
    EXPECT_FALSE(form->ProxyServer()->Active());
    EXPECT_EQ(form->ProxyServer()->BindingAddress(0), "127.0.0.1");
    EXPECT_TRUE(RegistryFlag("ProxyServerChangedIE")); // browsers point at the relay
    // The full main menu holds 11 items.
    EXPECT_EQ(form->Menu()->Count(), 11);
    EXPECT_FALSE(Config().Enabled()); // no proxy to be on with
    EXPECT_FALSE(form->TrayIcon()->CycleIcons());
    EXPECT_EQ(form->TrayIcon()->IconList().size(), 1);
    // Empty here and filled only after Serve, because the notice is posted at start-up rather than
    // shown there.
    EXPECT_TRUE(warnings.messages.isEmpty()); // the no-tray notice waits for the loop
    Serve();
    EXPECT_EQ(warnings.messages, QStringList{kNoTrayNotice});
    EXPECT_FALSE(form->SelectProxyItem()->Enabled);
    form->ExitClick();
    EXPECT_FALSE(RegistryFlag("ProxyServerChangedIE"));
    EXPECT_TRUE(QFile::exists(dir.filePath("config.cfg")));
}

// Settings read from their file are not written back at start-up; the shutdown saves them.
TEST_F(Tray, StartUpLeavesAReadableSettingsFileAsItIs) {
    Prepare([](TProgramConfig& c) { c.ProxyList()->Add("", "", 1, "10.0.0.1", 80); });
    const QString file = dir.filePath("config.cfg");
    // The file is made read-only; a save replaces it with a writable one, so the permission shows
    // whether anything was written.
    QFile::setPermissions(file, QFile::ReadOwner); // a write would replace it writable
    Start();
    EXPECT_EQ(QFile::permissions(file) & QFile::WriteOwner, 0);
    form->ExitClick();
    EXPECT_NE(QFile::permissions(file) & QFile::WriteOwner, 0);
}

TEST_F(Tray, SavedActiveProxyCarriesTheBrowsersAndToggleGoesDirect) {
    fixture::OriginServer origin;
    fixture::UpstreamProxy upstream;
    ASSERT_GT(origin.Start(), 0);
    ASSERT_GT(upstream.Start(), 0);
    const QString gateway = "127.0.0.1:" + QString::number(upstream.Port());
    Prepare([&](TProgramConfig& c) {
        c.ProxyListUser()->Add("", "", 5, "127.0.0.1", upstream.Port());
        c.SetActiveProxyServer(gateway);
        c.SetEnabled(true);
    });
    Start();
    ASSERT_EQ(Active(), gateway);
    ASSERT_TRUE(form->ProxyServer()->Active());
    EXPECT_TRUE(form->TrayIcon()->CycleIcons());
    EXPECT_EQ(form->TrayIcon()->IconList().size(), 20);
    EXPECT_EQ(form->EnableProxyItem()->Caption, "Disable proxy server");
    ASSERT_TRUE(FetchThroughRelay(origin));
    // Each fetch reaches the origin, but the upstream proxy sees a request only while proxying is
    // on: 1 after the first fetch, still 1 after the direct one, 2 after turning it on again, with
    // 3 at the origin in all.
    EXPECT_EQ(upstream.Heads().size(), 1);

    form->EnableProxyClick(nullptr); // off: direct
    EXPECT_FALSE(Config().Enabled());
    EXPECT_EQ(form->EnableProxyItem()->Caption, "Enable proxy server");
    EXPECT_FALSE(form->TrayIcon()->CycleIcons());
    ASSERT_TRUE(FetchThroughRelay(origin));
    EXPECT_EQ(upstream.Heads().size(), 1);

    form->EnableProxyClick(nullptr); // on again, through the same proxy
    ASSERT_TRUE(FetchThroughRelay(origin));
    EXPECT_EQ(upstream.Heads().size(), 2);
    EXPECT_EQ(origin.Requests().size(), 3);
}

TEST_F(Tray, SwitchIsUniformOverTheProxyItemsAndNeverTheSeparator) {
    Start();
    AddProxies(2, 3);
    EXPECT_EQ(MenuCaptions(), QStringList({"10.0.1.1:8080", "10.0.1.2:8080", "-", "10.0.2.1:3128",
                                           "10.0.2.2:3128", "10.0.2.3:3128"}));
    EXPECT_EQ(form->UserProxyCount(), 2);
    EXPECT_EQ(form->VipProxyCount(), 3);
    std::map<QString, int> chosen;
    // Five proxy items give about 100 draws each; the bound is half of that, 500 / 5 / 2 = 50, and
    // five distinct non-empty results show the separator is never chosen.
    constexpr int kDraws = 500;
    for (int i = 0; i < kDraws; ++i) {
        form->SwitchProxyClick(nullptr);
        ++chosen[Active()];
    }
    EXPECT_EQ(chosen.size(), 5u);
    for (const auto& [address, count] : chosen) {
        EXPECT_FALSE(address.isEmpty());
        EXPECT_GT(count, kDraws / 5 / 2) << qPrintable(address); // far from any other share
    }
    EXPECT_TRUE(Config().Enabled());
    EXPECT_TRUE(form->ProxyServer()->Active());
    EXPECT_EQ(form->ProxyServer()->GatewayProxy(), Active());
    // Exactly one menu item may carry the selected mark after the switches.
    int selected = 0;
    for (int i = 0; i < form->SelectProxyItem()->Count(); ++i)
        selected += form->SelectProxyItem()->Items(i)->Selected();
    EXPECT_EQ(selected, 1);
}

// With no user proxies the menu holds only the downloaded one, with no leading separator.
TEST_F(Tray, OnlyDownloadedProxiesGiveNoSeparator) {
    Start();
    AddProxies(0, 1);
    EXPECT_EQ(MenuCaptions(), QStringList{"10.0.2.1:3128"});
    EXPECT_EQ(form->UserProxyCount(), 0);
    form->SwitchProxyClick(nullptr);
    EXPECT_EQ(Active(), "10.0.2.1:3128");
}

// Each case starts afresh with one user and two downloaded proxies and switches once with a null
// sender so a proxy is active. The command then runs with a real object as sender, except in the
// two cases that pass nullptr. A switch removes the active proxy only with remove-on-switch set
// and a sender; a delete always removes it, and switches to another only when it has a sender.
TEST_F(Tray, DeleteAndRemoveOnSwitch) {
    struct Case {
        const char* name;
        bool removeOnSwitch;
        std::function<void(TMainForm&, QObject*)> command;
        int proxiesLeft;
        bool activeAfter;
    };
    QObject menuItem;
    const Case cases[] = {
        {"switch, keeps", false, [](TMainForm& f, QObject* s) { f.SwitchProxyClick(s); }, 3, true},
        {"switch, remove", true, [](TMainForm& f, QObject* s) { f.SwitchProxyClick(s); }, 2, true},
        {"switch from toggle never removes", true,
         [](TMainForm& f, QObject*) { f.SwitchProxyClick(nullptr); }, 3, true},
        {"delete with sender switches on", false,
         [](TMainForm& f, QObject* s) { f.DeleteProxyClick(s); }, 2, true},
        {"delete without sender", false,
         [](TMainForm& f, QObject*) { f.DeleteProxyClick(nullptr); }, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartAfresh();
        Config().SetRemoveProxyOnSwitch(c.removeOnSwitch);
        AddProxies(1, 2);
        form->SwitchProxyClick(nullptr);
        const QString before = Active();
        c.command(*form, &menuItem);
        const int left = Config().ProxyList()->Count() + Config().ProxyListUser()->Count();
        EXPECT_EQ(left, c.proxiesLeft);
        EXPECT_EQ(!Active().isEmpty(), c.activeAfter);
        // When one proxy went, it must be the one that was active before the command.
        if (c.proxiesLeft == 2) {
            EXPECT_FALSE(MenuCaptions().contains(before));
        }
    }
}

TEST_F(Tray, DeletingTheLastProxyDisablesItsCommands) {
    Start();
    AddProxies(1, 0);
    form->SwitchProxyClick(nullptr);
    Serve();
    // Served first, since the enabled states come from the posted menu update.
    EXPECT_TRUE(form->DeleteProxyItem()->Enabled);
    form->SetProxyCheckingInProgress(true);
    form->DeleteProxyClick(nullptr); // refused while the checker is open
    EXPECT_EQ(Config().ProxyListUser()->Count(), 1);
    form->SetProxyCheckingInProgress(false);
    // Called with a sender, yet with the only proxy gone nothing is left to switch to, so every
    // proxy command is disabled while Exit stays enabled.
    form->DeleteProxyClick(form.get());
    Serve();
    EXPECT_EQ(Config().ProxyListUser()->Count(), 0);
    for (TMenuItemEx* item : {form->SelectProxyItem(), form->SwitchProxyItem(),
                              form->DeleteProxyItem(), form->EnableProxyItem()})
        EXPECT_FALSE(item->Enabled) << qPrintable(item->Caption);
    for (TMenuItemEx* item : form->Menu()->ItemList())
        if (item->Caption == "Exit") {
            EXPECT_TRUE(item->Enabled);
        }
    EXPECT_FALSE(Config().Enabled());
}

TEST_F(Tray, HistoryHidesAProxyForItsWindowThenLetsItBack) {
    Start();
    const QDateTime now = QDateTime::currentDateTime();
    RememberProxyUse(*Config().BanedProxy(), "10.0.1.1", now.addSecs(-23 * 3600));
    RememberProxyUse(*Config().BanedProxy(), "10.0.1.2", now.addSecs(-24 * 3600 - 60));
    AddProxies(2, 0); // the history is off: both are listed
    EXPECT_EQ(MenuCaptions().size(), 2);
    Config().SetKeepHistory(true);
    Config().SetKeepHistoryHours(24);
    form->ReBuildProxyMenu();
    EXPECT_EQ(MenuCaptions(), QStringList{"10.0.1.2:8080"});
    EXPECT_EQ(Config().ProxyListUser()->Items(0)->GUILink(), nullptr);
    ASSERT_EQ(Config().BanedProxy()->size(), 1);
    EXPECT_TRUE(Config().BanedProxy()->at(0).startsWith("10.0.1.1="));

    form->SwitchProxyClick(nullptr); // the first use is recorded, even with the history off
    ASSERT_EQ(Config().BanedProxy()->size(), 2);
    EXPECT_TRUE(Config().BanedProxy()->at(1).startsWith("10.0.1.2="));
}

TEST_F(Tray, FlagsAndRatingBars) {
    Start();
    struct Row {
        const char* code;
        double rank;
        int flag;
        int bar;
    };
    const Row rows[] = {
        {"DE", 2.25, 1, 4}, {"de", 5, 1, 10}, {"XX", -0.25, 0, 0}, {"", 1, 0, 2}, {"XX", 0, 0, 0}};
    int n = 0;
    for (const Row& r : rows)
        Config().ProxyList()->Add("", r.code, r.rank, QString("10.0.3.%1").arg(++n), 80);
    form->ReBuildProxyMenu();
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(form->SelectProxyItem()->Items(i)->ImageIndex, rows[i].flag) << i;
        EXPECT_EQ(form->SelectProxyItem()->Items(i)->ImageIndex2(), rows[i].bar) << i;
    }
    // "DE" appears once although two rows carry it in different case.
    EXPECT_EQ(form->CountryCodes(), QStringList({"NN", "DE"}));
}

TEST_F(Tray, MenuTextsFollowTheLanguage) {
    Start();
    AddProxies(1, 0);
    form->SwitchProxyClick(nullptr);
    // Both spellings must load the same section.
    for (const char* language : {"deutsch", "Deutsch"}) {
        form->LoadMenuStrings(language);
        EXPECT_EQ(form->SelectProxyItem()->Caption, "Proxy wählen") << language;
        EXPECT_EQ(form->SelectProxyItem()->Hint, "Proxy wählen");
    }
    form->LoadMenuStrings("english");
    EXPECT_EQ(form->EnableProxyItem()->Caption, "Disable proxy server");
    form->EnableProxyClick(nullptr);
    EXPECT_EQ(form->EnableProxyItem()->Caption, "Enable proxy server");

    // Captions stay at the menu's built-in texts when the language has no section.
    form->LoadMenuStrings("klingon"); // no such section: the menu's own defaults
    QStringList captions;
    for (TMenuItemEx* item : form->Menu()->ItemList())
        captions << item->Caption;
    for (const char* def : {"Manage proxy server", "Preferences...", "Test Proxy...."})
        EXPECT_TRUE(captions.contains(def)) << def;
}

TEST_F(Tray, BalloonNamesTheProxyAndItsCountry) {
    Start();
    Config().ProxyListUser()->Add("Germany", "DE", 3, "10.0.0.1", 8080);
    Config().ProxyListUser()->Add("", "", 3, "10.0.0.2", 80);
    form->ReBuildProxyMenu();
    form->ProxyClicked(form->SelectProxyItem()->Items(0));
    EXPECT_EQ(form->TrayIcon()->BalloonTitle(), "Proxy server changed");
    // The country part is added only when the proxy has one; the second proxy's hint holds the
    // address line alone.
    EXPECT_EQ(form->TrayIcon()->BalloonText(), "Proxy: 10.0.0.1:8080\r\nCountry: Germany (DE)");
    form->ProxyClicked(form->SelectProxyItem()->Items(1));
    EXPECT_EQ(form->ActiveProxyHintText(), "Proxy: 10.0.0.2:80");
}

TEST_F(Tray, LocalProxyTexts) {
    struct Case {
        const char* text;
        const char* local;
        QByteArray userPass;
        bool warned;
    };
    // The userPass column is the expected value compared against LocalProxyUserPass; with no port
    // the local proxy becomes ":0". A port that is not a number gives one warning, and its local
    // proxy is not checked.
    const Case cases[] = {
        {"user:pass@192.168.1.1:3128", "192.168.1.1:3128", QByteArray("user:pass").toBase64(),
         false},
        {"192.168.1.1:3128", "192.168.1.1:3128", "", false},
        {"192.168.1.1", ":0", "", false},
        {"192.168.1.1:abc", nullptr, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Served before clearing, so the posted no-tray notice is not counted as this case's
        // warning.
        StartAfresh();
        Serve();
        warnings.messages.clear();
        Config().SetUseLocalProxy(true);
        Config().SetLocalProxyIp(c.text);
        AddProxies(1, 0);
        form->SwitchProxyClick(nullptr);
        // Whatever the local proxy text, the relay still starts with the chosen gateway.
        EXPECT_TRUE(form->ProxyServer()->Active());
        EXPECT_EQ(form->ProxyServer()->GatewayProxy(), "10.0.1.1:8080");
        if (c.local) {
            EXPECT_EQ(form->ProxyServer()->LocalProxy(), c.local);
        }
        EXPECT_EQ(form->ProxyServer()->LocalProxyUserPass(), c.userPass);
        EXPECT_EQ(warnings.messages.size(), c.warned ? 1 : 0);
        if (c.warned) {
            EXPECT_EQ(warnings.messages[0], form->ms.sCannotSetupLocalProxy);
        }
    }
}

TEST_F(Tray, TimersFollowTheSettingsWithinWhatATimerHolds) {
    Start();
    EXPECT_FALSE(form->AutoSwitchTimer()->isActive());
    EXPECT_FALSE(form->AutoDownloadTimer()->isActive());
    struct Case {
        int minutes;
        int interval;
    };
    // 35791 minutes is 2,147,460,000 ms, just below the int maximum of 2,147,483,647; 71583 and
    // 99999999 minutes would go past it and are held at 35791, while 0 and -3 become one minute.
    for (const Case& c :
         {Case{5, 5 * kMinute}, Case{35791, 35791 * kMinute}, Case{71583, 35791 * kMinute},
          Case{99999999, 35791 * kMinute}, Case{0, kMinute}, Case{-3, kMinute}}) {
        Config().SetAutoChangeProxy(true);
        Config().SetAutoChangeInterval(c.minutes);
        Config().SetAutoDownloadProxy(true);
        Config().SetAutoDownloadInterval(c.minutes);
        form->ApplyTimers();
        EXPECT_TRUE(form->AutoSwitchTimer()->isActive());
        EXPECT_EQ(form->AutoSwitchTimer()->interval(), c.interval) << c.minutes;
        EXPECT_EQ(form->AutoDownloadTimer()->interval(), c.interval) << c.minutes;
    }
}

TEST_F(Tray, AutoSwitchTimerSwitchesAndAnEmptyMenuIgnoresIt) {
    Start();
    // Emits the timer's signal at once instead of waiting for its interval; with no proxies
    // nothing becomes active.
    QMetaObject::invokeMethod(form->AutoSwitchTimer(), "timeout"); // nothing to switch to
    EXPECT_TRUE(Active().isEmpty());
    AddProxies(1, 0);
    Config().SetRemoveProxyOnSwitch(true);
    // With no proxy active yet, the first tick only chooses the only proxy; the second tick
    // removes it, leaving the list empty.
    QMetaObject::invokeMethod(form->AutoSwitchTimer(), "timeout");
    EXPECT_EQ(Active(), "10.0.1.1:8080");
    QMetaObject::invokeMethod(form->AutoSwitchTimer(),
                              "timeout"); // the timer is a sender: the last one goes
    EXPECT_TRUE(Active().isEmpty());
    EXPECT_EQ(Config().ProxyListUser()->Count(), 0);
}

TEST_F(Tray, LeftClickSwitchesToAProxyThenToggles) {
    Start();
    AddProxies(1, 0);
    // With no active proxy a click switches to one; with one active, the next click turns proxying
    // off.
    emit form->TrayIcon()->Click(); // no active proxy: switch to one
    EXPECT_EQ(Active(), "10.0.1.1:8080");
    emit form->TrayIcon()->Click();
    EXPECT_FALSE(Config().Enabled());
}

namespace {

// Runs `act` on the modal window that is up next, once.
template <class Window> void WhenShown(const std::function<void(Window&)>& act) {
    // The dialogs run their own modal loop inside the click handler, so a timer firing every 10 ms
    // is what reaches them. It waits until the active modal widget is of the asked type, then
    // deletes itself before acting, so it acts once.
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        auto* window = dynamic_cast<Window*>(QApplication::activeModalWidget());
        if (!window) return;
        timer->deleteLater();
        act(*window);
    });
    timer->start(10);
}

} // namespace

// The editor opens with the user's list and gives its own list back on OK only.
TEST_F(Tray, EditorTakesTheUsersListAndGivesItBackOnOk) {
    Start();
    AddProxies(2, 1);
    QString shown;
    WhenShown<TLoadProxy>([&shown](TLoadProxy& editor) {
        shown = editor.ProxyListMemo->toPlainText();
        editor.ProxyListMemo->setPlainText("10.0.9.9:8000\n10.0.9.9:8000\n10.0.9.8 81");
        editor.OKBtnClick();
    });
    form->EditProxyClick(nullptr);
    EXPECT_EQ(shown, "10.0.1.1:8080\n10.0.1.2:8080");
    // Only the user's list is replaced; the downloaded proxy stays after the separator.
    EXPECT_EQ(MenuCaptions(), QStringList({"10.0.9.9:8000", "10.0.9.8:81", "-", "10.0.2.1:3128"}));

    WhenShown<TLoadProxy>([](TLoadProxy& editor) {
        editor.ProxyListMemo->setPlainText("10.0.7.7:80");
        editor.reject();
    });
    // Rejected, so the user's list keeps the two proxies set before.
    form->EditProxyClick(nullptr);
    EXPECT_EQ(Config().ProxyListUser()->Count(), 2);
}

// The checker works on copies and marks the program busy while it is open; preferences
// that are not confirmed change nothing.
TEST_F(Tray, CheckerAndPreferencesRunModally) {
    Start();
    AddProxies(1, 1);
    bool busy = false;
    WhenShown<ProxyChackForm::TProxyCheck>([this, &busy](ProxyChackForm::TProxyCheck& checker) {
        // Read while the checker is open, since the flag is cleared again once it closes.
        busy = form->ProxyCheckingInProgress();
        EXPECT_EQ(checker.ProxyListUserCopy().Count(), 1);
        checker.BtnCancelClick();
    });
    form->TestProxyClick(nullptr);
    EXPECT_TRUE(busy);
    EXPECT_FALSE(form->ProxyCheckingInProgress());

    // The timer interval shows whether the preferences were applied; a rejected dialog must leave
    // it as it was.
    const int interval = form->AutoSwitchTimer()->interval();
    WhenShown<TOptions>([](TOptions& options) { options.reject(); });
    form->PreferencesClick(nullptr);
    EXPECT_EQ(form->AutoSwitchTimer()->interval(), interval);
}

// With the service's list chosen, start-up downloads it. With no proxy active the download
// switches to one, but proxying stays off until start-up is over: the relay starts direct.
TEST_F(Tray, StartUpDownloadsTheServicesList) {
    // Two service records separated by "|", with address, code and country first.
    fixture::ServiceRunner service("10.0.3.1:8080|US|United States|8|e|y|y|120|1.5|98\n"
                                   "10.0.3.2:3128|DE|Germany|6|a|n|y|40|3|90\n");
    ASSERT_FALSE(service.Start().isEmpty());
    // The service address is read from this variable during start-up, so it is set just before
    // Start and cleared straight after, so later tests do not use it.
    qputenv("TOLLVANE_SERVICE_URL", service.Url().toUtf8());
    Prepare([](TProgramConfig& c) { c.SetVIP(true); });
    Start();
    qputenv("TOLLVANE_SERVICE_URL", "");
    EXPECT_EQ(MenuCaptions(), QStringList({"10.0.3.1:8080", "10.0.3.2:3128"}));
    EXPECT_TRUE(Active() == "10.0.3.1:8080" || Active() == "10.0.3.2:3128") << qPrintable(Active());
    EXPECT_FALSE(Config().Enabled());
    // The relay runs direct: proxying stays off, although the download made one of the two proxies
    // active.
    EXPECT_EQ(form->ProxyServer()->GatewayProxy(), ":0");
    EXPECT_FALSE(form->DownloadProxy());
    EXPECT_TRUE(warnings.messages.isEmpty());
}
