#pragma once

#include "support/LoopbackSocket.h"

#include <QByteArrayList>
#include <functional>
#include <mutex>

namespace fixture {

// An HTTP proxy on 127.0.0.1 standing in for a gateway or a user's local proxy. It forwards
// absolute-form requests (keeping one origin connection per client while the origin stays
// the same) and opens CONNECT tunnels; it only ever connects to 127.0.0.0/8. Every head it
// receives is recorded.
class UpstreamProxy {
public:
    UpstreamProxy();
    // Handler threads use the members below the listener: end them first.
    ~UpstreamProxy() { Stop(); }
    int Start(int port = 0, const QByteArray& address = "127.0.0.1") {
        return FListener.Start(port, address);
    }
    void Stop() { FListener.Stop(); }
    int Port() const { return FListener.Port(); }
    int Accepted() const { return FListener.Accepted(); }

    // Set before Start. With credentials, requests without the matching Basic
    // Proxy-Authorization get a 407 challenge and the connection is closed.
    void RequireAuth(const QByteArray& user, const QByteArray& password);
    // Replaces the reply to CONNECT (the tunnel is still opened unless it is a 4xx/5xx).
    void SetConnectReply(const QByteArray& reply) { FConnectReply = reply; }
    // Reads requests but never answers.
    void SetSilent(bool silent) { FSilent = silent; }
    // Changes each forwarded request (head and body) on its way to the origin; `client` is
    // the address the request came from.
    using RequestFilter =
        std::function<void(QByteArray& head, QByteArray& body, const QByteArray& client)>;
    void SetRequestFilter(RequestFilter filter) { FFilter = std::move(filter); }
    // Answers every forwarded request (or only those of `method`) with this reply instead of
    // asking the origin.
    void SetFixedReply(const QByteArray& reply, const QByteArray& method = {}) {
        FFixedReply = reply;
        FFixedMethod = method;
    }
    // Waits this long before handling each request.
    void SetDelay(int ms) { FDelayMs = ms; }

    QByteArrayList Heads() const;

    static const QByteArray ChallengeReply;

private:
    void Serve(Socket& client);
    bool Authorized(const QByteArray& head) const;
    void Tunnel(Socket& client, const QByteArray& target, const QByteArray& early);
    bool Forward(Socket& client, const QByteArray& head, QByteArray& pending, Socket& origin,
                 QByteArray& originAuthority);
    bool Fixed(Socket& client, const QByteArray& head, QByteArray& pending);
    void Pump(Socket& a, Socket& b);

    Listener FListener;
    QByteArray FCredentials; // Base64 of user:pass
    QByteArray FConnectReply = "HTTP/1.1 200 Connection established\r\n\r\n";
    bool FSilent = false;
    RequestFilter FFilter;
    QByteArray FFixedReply;
    QByteArray FFixedMethod;
    int FDelayMs = 0;
    mutable std::mutex FLock;
    QByteArrayList FHeads;
};

} // namespace fixture
