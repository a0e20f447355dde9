/*
 * Socket owns one descriptor, closes it when destroyed and can only be moved; ReadUntil,
 * ReadToClose and ReadExactly loop on ReadSome against one deadline, which MsLeft turns into each
 * poll's wait. Listener accepts on its own thread and runs the handler for each connection on a
 * detached thread, recording the descriptor in FLive and the thread in FRunning under FLock. Stop
 * shuts down the listening socket and every recorded one so blocked handlers wake, joins the
 * accept thread, then waits on FDone until FRunning is zero. The free functions parse HTTP heads
 * for the fixtures.
 */
#include "support/LoopbackSocket.h"

#include <QByteArrayList>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace fixture {

namespace {

using Clock = std::chrono::steady_clock;

int MsLeft(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    // Clamps at 0, so a passed deadline makes the next poll return at once.
    return left.count() > 0 ? int(left.count()) : 0;
}

// False for anything outside 127.0.0.0/8: fixtures never reach beyond this machine.
bool Loopback(const QByteArray& address, int port, sockaddr_in& a) {
    a = {};
    a.sin_family = AF_INET;
    a.sin_port = htons(quint16(port));
    return inet_pton(AF_INET, address.constData(), &a.sin_addr) == 1 &&
           (ntohl(a.sin_addr.s_addr) >> 24) == 127;
}

} // namespace

Socket::~Socket() {
    Close();
}

Socket& Socket::operator=(Socket&& other) noexcept {
    if (this != &other) {
        Close();
        FFd = other.FFd;
        other.FFd = -1;
    }
    return *this;
}

QByteArray LoopbackAddress(const QByteArray& host) {
    // inet_aton also takes the short and single-number forms ("2130706433" has no dot).
    in_addr a{};
    if (host == "localhost")
        a.s_addr = htonl(INADDR_LOOPBACK);
    else if (inet_aton(host.constData(), &a) == 0)
        return {};
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &a, text, sizeof text);
    return (ntohl(a.s_addr) >> 24) == 127 ? QByteArray(text) : QByteArray();
}

Socket Socket::Connect(int port, const QByteArray& address) {
    sockaddr_in a;
    if (!Loopback(address, port, a)) return Socket();
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return Socket();
    }
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return Socket(fd);
}

void Socket::Close() {
    if (FFd >= 0) close(FFd);
    FFd = -1;
}

bool Socket::Send(const QByteArray& data) {
    qsizetype sent = 0;
    while (sent < data.size()) {
        const ssize_t n =
            send(FFd, data.constData() + sent, size_t(data.size() - sent), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        sent += n;
    }
    return true;
}

QByteArray Socket::ReadSome(int timeoutMs, bool* closed) {
    if (closed) *closed = false;
    pollfd p{FFd, POLLIN, 0};
    // Time-out, poll failure or an invalid socket give empty with closed left false; only recv
    // returning 0 or an error sets it.
    if (FFd < 0 || poll(&p, 1, timeoutMs) <= 0) return {};
    QByteArray data(256 * 1024, Qt::Uninitialized);
    const ssize_t n = recv(FFd, data.data(), size_t(data.size()), 0);
    if (n <= 0) {
        if (closed) *closed = true;
        return {};
    }
    data.resize(n);
    return data;
}

bool Socket::ReadUntil(QByteArray& data, const QByteArray& marker, int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!data.contains(marker)) {
        bool closed = false;
        const QByteArray more = ReadSome(MsLeft(deadline), &closed);
        // Empty but neither closed nor out of time, as after an interrupted poll, loops again.
        if (more.isEmpty() && (closed || MsLeft(deadline) == 0)) return false;
        data += more;
    }
    return true;
}

QByteArray Socket::ReadToClose(int timeoutMs, bool* closed) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    QByteArray data;
    bool end = false;
    while (!end && MsLeft(deadline) > 0)
        data += ReadSome(MsLeft(deadline), &end);
    if (closed) *closed = end;
    return data;
}

bool Socket::ReadExactly(QByteArray& data, qsizetype count, int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // count is the total size data must reach, including what it held on entry; one read may
    // overshoot it, leaving the extra bytes in data.
    while (data.size() < count) {
        bool closed = false;
        const QByteArray more = ReadSome(MsLeft(deadline), &closed);
        if (more.isEmpty() && (closed || MsLeft(deadline) == 0)) return false;
        data += more;
    }
    return true;
}

