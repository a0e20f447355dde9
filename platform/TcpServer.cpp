/*
 * Runs the listening side of TcpServer. Start opens a non-blocking IPv4 listener per binding and
 * starts one accept thread, which polls all listeners plus the stop interrupter. Each accepted
 * socket is wrapped in a TcpConnection tied to that interrupter and made into a context by
 * CreateContext. It is then served on its own thread through DoConnect, repeated DoExecute and
 * DoDisconnect. A finishing thread posts its id to FFinished under FThreadsLock, and the accept
 * loop joins those threads each round. Stop fires the interrupter, joins the accept thread, closes
 * the listeners and then joins every connection thread. FConnectionCount is the atomic count that
 * is checked against FMaxConnections.
 */
#include "platform/TcpServer.h"

#include "platform/Interrupter.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <system_error>
#include <unistd.h>

TcpContext::TcpContext(std::unique_ptr<TcpConnection> connection)
    : FConnection(std::move(connection)) {}

TcpContext::~TcpContext() = default;

TcpServer::TcpServer() = default;

TcpServer::~TcpServer() {
    Stop();
}

void TcpServer::AddBinding(const QByteArray& address, int port) {
    if (FActive) throw ESocketError(QStringLiteral("Cannot change bindings while active."));
    FBindings.push_back({address, port});
}

void TcpServer::ClearBindings() {
    if (FActive) throw ESocketError(QStringLiteral("Cannot change bindings while active."));
    FBindings.clear();
}

int TcpServer::BoundPort(int binding) const {
    // An index out of range gives 0, the same as an inactive binding.
    return binding >= 0 && binding < int(FBindings.size()) ? FBindings[binding].BoundPort : 0;
}

void TcpServer::SetActive(bool active) {
    if (active == FActive) return;
    if (active)
        Start();
    else
        Stop();
}

void TcpServer::Start() {
    try {
        for (Binding& b : FBindings)
            OpenListener(b);
    } catch (...) {
        // If any listener fails, the ones already opened are closed before the error goes on, and
        // the server stays inactive.
        CloseListeners();
        throw;
    }
    FStop = std::make_unique<Interrupter>();
    // FActive is set only once every listener is open, so Stop after a failed Start returns at
    // once.
    FActive = true;
    FAcceptThread = std::thread([this] { AcceptLoop(); });
}

void TcpServer::Stop() {
    if (!FActive) return;
    // Firing first wakes the accept loop and every connection waiting in PollOne. The listeners
    // are closed only after the accept thread has joined, so it never polls a closed descriptor.
    FStop->Fire();
    if (FAcceptThread.joinable()) FAcceptThread.join();
    CloseListeners();
    JoinAll();
    // The interrupter goes only after every connection thread has joined, since each connection
    // and context holds a raw pointer to it.
    FStop.reset();
    FActive = false;
}

void TcpServer::OpenListener(Binding& b) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(quint16(b.Port));
    if (b.Port < 0 || b.Port > 65535 ||
        inet_pton(AF_INET, b.Address.constData(), &address.sin_addr) != 1)
        throw ESocketError(
            QStringLiteral("Bad binding %1:%2.").arg(QString::fromLatin1(b.Address)).arg(b.Port));
    // Non-blocking: a client that gives up between poll and accept must not stall the loop.
    const int s = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (s < 0) throw ESocketError(QStringLiteral("Cannot create a socket."));
    const int one = 1;
    // Lets a restarted server bind its port again while old connections on it linger.
    setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    socklen_t length = sizeof address;
    if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(s, SOMAXCONN) != 0 ||
        getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        const int code = errno;
        close(s);
        throw ESocketError(QStringLiteral("Could not bind socket %1:%2: %3")
                               .arg(QString::fromLatin1(b.Address))
                               .arg(b.Port)
                               .arg(QString::fromLocal8Bit(strerror(code))));
    }
    b.Socket = s;
    b.BoundPort = ntohs(address.sin_port);
}

void TcpServer::CloseListeners() {
    for (Binding& b : FBindings) {
        if (b.Socket >= 0) close(b.Socket);
        b.Socket = -1;
        b.BoundPort = 0;
    }
}

