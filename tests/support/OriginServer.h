#pragma once

#include "support/LoopbackSocket.h"

#include <QByteArrayList>
#include <functional>
#include <mutex>

namespace fixture {

// An HTTP/1.1 origin on 127.0.0.1 with keep-alive. "/bytes/N" answers N bytes; any other
// path answers "origin <request line>" unless a reply function is set. Every request
// received (head and body) is recorded.
class OriginServer {
public:
    using ReplyFunction = std::function<QByteArray(const QByteArray& head, const QByteArray& body)>;

    OriginServer();
    // Handler threads use the members below the listener: end them first.
    ~OriginServer() { Stop(); }
    int Start(int port = 0, const QByteArray& address = "127.0.0.1") {
        return FListener.Start(port, address);
    }
    void Stop() { FListener.Stop(); }
    int Port() const { return FListener.Port(); }
    int Accepted() const { return FListener.Accepted(); }
    // Set before Start.
    void SetReply(ReplyFunction reply) { FReply = std::move(reply); }

    QByteArrayList Requests() const;

    static QByteArray Response(const QByteArray& body, const QByteArray& status = "200 OK");

private:
    void Serve(Socket& client);
    bool ServeOne(Socket& client, QByteArray& pending);
    bool SendBytes(Socket& client, qsizetype count);

    Listener FListener;
    ReplyFunction FReply;
    mutable std::mutex FLock;
    QByteArrayList FRequests;
};

// Sends back whatever it receives.
class EchoServer {
public:
    EchoServer();
    int Start(int port = 0, const QByteArray& address = "127.0.0.1") {
        return FListener.Start(port, address);
    }
    void Stop() { FListener.Stop(); }
    int Port() const { return FListener.Port(); }
    int Accepted() const { return FListener.Accepted(); }

private:
    Listener FListener;
};

} // namespace fixture
