/*
 * Shows warnings one at a time in a single modal window kept in file-level state, and queues any
 * that arrive while one is on screen.
 */
#include "app/WarningMessage.h"

#include "app/WarningMessageForm.h"

#include <QPointer>
#include <deque>

namespace {

struct TPendingWarning {
    QString message;
    QString link;
};

struct TWarningState {
    QPointer<QWidget> owner;
    std::function<QString()> captionWord;
    QPointer<TWarningMessageForm> form;
    std::deque<TPendingWarning> queue;
    bool showing = false;
};

TWarningState& State() {
    static TWarningState state;
    return state;
}

TWarningMessageForm& Form() {
    TWarningState& s = State();
    // The QPointer clears once the window is deleted, so a new one is made with the current
    // caption word, or "Warning" when none is set.
    if (!s.form) {
        const QString word = s.captionWord ? s.captionWord() : QStringLiteral("Warning");
        s.form = new TWarningMessageForm(word + QStringLiteral(" - TVN 3.1.0"), s.owner);
    }
    return *s.form;
}

} // namespace

void SetWarningOwner(QWidget* owner, std::function<QString()> captionWord) {
    State().owner = owner;
    State().captionWord = std::move(captionWord);
}

TWarningMessageForm* WarningWindow() {
    return State().form;
}

void ShowWarningWindow(const QString& message, const QString& link) {
    TWarningState& s = State();
    s.queue.push_back({message, link});
    // exec runs a nested event loop, so a warning raised meanwhile lands here and the outer loop
    // shows it after the current one closes.
    if (s.showing) return; // the window that is up shows it next
    s.showing = true;
    while (!s.queue.empty()) {
        const TPendingWarning next = std::move(s.queue.front());
        s.queue.pop_front();
        TWarningMessageForm& form = Form();
        form.SetMessage(next.message, next.link);
        form.exec();
    }
    s.showing = false;
}
