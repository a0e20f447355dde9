/*
 * Starts the test run on Qt's offscreen platform with a single screen described in a temporary
 * JSON file, then hands control to Google Test.
 */
#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <QFile>

int main(int argc, char** argv) {
    // A 1920 x 1080 offscreen screen, so that the screen-edge rules have a known size.
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("screen.json"));
    QFile file(config);
    // If the file cannot be written, the run stops with code 2 before any test.
    if (!file.open(QIODevice::WriteOnly)) return 2;
    file.write(R"({"screens":[{"name":"menu","x":0,"y":0,"width":1920,"height":1080,)"
               R"("logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]})");
    file.close();
    // This must be set before QApplication is constructed, because the platform plugin is chosen
    // there.
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toUtf8());
    QApplication app(argc, argv);
    // Tests hide and close popup forms; this keeps the application from quitting when the last
    // visible one goes.
    QApplication::setQuitOnLastWindowClosed(false);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
