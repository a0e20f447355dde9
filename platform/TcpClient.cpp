/*
 * Opens an outgoing TCP connection. Connect checks the port, resolves host and port with
 * getaddrinfo, and hands each address it gets to TryAddress until one connects or the single
 * connect budget is spent. TryAddress makes a non-blocking socket and waits for the connect
 * through PollOne, so the interrupter can cut it short. On success it gives the descriptor to the
 * base class by Adopt.
 */
#include "platform/TcpClient.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

int MsSince(Clock::time_point start) {
    return int(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

struct AddrInfoFree {
    void operator()(addrinfo* list) const { freeaddrinfo(list); }
};

} // namespace

void TcpClient::Connect() {
    // Any socket held before is closed first, so a second Connect replaces the old stream.
    Disconnect();
    if (FPort <= 0 || FPort > 65535)
        throw ESocketError(QStringLiteral("Invalid port %1.").arg(FPort));
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // The service is the port in digits, so no service-name lookup takes place.
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const QByteArray service = QByteArray::number(FPort);
    const int rc = getaddrinfo(FHost.constData(), service.constData(), &hints, &found);
    if (rc != 0)
        throw ESocketError(
            QStringLiteral("Host not found: %1 (%2)")
                .arg(QString::fromLatin1(FHost), QString::fromLocal8Bit(gai_strerror(rc))));
    std::unique_ptr<addrinfo, AddrInfoFree> list(found);
    const auto start = Clock::now();
    // The start value makes a budget that ends before any try report a time-out.
    int lastError = ETIMEDOUT;
    for (const addrinfo* a = list.get(); a; a = a->ai_next) {
        // All addresses share one budget. With 30000 ms and a first address that fails after
        // 12000, the second address gets about 18000.
        const int left = FConnectTimeout - MsSince(start);
        if (left <= 0) break;
        lastError = TryAddress(*a, left);
        if (lastError == 0) return;
    }
    throw ESocketError(lastError == ETIMEDOUT
                           ? QStringLiteral("Connect timed out.")
                           : QStringLiteral("Connect failed: %1")
                                 .arg(QString::fromLocal8Bit(strerror(lastError))));
}

// Returns 0 once connected (the socket is adopted), otherwise the error code.
int TcpClient::TryAddress(const addrinfo& address, int timeLeftMs) {
    const int s = socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                         address.ai_protocol);
    if (s < 0) return errno;
    const int one = 1;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    int error = 0;
    if (connect(s, address.ai_addr, address.ai_addrlen) != 0) {
        error = errno;
        if (error == EINPROGRESS) {
            try {
                error = PollOne(s, POLLOUT, timeLeftMs, Interrupt()) ? 0 : ETIMEDOUT;
            } catch (...) {
                // The socket is not adopted yet, so it is closed here before EInterrupted or a
                // poll error goes on.
                close(s);
                throw;
            }
            socklen_t length = sizeof error;
            // Writability only says the connect has ended. SO_ERROR tells whether it worked, for
            // example ECONNREFUSED.
            if (error == 0) getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &length);
        }
    }
    if (error != 0) {
        close(s);
        return error;
    }
    Adopt(s);
    return 0;
}