int Listener::Start(int port, const QByteArray& address) {
    sockaddr_in a;
    if (!Loopback(address, port, a)) return 0;
    // Cleared so a listener that was stopped can start again.
    FStopping = false;
    FListen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    // SO_REUSEADDR lets a fixed port be bound again while earlier connections linger in TIME_WAIT.
    setsockopt(FListen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    socklen_t length = sizeof a;
    if (bind(FListen, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        listen(FListen, SOMAXCONN) != 0 ||
        getsockname(FListen, reinterpret_cast<sockaddr*>(&a), &length) != 0) {
        close(FListen);
        FListen = -1;
        return 0;
    }
    FPort = ntohs(a.sin_port);
    FAcceptThread = std::thread([this] { AcceptLoop(); });
    return FPort;
}

void Listener::AcceptLoop() {
    for (;;) {
        const int fd = accept4(FListen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            // After Stop shuts the listening socket down, accept fails with another error and the
            // loop ends.
            return;
        }
        const int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        // Holding the lock across the FStopping check and registration means Stop either finds
        // this descriptor in FLive or the loop closes it itself.
        std::lock_guard lock(FLock);
        if (FStopping) {
            close(fd);
            return;
        }
        ++FAccepted;
        FLive.push_back(fd);
        ++FRunning;
        std::thread([this, fd] {
            Socket client(fd);
            FHandler(client);
            std::lock_guard done(FLock);
            std::erase(FLive, fd);
            --FRunning;
            FDone.notify_all();
        }).detach();
    }
}

void Listener::Stop() {
    {
        std::lock_guard lock(FLock);
        // No-op before Start or after an earlier Stop, so the destructor may call it again.
        if (FListen < 0) return;
        FStopping = true;
        // shutdown rather than close: handlers keep owning their descriptors while their blocked
        // reads and sends return.
        shutdown(FListen, SHUT_RDWR);
        for (const int fd : FLive)
            shutdown(fd, SHUT_RDWR);
    }
    if (FAcceptThread.joinable()) FAcceptThread.join();
    std::unique_lock lock(FLock);
    FDone.wait(lock, [this] { return FRunning == 0; });
    close(FListen);
    FListen = -1;
}

int Listener::Accepted() const {
    std::lock_guard lock(FLock);
    return FAccepted;
}

void Listener::Track(int fd) {
    std::lock_guard lock(FLock);
    // A socket opened while Stop runs is shut down at once, so its handler cannot hold up Stop's
    // wait.
    if (FStopping)
        shutdown(fd, SHUT_RDWR);
    else
        FLive.push_back(fd);
}

void Listener::Untrack(int fd) {
    std::lock_guard lock(FLock);
    std::erase(FLive, fd);
}

QByteArray PeerAddress(int fd) {
    sockaddr_in a{};
    socklen_t length = sizeof a;
    char text[INET_ADDRSTRLEN] = {};
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&a), &length) != 0 || a.sin_family != AF_INET)
        return {};
    inet_ntop(AF_INET, &a.sin_addr, text, sizeof text);
    return text;
}

bool WaitForHangUp(Socket& socket, int ms) {
    pollfd p{socket.Fd(), POLLRDHUP, 0};
    // POLLHUP is always reported, so a local shutdown also ends the wait; a poll error gives false
    // too.
    return poll(&p, 1, ms) == 0;
}

qsizetype HeadEnd(const QByteArray& data) {
    const qsizetype at = data.indexOf("\r\n\r\n");
    // For "GET / HTTP/1.1\r\n\r\n" the blank line starts at 14, giving 18, the full length.
    return at < 0 ? -1 : at + 4;
}

QByteArray HeaderValue(const QByteArray& head, const QByteArray& name) {
    const QByteArray wanted = name.toLower() + ':';
    for (const QByteArray& line : head.split('\n'))
        if (line.toLower().startsWith(wanted)) return line.mid(wanted.size()).trimmed();
    return {};
}

qsizetype ContentLength(const QByteArray& head) {
    const QByteArray value = HeaderValue(head, "content-length");
    bool ok = false;
    const qsizetype n = value.toLongLong(&ok);
    return ok ? n : -1;
}

QByteArray ReadResponse(Socket& socket, int timeoutMs) {
    QByteArray reply;
    if (!socket.ReadUntil(reply, "\r\n\r\n", timeoutMs)) return reply;
    const qsizetype end = HeadEnd(reply);
    // A missing Content-Length counts as 0, so only the head is awaited.
    socket.ReadExactly(reply, end + std::max<qsizetype>(ContentLength(reply.left(end)), 0),
                       timeoutMs);
    return reply;
}

} // namespace fixture
