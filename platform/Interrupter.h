#pragma once

#include <atomic>

// A one-shot wake-up that every blocking socket operation of a server run also waits on,
// so stopping the server ends waits, connects and stuck writes at once instead of after
// their time-outs.
class Interrupter {
public:
    Interrupter();
    ~Interrupter();
    Interrupter(const Interrupter&) = delete;
    Interrupter& operator=(const Interrupter&) = delete;

    void Fire();
    bool Fired() const { return FFired.load(std::memory_order_acquire); }
    // Readable once fired; for poll.
    int Handle() const { return FHandle; }

private:
    int FHandle = -1;
    std::atomic<bool> FFired{false};
};
