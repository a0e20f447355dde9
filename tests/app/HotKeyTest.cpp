/*
 * Tests shortcut items, the hotkey component that grabs and dispatches them, and the main hotkey
 * set with its command lookup. FakeHotkey keeps a plain pointer to the FakeKeyGrabs that its
 * TKSHotkey owns, so a test can read what was grabbed and released and can press a combination.
 * HandlerLog builds handlers that count calls and keep the last sender. Item identifiers (msg)
 * come from one counter shared by all collections and copies in the process. The test that checks
 * exact values therefore runs in a separate process.
 */
#include "app/HotKey.h"
#include "FakeKeyGrabs.h"
#include "app/MainHotkeys.h"

#include <gtest/gtest.h>

namespace {

// A component over a fake layer that the test keeps a hand on.
struct FakeHotkey {
    // Declared before hotkey, so it exists when hotkey takes ownership. It stays valid as long as
    // hotkey lives.
    FakeKeyGrabs* grabs = new FakeKeyGrabs;
    TKSHotkey hotkey{std::unique_ptr<KeyGrabs>(grabs)};
};

// Counts calls and remembers the sender of the last one.
struct HandlerLog {
    int calls = 0;
    QObject* sender = nullptr;
    // The handler captures this, so the HandlerLog must outlive every item holding the handler.
    TNotifyEvent Handler() {
        return [this](QObject* s) {
            ++calls;
            sender = s;
        };
    }
};

} // namespace

