#include "platform/CrossThreadCall.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>
#include <QThread>
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

// Workers hand plain (non-atomic) values to the main thread and read back what the call
// wrote there: run under the thread checker, any hand-over it cannot see is reported.
TEST(CrossThreadCall, RunsOnTheReceiversThreadAndHandsValuesBothWays) {
    QObject receiver;
    constexpr int kWorkers = 4, kCalls = 50;
    std::array<int, kWorkers> sent{}, seenOnMain{}, answers{};
    int total = 0; // main thread only
    std::atomic<int> running{kWorkers};
    std::atomic<bool> offMain{false}, lost{false};
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w)
        workers.emplace_back([&, w] {
            for (int i = 1; i <= kCalls; ++i) {
                sent[w] = i;
                CallOnThreadOf(&receiver, [&, w] {
                    if (QThread::currentThread() != receiver.thread()) offMain = true;
                    seenOnMain[w] = sent[w];
                    answers[w] = ++total;
                });
                if (answers[w] <= 0 || seenOnMain[w] != i) lost = true;
            }
            --running;
        });
    QElapsedTimer clock;
    clock.start();
    while (running > 0 && clock.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // A worker still waiting for its call could never be joined: end here rather than hang.
    if (running > 0) std::abort();
    for (std::thread& t : workers)
        t.join();
    EXPECT_FALSE(lost) << "a call was not run, or its values did not arrive";
    EXPECT_FALSE(offMain);
    EXPECT_EQ(total, kWorkers * kCalls);
}

TEST(CrossThreadCall, OnTheReceiversOwnThreadItRunsAtOnce) {
    QObject receiver;
    bool ran = false;
    CallOnThreadOf(&receiver, [&] { ran = true; });
    EXPECT_TRUE(ran);
    CallOnThreadOf(nullptr, [&] { ran = false; }); // no receiver: nothing runs, nothing waits
    EXPECT_TRUE(ran);
}
