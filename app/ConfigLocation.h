#pragma once

#include <QString>

// The folder of "config.cfg". A copy whose executable's folder the user may write is
// portable and keeps its settings beside itself; an installed copy (/usr/bin is not the
// user's) keeps them in $XDG_CONFIG_HOME/tollvane, which the first save creates.
QString ConfigFolder(const QString& executableFolder);

// The per-user settings folder an installed copy uses.
QString UserConfigFolder();
