#include "support/BrowserSandbox.h"
#include "support/PrivateMounts.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // Read-only browser files are read-only mounts, also for root (before any thread starts).
    private_mounts::Enter();
    TBrowserSandbox sandbox;
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
