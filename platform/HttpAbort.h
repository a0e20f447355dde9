#pragma once

#include <curl/curl.h>

#include <atomic>

// The abort switch of the HTTP clients of one user (a checker worker, say). It owns the multi
// handle their transfers run on, so raising it from any thread wakes a transfer that waits on
// a silent socket at once instead of after its time-out. It outlives the clients that use it;
// once raised it stays raised, and every later request fails at once.
class THttpAbort {
public:
    THttpAbort();
    ~THttpAbort();
    THttpAbort(const THttpAbort&) = delete;
    THttpAbort& operator=(const THttpAbort&) = delete;

    // Any thread.
    void Abort();
    bool Aborted() const { return FAborted.load(std::memory_order_acquire); }

    CURLM* Multi() const { return FMulti; }

private:
    CURLM* FMulti = nullptr;
    std::atomic<bool> FAborted{false};
};
