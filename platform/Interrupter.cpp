#include "platform/Interrupter.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

Interrupter::Interrupter() : FHandle(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

Interrupter::~Interrupter() {
    if (FHandle >= 0) close(FHandle);
}

void Interrupter::Fire() {
    FFired.store(true, std::memory_order_release);
    const std::uint64_t one = 1;
    // Wakes whoever is in poll; should the write fail, the flag is still seen after each wait.
    if (FHandle >= 0) (void)!write(FHandle, &one, sizeof one);
}
