#pragma once

#include <QString>

// The desktop's autostart entry for this program, $XDG_CONFIG_HOME/autostart/tollvane.desktop.
// The entry itself is the setting: no copy of it is kept anywhere else.
QString AutostartFileName();

bool AutostartEnabled();

// Writes an entry that starts `executable`, or removes the entry. Raises EStreamError when
// the entry cannot be written or removed.
void SetAutostart(bool enabled, const QString& executable);

// The Exec= value that runs `executable` with no arguments, quoted for a desktop entry.
QString DesktopExecValue(const QString& executable);
