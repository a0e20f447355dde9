#include "support/BrowserSandbox.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // A file backend, shared with the programs the tests start and with gsettings.
    TBrowserSandbox sandbox("keyfile");
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new TSkipWhenForeignBrowser);
    return RUN_ALL_TESTS();
}
