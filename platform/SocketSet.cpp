/*
 * Keeps distinct non-negative handles in insertion order. Wait builds a pollfd array with the
 * interrupter's handle as the last entry, retries poll when a signal interrupts it, and checks the
 * interrupter before reporting any readable socket.
 */
#include "platform/SocketSet.h"

#include "platform/Interrupter.h"
#include "platform/TcpConnection.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>

void SocketSet::Add(int handle) {
    // Negative handles and duplicates are ignored, so the poll array has no repeats.
    if (handle >= 0 && !Contains(handle)) FHandles.push_back(handle);
}

void SocketSet::Remove(int handle) {
    FHandles.erase(std::remove(FHandles.begin(), FHandles.end(), handle), FHandles.end());
}

bool SocketSet::Contains(int handle) const {
    return std::find(FHandles.begin(), FHandles.end(), handle) != FHandles.end();
}

bool SocketSet::Wait(int timeoutMs, SocketSet& readable, const Interrupter* interrupter) const {
    // Reused per thread, so a wait allocates nothing once the thread has warmed up.
    thread_local std::vector<pollfd> fds;
    const std::size_t count = FHandles.size();
    fds.resize(count + 1);
    for (std::size_t i = 0; i < count; ++i)
        fds[i] = {FHandles[i], POLLIN, 0};
    // With no interrupter the last entry is -1, which poll skips.
    fds[count] = {interrupter ? interrupter->Handle() : -1, POLLIN, 0};
    readable.Clear();
    int n;
    do {
        // On EINTR the wait restarts with the full timeout; a negative timeoutMs waits with no
        // limit.
        n = poll(fds.data(), count + 1, timeoutMs);
    } while (n < 0 && errno == EINTR);
    if (n < 0) throw ESocketError(QStringLiteral("Waiting on sockets failed."));
    // This is checked even when poll returned for a socket or on timeout, so callers never handle
    // data after the interrupter has fired.
    if (interrupter && interrupter->Fired()) throw EInterrupted();
    for (std::size_t i = 0; i < count; ++i)
        if (fds[i].revents != 0) readable.Add(fds[i].fd);
    return readable.Count() > 0;
}
