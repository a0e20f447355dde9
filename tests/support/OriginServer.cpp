/*
 * Serves HTTP requests for tests: the Listener runs Serve per connection, which repeats ServeOne
 * until it returns false, and pending carries bytes read past one request into the next. Each
 * request is stored as head plus body under FLock for Requests, then answered by FReply when set,
 * otherwise with /bytes/N data or an echo of the request line.
 */
#include "support/OriginServer.h"

namespace fixture {

namespace {

constexpr int kIdleMs = 30000;
constexpr qsizetype kMaxHead = 64 * 1024;

} // namespace

OriginServer::OriginServer() : FListener([this](Socket& client) { Serve(client); }) {}

QByteArrayList OriginServer::Requests() const {
    std::lock_guard lock(FLock);
    return FRequests;
}

QByteArray OriginServer::Response(const QByteArray& body, const QByteArray& status) {
    return "HTTP/1.1 " + status + "\r\nContent-Length: " + QByteArray::number(body.size()) +
           "\r\nContent-Type: text/plain\r\n\r\n" + body;
}

void OriginServer::Serve(Socket& client) {
    QByteArray pending;
    while (ServeOne(client, pending)) {
    }
}

bool OriginServer::ServeOne(Socket& client, QByteArray& pending) {
    if (!client.ReadUntil(pending, "\r\n\r\n", kIdleMs) && HeadEnd(pending) < 0) return false;
    const qsizetype headEnd = HeadEnd(pending);
    // A head over 64 KiB is refused, though only once it has fully arrived.
    if (headEnd < 0 || headEnd > kMaxHead) return false;
    const QByteArray head = pending.left(headEnd);
    const qsizetype length = std::max<qsizetype>(ContentLength(head), 0);
    // The target is a total for pending; bytes of a pipelined next request may come too and stay
    // there.
    if (!client.ReadExactly(pending, headEnd + length, kIdleMs)) return false;
    const QByteArray body = pending.mid(headEnd, length);
    pending.remove(0, headEnd + length);
    {
        std::lock_guard lock(FLock);
        FRequests.append(head + body);
    }
    const QByteArray requestLine = head.left(head.indexOf("\r\n"));
    const QByteArrayList parts = requestLine.split(' ');
    const QByteArray path = parts.size() > 1 ? parts[1] : QByteArray();
    bool sent;
    if (!FReply && path.startsWith("/bytes/"))
        sent = SendBytes(client, path.mid(7).toLongLong());
    else
        sent = client.Send(FReply ? FReply(head, body) : Response("origin " + requestLine));
    // Stays open for another request unless the client sent Connection: close, in any letter case.
    return sent && HeaderValue(head, "connection").toLower() != "close";
}

bool OriginServer::SendBytes(Socket& client, qsizetype count) {
    static const QByteArray block(1024 * 1024, 'x');
    if (!client.Send("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(count) +
                     "\r\n\r\n"))
        return false;
    while (count > 0) {
        // Sends slices of one 1 MiB block without copying: 2.5 MiB goes out as 1, 1 and 0.5 MiB.
        const qsizetype n = std::min(count, block.size());
        if (!client.Send(QByteArray::fromRawData(block.constData(), n))) return false;
        count -= n;
    }
    return true;
}

EchoServer::EchoServer()
    : FListener([](Socket& client) {
          for (;;) {
              bool closed = false;
              const QByteArray data = client.ReadSome(30000, &closed);
              if (data.isEmpty() || !client.Send(data)) return;
          }
      }) {}

} // namespace fixture
