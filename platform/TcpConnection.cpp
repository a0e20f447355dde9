/*
 * Implements the TcpConnection stream and the shared PollOne wait. PollOne watches a socket and
 * the interrupter's handle together and retries on EINTR, so a stopping server ends any wait.
 * ReadAvailable appends what fits under InputCap with a non-blocking recv and marks the peer
 * closed on end of stream or error. TakeInput hands the buffer out by swap. Write loops until
 * every byte is sent and waits in WaitWritable whenever the kernel buffer is full.
 */
#include "platform/TcpConnection.h"

#include "platform/Interrupter.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

ESocketError SystemError(const char* what, int code) {
    return ESocketError(
        QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(strerror(code))));
}

} // namespace

bool PollOne(int socket, short events, int timeoutMs, const Interrupter* interrupter) {
    // Without an interrupter, the second entry has descriptor -1, which poll ignores.
    pollfd fds[2] = {{socket, events, 0}, {interrupter ? interrupter->Handle() : -1, POLLIN, 0}};
    for (;;) {
        const int n = poll(fds, 2, timeoutMs);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw SystemError("poll", errno);
        // Fired is checked even when the socket is ready too, so a stop wins over waiting data.
        if (interrupter && interrupter->Fired()) throw EInterrupted();
        // n is 0 on time-out, so false.
        return n > 0 && fds[0].revents != 0;
    }
}

TcpConnection::TcpConnection(int socket, const Interrupter* interrupter)
    : FSocket(socket), FInterrupter(interrupter) {}

TcpConnection::~TcpConnection() {
    Disconnect();
}

void TcpConnection::Adopt(int socket) {
    Disconnect();
    FSocket = socket;
}

void TcpConnection::Disconnect() {
    if (FSocket >= 0) close(FSocket);
    FSocket = -1;
    FPeerClosed = false;
    FInput.clear();
}

void TcpConnection::ReadAvailable() {
    if (FSocket < 0 || FPeerClosed) return;
    const qsizetype used = FInput.size();
    const qsizetype room = InputCap - used;
    if (room <= 0) return;
    // The buffer grows to the cap before recv and is cut back to what arrived. With 1000 bytes
    // held and 500 received, it ends at 1500.
    FInput.resize(used + room);
    ssize_t n;
    do {
        n = recv(FSocket, FInput.data() + used, size_t(room), MSG_DONTWAIT);
    } while (n < 0 && errno == EINTR);
    FInput.resize(used + (n > 0 ? n : 0));
    // End of stream or a reset: nothing more will come; what was read stays readable.
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) FPeerClosed = true;
}

void TcpConnection::TakeInput(QByteArray& into) {
    into.swap(FInput);
    FInput.resize(0);
}

void TcpConnection::Write(const char* data, qsizetype size) {
    if (FSocket < 0) throw ESocketError(QStringLiteral("Not connected."));
    while (size > 0) {
        const ssize_t n = send(FSocket, data, size_t(size), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            data += n;
            size -= n;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            WaitWritable();
        } else if (n < 0 && errno != EINTR) {
            const int code = errno;
            FPeerClosed = true;
            throw SystemError("Socket write failed", code);
        }
    }
}

void TcpConnection::WaitWritable() {
    // A stall time-out of 0 or less becomes -1, which makes poll wait without limit.
    if (!PollOne(FSocket, POLLOUT, FStallTimeoutMs > 0 ? FStallTimeoutMs : -1, FInterrupter))
        throw ESocketError(QStringLiteral("Socket write timed out."));
}
