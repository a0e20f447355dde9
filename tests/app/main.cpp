#include "app/MainFormCode.h"
#include "support/BrowserSandbox.h"
#include "support/PrivateMounts.h"

#include <QApplication>
#include <QUuid>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // A full disk is a small tmpfs mounted for this process alone (before any thread starts).
    private_mounts::Enter();
    // The window hands the browsers over at start-up: never the user's own.
    TBrowserSandbox sandbox;
    TMainForm::SetSingleCopyName(QUuid::createUuid().toString(QUuid::Id128));
    // Widget code under test needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new TSkipWhenForeignBrowser);
    return RUN_ALL_TESTS();
}
