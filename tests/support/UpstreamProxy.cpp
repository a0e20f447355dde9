/*
 * Runs one Serve per client connection and reads heads in a loop. A shared pending buffer carries
 * bytes past a head over to the body and the next request. Each head is recorded, then checked in
 * this order: silent mode, delay, credentials, request-line shape. CONNECT goes to Tunnel and
 * anything else to Forward. Forward reuses one origin socket while the authority repeats. Origin
 * sockets are passed to FListener.Track while open and to Untrack afterwards. Pump copies raw
 * bytes both ways, for tunnels and for replies without a length.
 */
#include "support/UpstreamProxy.h"

#include <arpa/inet.h>
#include <poll.h>

namespace fixture {

namespace {

constexpr int kIdleMs = 30000;
constexpr qsizetype kMaxHead = 64 * 1024;

const QByteArray kBadRequest =
    "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
const QByteArray kBadGateway =
    "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";

// Connects to "host:port" when the host is in 127.0.0.0/8; an invalid socket otherwise.
Socket ConnectLoopback(const QByteArray& authority, int defaultPort) {
    const qsizetype colon = authority.lastIndexOf(':');
    const int port = colon < 0 ? defaultPort : authority.mid(colon + 1).toInt();
    const QByteArray address = LoopbackAddress(colon < 0 ? authority : authority.left(colon));
    return address.isEmpty() || port <= 0 || port > 65535 ? Socket()
                                                          : Socket::Connect(port, address);
}

} // namespace

const QByteArray UpstreamProxy::ChallengeReply =
    "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=\"fixture\"\r\n"
    "Content-Length: 0\r\nConnection: close\r\n\r\n";

UpstreamProxy::UpstreamProxy() : FListener([this](Socket& client) { Serve(client); }) {}

void UpstreamProxy::RequireAuth(const QByteArray& user, const QByteArray& password) {
    // Even an empty user and password encode ":" to a non-empty value, so authentication is still
    // required.
    FCredentials = (user + ':' + password).toBase64();
}

QByteArrayList UpstreamProxy::Heads() const {
    std::lock_guard lock(FLock);
    return FHeads;
}

bool UpstreamProxy::Authorized(const QByteArray& head) const {
    // The match is an exact byte comparison of the header value with "Basic " plus the stored
    // Base64.
    return FCredentials.isEmpty() ||
           HeaderValue(head, "proxy-authorization") == "Basic " + FCredentials;
}

void UpstreamProxy::Serve(Socket& client) {
    QByteArray pending, originAuthority;
    Socket origin;
    for (;;) {
        // A failed read ends the loop only when pending holds no complete head from earlier bytes.
        if (!client.ReadUntil(pending, "\r\n\r\n", kIdleMs) && HeadEnd(pending) < 0) break;
        const qsizetype headEnd = HeadEnd(pending);
        // A head longer than 64 KiB ends the connection unanswered.
        if (headEnd < 0 || headEnd > kMaxHead) break;
        const QByteArray head = pending.left(headEnd);
        // Pending keeps only what follows the head: this request's body and any later requests.
        pending.remove(0, headEnd);
        {
            std::lock_guard lock(FLock);
            FHeads.append(head);
        }
        if (FSilent) {
            // In silent mode the client is drained until it closes and never answered.
            client.ReadToClose(kIdleMs);
            break;
        }
        // A false result from WaitForHangUp ends the connection without an answer.
        if (FDelayMs > 0 && !WaitForHangUp(client, FDelayMs)) break;
        if (!Authorized(head)) {
            client.Send(ChallengeReply);
            break;
        }
        // A request line with fewer than three space-separated parts gets a 400.
        const QByteArrayList requestLine = head.left(head.indexOf("\r\n")).split(' ');
        if (requestLine.size() < 3) {
            client.Send(kBadRequest);
            break;
        }
        if (requestLine[0] == "CONNECT") {
            // Bytes the client already sent after the CONNECT head, such as an early TLS hello,
            // are passed on to the origin first.
            Tunnel(client, requestLine[1], pending);
            break;
        }
        if (!Forward(client, head, pending, origin, originAuthority)) break;
    }
    if (origin.Valid()) FListener.Untrack(origin.Fd());
}

void UpstreamProxy::Tunnel(Socket& client, const QByteArray& target, const QByteArray& early) {
    // A CONNECT target without a port defaults to 443.
    Socket origin = ConnectLoopback(target, 443);
    if (!origin.Valid()) {
        client.Send(kBadGateway);
        return;
    }
    FListener.Track(origin.Fd());
    const bool refused =
        FConnectReply.startsWith("HTTP/1.1 4") || FConnectReply.startsWith("HTTP/1.1 5");
    if (client.Send(FConnectReply) && !refused && origin.Send(early)) Pump(client, origin);
    FListener.Untrack(origin.Fd());
}

// Sends one absolute-form request on in origin form and its whole response back.
bool UpstreamProxy::Forward(Socket& client, const QByteArray& head, QByteArray& pending,
                            Socket& origin, QByteArray& originAuthority) {
    const qsizetype lineEnd = head.indexOf("\r\n");
    const QByteArrayList line = head.left(lineEnd).split(' ');
    // The "&& false" form tries to send the 400 and still returns false, so the connection closes.
    // Origin-form or https targets are rejected this way.
    if (!line[1].startsWith("http://")) return client.Send(kBadRequest) && false;
    // An empty FFixedMethod makes the fixed reply apply to every method.
    if (!FFixedReply.isEmpty() && (FFixedMethod.isEmpty() || FFixedMethod == line[0]))
        return Fixed(client, head, pending);
    const qsizetype pathAt = line[1].indexOf('/', 7);
    const QByteArray authority = line[1].mid(7, pathAt < 0 ? -1 : pathAt - 7);
    const QByteArray path = pathAt < 0 ? QByteArray("/") : line[1].mid(pathAt);
    // A new authority drops the kept origin and connects afresh. The same authority reuses the
    // open socket.
    if (!origin.Valid() || authority != originAuthority) {
        if (origin.Valid()) FListener.Untrack(origin.Fd());
        origin = ConnectLoopback(authority, 80);
        if (!origin.Valid()) return client.Send(kBadGateway) && false;
        FListener.Track(origin.Fd());
        originAuthority = authority;
    }
    const qsizetype length = std::max<qsizetype>(ContentLength(head), 0);
    // Blocks until pending, which now starts at the body, holds all of it.
    if (!client.ReadExactly(pending, length, kIdleMs)) return false;
    // head.mid(lineEnd) keeps the CRLF and every header unchanged, Proxy-Authorization included.
    QByteArray outHead = line[0] + ' ' + path + ' ' + line[2] + head.mid(lineEnd);
    QByteArray outBody = pending.left(length);
    pending.remove(0, length);
    // The filter sees the rewritten head and may change both parts before they are sent.
    if (FFilter) FFilter(outHead, outBody, PeerAddress(client.Fd()));
    const QByteArray out = outHead + outBody;
    if (!origin.Send(out)) return false;

    QByteArray reply;
    // On a read failure, whatever partial reply arrived is still passed on before closing.
    if (!origin.ReadUntil(reply, "\r\n\r\n", kIdleMs)) return client.Send(reply) && false;
    const qsizetype replyLength = ContentLength(reply.left(HeadEnd(reply)));
    // The connection is not reused afterwards, since only the origin's close ends the body.
    if (replyLength < 0) { // no length: the body runs to the close
        client.Send(reply);
        Pump(origin, client);
        return false;
    }
    // For example, a 100-byte head with Content-Length 500 and 350 bytes read gives left = 100 +
    // 500 - 350 = 250.
    qsizetype left = HeadEnd(reply) + replyLength - reply.size();
    if (!client.Send(reply)) return false;
    while (left > 0) {
        bool closed = false;
        const QByteArray more = origin.ReadSome(kIdleMs, &closed);
        // Chunks are forwarded whole, even past left, and the loop stops once left reaches 0 or
        // below.
        if (more.isEmpty() || !client.Send(more)) return false;
        left -= more.size();
    }
    // Keep-alive is decided by the client's headers alone. The origin's Connection header is not
    // consulted.
    return HeaderValue(head, "connection").toLower() != "close" &&
           HeaderValue(head, "proxy-connection").toLower() != "close";
}

// Reads the request's body and answers with the fixed reply.
bool UpstreamProxy::Fixed(Socket& client, const QByteArray& head, QByteArray& pending) {
    const qsizetype length = std::max<qsizetype>(ContentLength(head), 0);
    if (!client.ReadExactly(pending, length, kIdleMs)) return false;
    pending.remove(0, length);
    // Only Connection is checked here, not Proxy-Connection.
    return client.Send(FFixedReply) && HeaderValue(head, "connection").toLower() != "close";
}

// Raw bytes both ways until either side closes.
void UpstreamProxy::Pump(Socket& a, Socket& b) {
    pollfd fds[2] = {{a.Fd(), POLLIN, 0}, {b.Fd(), POLLIN, 0}};
    for (;;) {
        // A timeout or poll error ends the pump.
        if (poll(fds, 2, kIdleMs) <= 0) return;
        for (int i = 0; i < 2; ++i) {
            // Hang-up or error events are set in revents too. The read then returns empty and the
            // pump stops.
            if (!fds[i].revents) continue;
            Socket& from = i == 0 ? a : b;
            Socket& to = i == 0 ? b : a;
            // A zero wait is enough, because poll already reported readiness. An empty read means
            // the side closed or failed.
            const QByteArray data = from.ReadSome(0);
            if (data.isEmpty() || !to.Send(data)) return;
        }
    }
}

} // namespace fixture
