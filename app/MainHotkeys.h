#pragma once

#include "app/HotKey.h"

#include <QStringList>

// The handlers of the main window's hotkeys.
struct TMainHotkeyHandlers {
    TNotifyEvent EditProxyClick;
    TNotifyEvent SwitchProxyClick;
    TNotifyEvent DeleteProxyClick;
    TNotifyEvent EnableProxyClick;
    TNotifyEvent LoadProxyClick;
    TNotifyEvent PreferencesClick;
    TNotifyEvent TestProxyClick;
};

// Adds the main window's seven Ctrl+Shift combinations to the component. Their names are
// also the commands a running copy takes over its command socket.
void AddMainHotkeys(TKSHotkey& hotkey, const TMainHotkeyHandlers& handlers);

// Those names as commands: lower case, without trailing blanks.
QStringList MainHotkeyCommands();
