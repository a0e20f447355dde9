#pragma once

class QApplication;

// The built-in skin "TVN (internal)": one style sheet for every dialog of the program (the
// warning window, the preferences, the list editor, the checker), in the tray menu's colours.
void ApplyBuiltInSkin(QApplication& app);
