#pragma once

#include <QString>
#include <functional>

class QWidget;
class TWarningMessageForm;

// Shows a message in the program's one warning window and returns when it is closed. A
// message that arrives while the window is up (its modal loop lets timers, hotkeys and
// other threads' calls run) waits its turn and its caller goes on at once; none is dropped.
void ShowWarningWindow(const QString& message, const QString& link);

// The main window owns the warning window; captionWord gives the word of the caption
// ("Warning" in the user's language), read once when the window is first created.
void SetWarningOwner(QWidget* owner, std::function<QString()> captionWord);

// The window once created, else null.
TWarningMessageForm* WarningWindow();
