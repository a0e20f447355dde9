#include "platform/Shutdown.h"

#include <QCoreApplication>
#include <QThread>
#include <atomic>

namespace {
std::atomic<bool> gShutdownBegun{false};
constexpr unsigned long kPollMs = 5;
} // namespace

void SetShutdownBegun(bool begun) {
    gShutdownBegun = begun;
}

bool ShutdownBegun() {
    return gShutdownBegun;
}

bool WaitServingEvents(const std::function<bool()>& done, bool stopOnShutdown) {
    // Not QCoreApplication::closingDown(): it turns true only once the application object
    // is being destroyed, long after a quit was asked for from inside this loop.
    while (!done()) {
        if (stopOnShutdown && ShutdownBegun()) return false;
        QCoreApplication::processEvents();
        QThread::msleep(kPollMs);
    }
    return true;
}