TEST(ShortCutData, FirstItemOfTheRunIsNumbered100001) {
    // A fresh process, so that no earlier test has drawn from the counter.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            TShortCutCollection list;
            std::exit(list.Add()->msg == 100001 && list.Add()->msg == 100002 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(ShortCutData, IdentifiersAreUniqueAcrossCollectionsAndCopies) {
    TShortCutCollection first, second;
    const quint32 a = first.Add()->msg;
    const quint32 b = second.Add()->msg;
    // The counter is shared, so an item in another collection takes the next number.
    EXPECT_EQ(b, a + 1);

    first.Items(0)->SetName("Switch");
    second.Assign(first);
    EXPECT_EQ(second.Items(0)->Name(), "Switch");
    // Assign copies the name but draws a fresh identifier for each copied item.
    EXPECT_GT(second.Items(0)->msg, b); // a copy is a new registration
}

// Only a to z are upper-cased. The backquote and the opening brace lie just outside that range and
// are kept, as are the accented letter and the Cyrillic one.
TEST(ShortCutData, OnlyAsciiLowerCaseLettersAreUpperCased) {
    const struct {
        char16_t given, stored;
    } cases[] = {{u'm', u'M'}, {u'a', u'A'},           {u'z', u'Z'},
                 {u'M', u'M'}, {u'1', u'1'},           {u'`', u'`'},
                 {u'{', u'{'}, {u'\u00e9', u'\u00e9'}, {u'\u044f', u'\u044f'}};
    TShortCutCollection list;
    TShortCutData* item = list.Add();
    for (const auto& c : cases) {
        item->SetShortCut(QChar(c.given));
        EXPECT_EQ(item->ShortCut().unicode(), c.stored) << int(c.given);
    }
}

// Only an empty name shows as "Unnamed". Blanks are neither trimmed nor treated as empty.
TEST(ShortCutData, DisplayNameIsUnnamedOnlyWhenEmpty) {
    TShortCutCollection list;
    TShortCutData* item = list.Add();
    EXPECT_EQ(item->GetDisplayName(), "Unnamed");
    item->SetName(" ");
    EXPECT_EQ(item->GetDisplayName(), " ");
    item->SetName("Check ");
    EXPECT_EQ(item->GetDisplayName(), "Check ");
}

// Each case pairs flags with the modifier mask the grab must receive: alt alone is 1, win alone is
// 8, control with shift is 6, and all four are 15. The lower-case 's' is grabbed as 'S'. Grabs
// follow item order, and releases come in the same order.
TEST(KSHotkey, ActivateGrabsEveryItemInOrderAndDeactivateReleasesThem) {
    FakeHotkey f;
    const struct {
        bool win, alt, control, shift;
        unsigned modifiers;
    } cases[] = {{false, false, true, true, 6},
                 {true, false, false, false, 8},
                 {false, true, false, false, 1},
                 {true, true, true, true, 15}};
    std::vector<FakeKeyGrabs::Grabbed> expected;
    std::vector<quint32> ids;
    for (const auto& c : cases) {
        TShortCutData* item = f.hotkey.ShortCuts().Add();
        item->SetShortCut('s');
        item->SetWinKey(c.win);
        item->SetAltKey(c.alt);
        item->SetControlKey(c.control);
        item->SetShiftKey(c.shift);
        expected.push_back({item->msg, c.modifiers, u'S'});
        ids.push_back(item->msg);
    }
    f.hotkey.Activate();
    EXPECT_EQ(f.grabs->grabbed, expected);
    f.hotkey.Deactivate();
    EXPECT_EQ(f.grabs->released, ids);
    EXPECT_TRUE(f.grabs->held.empty());
}

TEST(KSHotkey, PressCallsOnlyThatItemsHandlerWithTheComponentAsSender) {
    FakeHotkey f;
    HandlerLog first, second;
    TShortCutData* a = f.hotkey.ShortCuts().Add();
    a->SetShortCut('A');
    a->SetOnShortCut(first.Handler());
    TShortCutData* b = f.hotkey.ShortCuts().Add();
    b->SetShortCut('B');
    b->SetOnShortCut(second.Handler());
    TShortCutData* silent = f.hotkey.ShortCuts().Add(); // no handler: nothing happens
    silent->SetShortCut('C');

    // The fake delivers a press only for held ids, and nothing is held before Activate.
    f.grabs->Press(b->msg); // before Activate nothing is registered
    EXPECT_EQ(second.calls, 0);

    f.hotkey.Activate();
    f.grabs->Press(b->msg);
    // An item without a handler must be pressable without effect.
    f.grabs->Press(silent->msg);
    EXPECT_EQ(first.calls, 0);
    EXPECT_EQ(second.calls, 1);
    EXPECT_EQ(second.sender, &f.hotkey);

    f.hotkey.Deactivate();
    // After Deactivate, a press no longer reaches any handler.
    f.grabs->Press(a->msg);
    EXPECT_EQ(first.calls, 0);
}

TEST(KSHotkey, ACombinationHeldElsewhereIsLeftOutSilently) {
    FakeHotkey f;
    // The fake refuses by modifiers and key only, so the id 0 here never matters.
    f.grabs->takenByOthers.push_back({0, kModControl | kModShift, u'S'});
    HandlerLog log;
    TShortCutData* taken = f.hotkey.ShortCuts().Add();
    taken->SetShortCut('S');
    taken->SetControlKey(true);
    taken->SetShiftKey(true);
    taken->SetOnShortCut(log.Handler());
    TShortCutData* free = f.hotkey.ShortCuts().Add();
    free->SetShortCut('E');
    free->SetControlKey(true);
    free->SetShiftKey(true);
    free->SetOnShortCut(log.Handler());

    // Activate still succeeds, and the refused item is simply not held, while the other item
    // works.
    f.hotkey.Activate();
    f.grabs->Press(taken->msg);
    EXPECT_EQ(log.calls, 0);
    f.grabs->Press(free->msg);
    EXPECT_EQ(log.calls, 1);
}

// Clearing the collection from inside its own handler must neither crash nor call the handler
// again.
TEST(KSHotkey, AHandlerMayChangeTheCollectionItWasCalledFrom) {
    FakeHotkey f;
    TShortCutData* item = f.hotkey.ShortCuts().Add();
    int calls = 0;
    item->SetOnShortCut([&](QObject*) {
        ++calls;
        f.hotkey.ShortCuts().Clear();
    });
    f.hotkey.Activate();
    f.grabs->Press(item->msg);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(f.hotkey.ShortCuts().Count(), 0);
}

// SetShortCuts copies every item, handler included, into new items with new identifiers. Presses
// then report the component as the sender.
TEST(KSHotkey, SettingShortCutsCopiesTheItemsWithTheirHandlers) {
    TShortCutCollection given;
    HandlerLog log;
    TShortCutData* source = given.Add();
    source->SetName("Switch");
    source->SetShortCut('s');
    source->SetControlKey(true);
    source->SetOnShortCut(log.Handler());

    FakeHotkey f;
    f.hotkey.SetShortCuts(given);
    ASSERT_EQ(f.hotkey.ShortCuts().Count(), 1);
    TShortCutData* copy = f.hotkey.ShortCuts().Items(0);
    EXPECT_NE(copy, source);
    EXPECT_EQ(copy->Name(), "Switch");
    EXPECT_EQ(copy->ShortCut(), QChar('S'));
    EXPECT_TRUE(copy->ControlKey());
    EXPECT_NE(copy->msg, source->msg);

    f.hotkey.Activate();
    f.grabs->Press(copy->msg);
    EXPECT_EQ(log.calls, 1);
    EXPECT_EQ(log.sender, &f.hotkey);
}

TEST(MainHotkeys, SevenCtrlShiftCombinationsCallTheirHandlers) {
    // Seven logs, one per handler in the order TMainHotkeyHandlers takes them.
    HandlerLog logs[7];
    TMainHotkeyHandlers handlers{logs[0].Handler(), logs[1].Handler(), logs[2].Handler(),
                                 logs[3].Handler(), logs[4].Handler(), logs[5].Handler(),
                                 logs[6].Handler()};
    FakeHotkey f;
    AddMainHotkeys(f.hotkey, handlers);
    const struct {
        const char* name;
        char16_t key;
    } expected[] = {{"ManageProxy", u'M'}, {"Switch", u'S'},    {"DeleteProxy", u'D'},
                    {"enableProxy", u'E'}, {"LoadProxy", u'R'}, {"Preference", u'P'},
                    {"Check ", u'C'}};
    ASSERT_EQ(f.hotkey.ShortCuts().Count(), 7);
    f.hotkey.Activate();
    for (int i = 0; i < 7; ++i) {
        const TShortCutData* item = f.hotkey.ShortCuts().Items(i);
        EXPECT_EQ(item->Name(), expected[i].name);
        // Every main combination is grabbed with modifier mask 6, control and shift together.
        EXPECT_EQ(f.grabs->grabbed[i], (FakeKeyGrabs::Grabbed{item->msg, 6, expected[i].key}));
        f.grabs->Press(item->msg);
        for (int j = 0; j < 7; ++j)
            EXPECT_EQ(logs[j].calls, j <= i ? 1 : 0) << item->Name().toStdString();
        EXPECT_EQ(logs[i].sender, &f.hotkey);
    }
}

TEST(MainHotkeys, CommandsAreTheNamesWithoutCaseAndTrailingBlanks) {
    FakeHotkey f;
    AddMainHotkeys(f.hotkey, {});
    // The commands are the item names lower-cased with trailing blanks removed, in item order.
    EXPECT_EQ(MainHotkeyCommands(),
              QStringList({"manageproxy", "switch", "deleteproxy", "enableproxy", "loadproxy",
                           "preference", "check"}));
    const struct {
        const char* command;
        // Lookup ignores case and trailing blanks but not leading ones. A prefix, an empty line or
        // a line of blanks finds nothing.
        const char* found; // null: no item
    } cases[] = {{"switch", "Switch"},
                 {"SWITCH  ", "Switch"},
                 {"check", "Check "},
                 {"Check ", "Check "},
                 {"EnableProxy", "enableProxy"},
                 {"swit", nullptr},
                 {" switch", nullptr},
                 {"", nullptr},
                 {"   ", nullptr},
                 {"exit", nullptr}};
    for (const auto& c : cases) {
        const TShortCutData* item = f.hotkey.FindCommand(c.command);
        if (c.found) {
            ASSERT_NE(item, nullptr) << c.command;
            EXPECT_EQ(item->Name(), c.found);
        } else {
            EXPECT_EQ(item, nullptr) << c.command;
        }
    }
}

TEST(KSHotkey, WhereKeysCannotBeGrabbedNothingIsRegisteredOrReported) {
    // The suite runs offscreen, as a program under Wayland has no X11 connection either.
    static int messages = 0;
    // The handler must be a plain function pointer, so it counts through a static instead of a
    // captured variable.
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString&) { ++messages; });
    // Without an X11 connection, the platform layer refuses every grab.
    EXPECT_FALSE(CreateKeyGrabs()->Grab(1, kModControl | kModShift, u'S'));
    TKSHotkey hotkey;
    AddMainHotkeys(hotkey, {});
    hotkey.Activate();
    hotkey.Deactivate();
    qInstallMessageHandler(previous);
    // Activate and Deactivate over a refusing layer must produce no Qt messages at all.
    EXPECT_EQ(messages, 0);
}
