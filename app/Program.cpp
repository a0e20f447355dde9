#include "app/Program.h"

#include "app/BuiltInSkin.h"
#include "app/CommandClient.h"
#include "app/InfoOptions.h"
#include "app/MainFormCode.h"
#include "app/WarningMessage.h"
#include "model/Warning.h"
#include "platform/DescriptorLimit.h"

#include <QApplication>

int RunProgram(int argc, char* argv[], const std::function<void(TMainForm&)>& started) {
    // `--command NAME` hands a hotkey's command to the running copy and ends.
    if (auto code = HandleCommandOption(argc, argv)) return *code;
    if (auto code = HandleInfoOption(argc, argv)) return *code;
    // The relay takes two descriptors for each of its up to 1,024 browser connections: far
    // more than the usual soft limit of 1,024 leaves once the rest of the program has its own.
    RaiseDescriptorLimit(4096);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tollvane"));
    // The program lives in the tray: closing a dialog must not end it.
    QApplication::setQuitOnLastWindowClosed(false);
    ApplyBuiltInSkin(app);

    SetWarningHandler(ShowWarningWindow);
    TMainForm mainForm;
    if (started && !mainForm.EndedEarly()) started(mainForm);
    return app.exec();
}
