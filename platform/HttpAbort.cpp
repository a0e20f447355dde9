#include "platform/HttpAbort.h"

#include "platform/CurlGlobal.h"

THttpAbort::THttpAbort() {
    EnsureCurlGlobal();
    FMulti = curl_multi_init();
}

THttpAbort::~THttpAbort() {
    curl_multi_cleanup(FMulti);
}

void THttpAbort::Abort() {
    FAborted.store(true, std::memory_order_release);
    // The flag is checked after every wait, so a lost wake-up only costs one poll interval.
    curl_multi_wakeup(FMulti);
}
