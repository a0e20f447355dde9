#pragma once

#include <QByteArray>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

// Plain blocking sockets on 127.0.0.1 for the test fixtures and the tests' own clients.
// Deliberately independent of the program's socket layer, so they can judge it.
namespace fixture {

class Socket {
public:
    Socket() = default;
    explicit Socket(int fd) : FFd(fd) {}
    ~Socket();
    Socket(Socket&& other) noexcept : FFd(other.FFd) { other.FFd = -1; }
    Socket& operator=(Socket&& other) noexcept;
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    // Connects to address:port (127.0.0.0/8 only); an invalid socket when refused.
    static Socket Connect(int port, const QByteArray& address = "127.0.0.1");

    int Fd() const { return FFd; }
    bool Valid() const { return FFd >= 0; }
    void Close();
    bool Send(const QByteArray& data);
    // One read of what is there, waiting up to timeoutMs; empty on time-out or end of stream.
    QByteArray ReadSome(int timeoutMs, bool* closed = nullptr);
    // Reads until `marker` has arrived (true) or time-out / close (false); all read bytes go
    // to `data`.
    bool ReadUntil(QByteArray& data, const QByteArray& marker, int timeoutMs);
    // Reads until the peer closes or timeoutMs passes; `closed` tells which.
    QByteArray ReadToClose(int timeoutMs, bool* closed = nullptr);
    // Reads exactly `count` bytes into `data` unless time-out or close comes first.
    bool ReadExactly(QByteArray& data, qsizetype count, int timeoutMs);

private:
    int FFd = -1;
};

// Accepts connections on 127.0.0.1 and runs the handler on a thread per connection.
// Stop shuts down every tracked socket, so handlers blocked in reads return at once.
class Listener {
public:
    using Handler = std::function<void(Socket& client)>;

    explicit Listener(Handler handler) : FHandler(std::move(handler)) {}
    ~Listener() { Stop(); }

    // Returns the port, or 0 when it cannot listen there; the address must be 127.0.0.0/8.
    int Start(int port = 0, const QByteArray& address = "127.0.0.1");
    void Stop();
    int Port() const { return FPort; }
    int Accepted() const;

    // Sockets the handlers opened themselves (to an origin, say), shut down on Stop.
    void Track(int fd);
    void Untrack(int fd);

private:
    void AcceptLoop();

    Handler FHandler;
    int FListen = -1;
    int FPort = 0;
    bool FStopping = false;
    int FAccepted = 0;
    std::thread FAcceptThread;
    mutable std::mutex FLock;
    std::condition_variable FDone;
    int FRunning = 0; // handler threads (detached: a busy fixture must not pile up stacks)
    std::vector<int> FLive;
};

// An IPv4 address text inside 127.0.0.0/8 (after mapping "localhost"), or empty.
QByteArray LoopbackAddress(const QByteArray& host);

// The IPv4 address of the socket's peer, or empty.
QByteArray PeerAddress(int fd);
// Waits up to ms for the socket to be shut down or hung up (without reading from it): a
// pause that ends early when the fixture stops. False when it was hung up.
bool WaitForHangUp(Socket& socket, int ms);

// HTTP head helpers shared by the fixtures.
qsizetype HeadEnd(const QByteArray& data); // index after the blank line, or -1
QByteArray HeaderValue(const QByteArray& head, const QByteArray& name); // case-insensitive
qsizetype ContentLength(const QByteArray& head);                        // -1 when absent
// Reads one whole response (its head and a Content-Length body); on time-out or close, what
// came until then.
QByteArray ReadResponse(Socket& socket, int timeoutMs);

} // namespace fixture
