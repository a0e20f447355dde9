#pragma once

#include <QThread>
#include <functional>

// Polls until done() holds; false when it still does not after timeoutMs.
inline bool WaitFor(const std::function<bool()>& done, int timeoutMs = 20000) {
    for (int waited = 0; waited < timeoutMs; waited += 20) {
        if (done()) return true;
        QThread::msleep(20);
    }
    return done();
}
