/*
 * Keeps one table of the main window's hotkeys and reads it two ways: AddMainHotkeys registers
 * each entry as a Ctrl+Shift+letter shortcut bound to its handler, and MainHotkeyCommands turns
 * the same names into command words, so both keep the same order and count.
 */
#include "app/MainHotkeys.h"

namespace {

struct Combination {
    const char* name;
    char16_t key;
    // Points at a member of TMainHotkeyHandlers, so the one table serves whatever handler set is
    // passed in.
    TNotifyEvent TMainHotkeyHandlers::*handler;
};

// "Check " carries its trailing blank as the window has always named it.
constexpr Combination kCombinations[] = {
    {"ManageProxy", u'M', &TMainHotkeyHandlers::EditProxyClick},
    {"Switch", u'S', &TMainHotkeyHandlers::SwitchProxyClick},
    {"DeleteProxy", u'D', &TMainHotkeyHandlers::DeleteProxyClick},
    {"enableProxy", u'E', &TMainHotkeyHandlers::EnableProxyClick},
    {"LoadProxy", u'R', &TMainHotkeyHandlers::LoadProxyClick},
    {"Preference", u'P', &TMainHotkeyHandlers::PreferencesClick},
    {"Check ", u'C', &TMainHotkeyHandlers::TestProxyClick},
};

} // namespace

void AddMainHotkeys(TKSHotkey& hotkey, const TMainHotkeyHandlers& handlers) {
    for (const Combination& combination : kCombinations) {
        TShortCutData* item = hotkey.ShortCuts().Add();
        item->SetName(QString::fromLatin1(combination.name));
        item->SetShortCut(QChar(combination.key));
        item->SetShiftKey(true);
        item->SetControlKey(true);
        item->SetOnShortCut(handlers.*combination.handler);
    }
}

QStringList MainHotkeyCommands() {
    QStringList commands;
    for (const Combination& combination : kCombinations)
        commands << QString::fromLatin1(combination.name).trimmed().toLower();
    return commands;
}
