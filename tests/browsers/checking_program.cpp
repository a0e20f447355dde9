// The real program, which once started opens the checker window and starts checking every
// proxy, as a user would from the tray. The termination tests end it in mid-check.
#include "app/MainFormCode.h"
#include "app/Program.h"
#include "checker/form/ProxyChackForm.h"

#include <QApplication>
#include <QTimer>

namespace {

// The window runs its own loop once shown: Start is pressed from inside it.
void PressStartWhenShown(TMainForm& form) {
    auto* poll = new QTimer(&form);
    QObject::connect(poll, &QTimer::timeout, poll, [poll] {
        auto* checker =
            dynamic_cast<ProxyChackForm::TProxyCheck*>(QApplication::activeModalWidget());
        if (!checker) return;
        poll->stop();
        checker->BtnStartClick();
    });
    poll->start(20);
}

} // namespace

int main(int argc, char* argv[]) {
    return RunProgram(argc, argv, [](TMainForm& form) {
        PressStartWhenShown(form);
        QTimer::singleShot(0, &form, [&form] { form.TestProxyClick(nullptr); });
    });
}
