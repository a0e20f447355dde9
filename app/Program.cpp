#include "app/Program.h"

#include "app/BuiltInSkin.h"
#include "app/CommandClient.h"
#include "app/InfoOptions.h"
#include "app/MainFormCode.h"
#include "app/WarningMessage.h"
#include "model/Warning.h"

#include <QApplication>

int RunProgram(int argc, char* argv[], const std::function<void(TMainForm&)>& started) {
    // `--command NAME` hands a hotkey's command to the running copy and ends.
    if (auto code = HandleCommandOption(argc, argv)) return *code;
    if (auto code = HandleInfoOption(argc, argv)) return *code;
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
