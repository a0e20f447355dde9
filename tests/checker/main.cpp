#include <QCoreApplication>
#include <gtest/gtest.h>

// The check engine serves its workers through the event loop of this thread.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
