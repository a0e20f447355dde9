#pragma once

#include <QString>

// The folder of the Firefox profile in use below a home folder: the one profiles.ini names
// (the install's default, else the profile marked Default=1), else the first "*.default"
// folder; looked for in ~/.mozilla/firefox, then in the Snap and Flatpak homes. Empty when
// there is none.
QString FindFirefoxProfile(const QString& home);