void TcpServer::AcceptLoop() {
    std::vector<pollfd> fds;
    for (const Binding& b : FBindings)
        fds.push_back({b.Socket, POLLIN, 0});
    // The stop handle is the last entry, which is why the scan below stops one short of the end.
    fds.push_back({FStop->Handle(), POLLIN, 0});
    while (!FStop->Fired()) {
        // The time-out only lets finished threads be joined while no one connects.
        if (poll(fds.data(), fds.size(), 1000) < 0 && errno != EINTR) break;
        // Runs after every wake-up, including the one-second time-outs.
        ReapFinished();
        if (FStop->Fired()) break;
        for (std::size_t i = 0; i + 1 < fds.size(); ++i)
            if (fds[i].revents & POLLIN) Accept(fds[i].fd);
    }
}

void TcpServer::Accept(int listener) {
    const int s = accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (s < 0) {
        // Out of descriptors: the pending connection stays readable, so pause instead of spinning.
        if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return;
    }
    // The limit is checked after accept, so a connection over it is taken off the backlog and
    // closed at once instead of waiting there.
    if (FConnectionCount.load() >= FMaxConnections) {
        close(s);
        return;
    }
    const int one = 1;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    auto connection = std::make_unique<TcpConnection>(s, FStop.get());
    std::unique_ptr<TcpContext> context;
    try {
        context =
            CreateContext(std::move(connection)); // owns the socket from here, even on failure
    } catch (...) {
        return;
    }
    // The stop signal is set only after CreateContext returns, so StopSignal is still null inside
    // CreateContext.
    context->FStop = FStop.get();
    // The count rises before the thread exists. The catch below takes it back if the thread cannot
    // start.
    ++FConnectionCount;
    TcpContext* owned = context.release();
    std::lock_guard lock(FThreadsLock);
    try {
        // The lock is held while the thread is stored, so a thread that ends at once cannot post
        // its id before it is in FThreads.
        std::thread t([this, owned] { RunConnection(std::unique_ptr<TcpContext>(owned)); });
        const auto id = t.get_id();
        FThreads.emplace(id, std::move(t));
    } catch (const std::system_error&) {
        // Out of threads: drop this connection, keep serving the others.
        delete owned;
        --FConnectionCount;
    }
}

void TcpServer::RunConnection(std::unique_ptr<TcpContext> context) {
    try {
        DoConnect(*context);
        while (DoExecute(*context)) {
        }
    } catch (const EInterrupted&) {
    } catch (const std::exception& error) {
        try {
            DoException(*context, error);
        } catch (...) {
        }
    }
    try {
        DoDisconnect(*context);
    } catch (const std::exception&) {
    }
    // The context, and so its socket, is destroyed before the count drops and the id is posted.
    context.reset();
    --FConnectionCount;
    std::lock_guard lock(FThreadsLock);
    FFinished.push_back(std::this_thread::get_id());
}

void TcpServer::DoDisconnect(TcpContext& context) {
    context.Connection().Disconnect();
}

void TcpServer::DoException(TcpContext& context, const std::exception& error) {
    if (OnException) OnException(context, error);
}

std::unique_ptr<TcpContext> TcpServer::CreateContext(std::unique_ptr<TcpConnection> connection) {
    return std::make_unique<TcpContext>(std::move(connection));
}

void TcpServer::ReapFinished() {
    std::lock_guard lock(FThreadsLock);
    for (const auto id : FFinished) {
        const auto it = FThreads.find(id);
        // An id that is not in FThreads is skipped, because JoinAll may already have taken that
        // thread.
        if (it == FThreads.end()) continue;
        it->second.join();
        FThreads.erase(it);
    }
    FFinished.clear();
}

void TcpServer::JoinAll() {
    // Threads are joined outside the lock, because each ending thread takes FThreadsLock to post
    // its id. FFinished is cleared again afterwards because those posts arrive during the joins.
    std::map<std::thread::id, std::thread> threads;
    {
        std::lock_guard lock(FThreadsLock);
        threads.swap(FThreads);
        FFinished.clear();
    }
    for (auto& [id, t] : threads)
        t.join();
    std::lock_guard lock(FThreadsLock);
    FFinished.clear();
}
