#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // The download waits serving the event loop; no display is needed for that.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // No service unless a test names its own on 127.0.0.1, whatever the build names.
    qputenv("TOLLVANE_SERVICE_URL", "");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
