#include "model/ProxyTypeTexts.h"

namespace {
TProxyTypeTexts& Current() {
    static TProxyTypeTexts texts;
    return texts;
}
} // namespace

const TProxyTypeTexts& ProxyTypeTexts() {
    return Current();
}

// Set on the main thread at start-up and on a language change, before any reader runs.
void SetProxyTypeTexts(const TProxyTypeTexts& texts) {
    Current() = texts;
}
