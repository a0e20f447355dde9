/*
 * Runs the hotkey code against a real X server: the suite reuses a server already answering on :84
 * or starts Xvfb there, keeps one xcb connection open, and creates a QGuiApplication on the xcb
 * platform. Every test is skipped when Xvfb or xdotool is missing or the server never answers.
 * Keys are pressed through xdotool in separate processes, and each check serves the event loop
 * with ServeUntil until the expected handler calls have arrived. One test drives the main hotkeys
 * and a Ctrl+Alt+X marker through activation, lock keys and deactivation; the other grabs keys
 * from a second client to see how KeyGrabs treats keys held elsewhere.
 */
#include "ServeUntil.h"
#include "app/HotKey.h"
#include "app/MainHotkeys.h"
#include "platform/KeyGrabs.h"

#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

// Real key grabs on a private X server (display :84) pressed through XTEST by xdotool.
namespace {

// Shared by the suite's server, its own connection, OtherClient and, through DISPLAY, every
// xdotool run.
const char kDisplay[] = ":84";

class HotkeysOnX11 : public ::testing::Test {
protected:
    // Returns early with app still null on any failure, so SetUp skips each test instead of the
    // suite failing. If Connect already succeeds, the server found on :84 is reused and server
    // stays null, so TearDownTestSuite does not terminate it.
    static void SetUpTestSuite() {
        if (QStandardPaths::findExecutable("Xvfb").isEmpty() ||
            QStandardPaths::findExecutable("xdotool").isEmpty())
            return;
        if (!Connect()) {
            server = new QProcess;
            server->start("Xvfb", {kDisplay, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
            // ServeUntil keeps calling Connect for up to 20 seconds, because Xvfb accepts clients
            // only some time after its process has started.
            if (!server->waitForStarted() || !ServeUntil(Connect)) return;
        }
        // Set before the QGuiApplication is built, because its xcb platform reads both variables
        // when it starts; the xdotool children inherit DISPLAY too.
        qputenv("DISPLAY", kDisplay);
        qputenv("QT_QPA_PLATFORM", "xcb");
        // Static because QGuiApplication keeps references to argc and argv for as long as it
        // lives, which here is until TearDownTestSuite.
        static int argc = 1;
        static char name[] = "hotkey_x11_tests";
        static char* argv[] = {name, nullptr};
        app = new QGuiApplication(argc, argv);
    }

    // The connection stays open for the whole suite: an X server resets, and refuses
    // clients for a moment, each time its last client leaves.
    static bool Connect() {
        xcb_connection_t* connection = xcb_connect(kDisplay, nullptr);
        if (xcb_connection_has_error(connection)) {
            xcb_disconnect(connection);
            return false;
        }
        // Only the first successful connection is stored, since ServeUntil stops calling Connect
        // once it returns true.
        keepAlive = connection;
        return true;
    }

    // The application goes first so that its own X connection closes while the server still runs;
    // the server is stopped last.
    static void TearDownTestSuite() {
        delete app;
        app = nullptr;
        if (keepAlive) xcb_disconnect(keepAlive);
        keepAlive = nullptr;
        if (server) {
            server->terminate();
            server->waitForFinished();
            delete server;
            server = nullptr;
        }
    }

    void SetUp() override {
        if (!app) GTEST_SKIP() << "no Xvfb or xdotool, or the X server did not come up";
    }

    // Without ServeUntil after it, a press is only sent, not yet handled. A failing ASSERT here
    // ends only Press, not the calling test; QProcess::execute gives a negative code when xdotool
    // cannot run, which fails it too.
    static void Press(const char* keys) {
        ASSERT_EQ(QProcess::execute("xdotool", {"key", keys}), 0) << keys;
    }

    static QProcess* server;
    static QGuiApplication* app;
    static xcb_connection_t* keepAlive;
};

QProcess* HotkeysOnX11::server = nullptr;
QGuiApplication* HotkeysOnX11::app = nullptr;
xcb_connection_t* HotkeysOnX11::keepAlive = nullptr;

// A second X client, standing for another program that grabs keys.
struct OtherClient {
    // Opened when the object is built; a failed connection is not checked here but makes
    // GrabCtrlShift return false.
    xcb_connection_t* connection = xcb_connect(kDisplay, nullptr);
    ~OtherClient() { xcb_disconnect(connection); }

    // Looks up the first keycode for the keysym and grabs it on the root window with exactly
    // Control and Shift. xcb_request_check waits for the server's answer, so the result shows at
    // once whether another client already holds that combination.
    bool GrabCtrlShift(xcb_keysym_t symbol) {
        xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(connection);
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, symbol);
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        xcb_generic_error_t* error = xcb_request_check(
            connection,
            xcb_grab_key_checked(connection, 1, root, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT,
                                 codes[0], XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        std::free(codes);
        std::free(error);
        xcb_key_symbols_free(symbols);
        return error == nullptr;
    }
};

} // namespace

// Only Ctrl+Shift+S and Ctrl+Shift+E are pressed, so the test relies on AddMainHotkeys binding
// those combinations to SwitchProxyClick and EnableProxyClick; each handler must receive the
// hotkey object as its sender.
TEST_F(HotkeysOnX11, CtrlShiftKeysReachTheirHandlersWhateverTheLockKeys) {
    QList<QObject*> switched, enabled;
    TKSHotkey hotkey;
    TMainHotkeyHandlers handlers;
    handlers.SwitchProxyClick = [&](QObject* sender) { switched << sender; };
    handlers.EnableProxyClick = [&](QObject* sender) { enabled << sender; };
    AddMainHotkeys(hotkey, handlers);

    // Presses are handled in order, so once this one is in, any earlier one would be too.
    int marks = 0;
    // A second, separately activated hotkey that acts as a barrier, so presses that must not reach
    // a handler can be checked without a fixed sleep.
    TKSHotkey marker;
    TShortCutData* mark = marker.ShortCuts().Add();
    mark->SetShortCut('x');
    mark->SetControlKey(true);
    mark->SetAltKey(true);
    mark->SetOnShortCut([&](QObject*) { ++marks; });
    marker.Activate();
    // Waits until the marker count rises past its value before the press, so every key event sent
    // earlier has been handled by then.
    auto pressMark = [&] {
        const int before = marks;
        Press("ctrl+alt+x");
        ASSERT_TRUE(ServeUntil([&] { return marks > before; }));
    };

    Press("ctrl+shift+s"); // not yet registered
    pressMark();
    EXPECT_TRUE(switched.isEmpty());

    hotkey.Activate();
    Press("ctrl+shift+s");
    ASSERT_TRUE(ServeUntil([&] { return switched.size() == 1; }));
    EXPECT_EQ(switched[0], &hotkey);
    Press("ctrl+shift+e");
    ASSERT_TRUE(ServeUntil([&] { return enabled.size() == 1; }));
    EXPECT_EQ(enabled[0], &hotkey);

    // Each lock key is toggled on, the combination pressed, and the lock toggled off again; the
    // two presses bring the switch count from 1 to 3, so the grab must also match with Num Lock or
    // Caps Lock on.
    for (const char* lock : {"Num_Lock", "Caps_Lock"}) {
        Press(lock);
        Press("ctrl+shift+s");
        Press(lock);
    }
    ASSERT_TRUE(ServeUntil([&] { return switched.size() == 3; }));

    // Neither this press nor the one after Deactivate may reach a handler; the marker below proves
    // that both have already been handled.
    Press("shift+s"); // not the combination
    hotkey.Deactivate();
    Press("ctrl+shift+s");
    pressMark();
    EXPECT_EQ(switched.size(), 3);
    EXPECT_EQ(enabled.size(), 1);
}

// The other client holds Ctrl+Shift+D, so a grab of D under that modifier set fails. A key we hold
// cannot be grabbed again under another id, and an id in use cannot take a second key. After
// Release(2) the same key succeeds under id 3.
TEST_F(HotkeysOnX11, AKeyAnotherProgramHoldsIsLeftToIt) {
    OtherClient other;
    ASSERT_TRUE(other.GrabCtrlShift('d'));
    std::unique_ptr<KeyGrabs> grabs = CreateKeyGrabs();
    EXPECT_FALSE(grabs->Grab(1, kModControl | kModShift, u'D'));
    EXPECT_TRUE(grabs->Grab(2, kModControl | kModShift, u'R'));
    EXPECT_FALSE(grabs->Grab(3, kModControl | kModShift, u'R')); // ours under another id
    EXPECT_FALSE(grabs->Grab(2, kModControl | kModShift, u'P')); // id in use
    grabs->Release(2);
    EXPECT_TRUE(grabs->Grab(3, kModControl | kModShift, u'R'));

    // What we hold is ours: the other program cannot take it, and gets it once we let go.
    EXPECT_FALSE(other.GrabCtrlShift('r'));
    // Destroying the KeyGrabs object lets go of what it still holds, Ctrl+Shift+R under id 3,
    // after which the other client's grab succeeds.
    grabs.reset();
    EXPECT_TRUE(other.GrabCtrlShift('r'));
}
