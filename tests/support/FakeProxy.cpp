/*
 * Builds a test proxy of a chosen FakeKind on top of UpstreamProxy: the constructor maps each kind
 * to one UpstreamProxy setting (a request filter, a fixed reply, a delay, a CONNECT reply or
 * silence), and Start launches it. Dead is the one kind that never starts UpstreamProxy; Start
 * instead reserves a port with a socket that is bound but not listening, which the destructor
 * closes.
 */
#include "support/FakeProxy.h"

#include "support/OriginServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace fixture {

namespace {

// Inserts a header line right after the request line.
void AddHeader(QByteArray& head, const QByteArray& line) {
    // Inserts after the first CRLF, so in "GET / HTTP/1.1\r\nHost: a\r\n\r\n" the new line lands
    // before "Host: a".
    head.insert(head.indexOf("\r\n") + 2, line + "\r\n");
}

// Port 0 lets the kernel pick a free port, which getsockname writes back into port; the socket
// stays open so the port stays reserved. Gives -1 with port untouched when bind or getsockname
// fails.
int BoundButNotListening(int& port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length) != 0) {
        close(fd);
        return -1;
    }
    port = ntohs(a.sin_port);
    return fd;
}

} // namespace

const QByteArray FakeProxy::OwnPage = "<html>proxy notice page</html>";

FakeProxy::FakeProxy(FakeKind kind, int delayMs) : FKind(kind) {
    switch (kind) {
    case FakeKind::Anonymous:
        FProxy.SetRequestFilter([](QByteArray& head, QByteArray&, const QByteArray&) {
            AddHeader(head, "Via: 1.1 fake");
        });
        break;
    case FakeKind::Transparent:
        FProxy.SetRequestFilter([](QByteArray& head, QByteArray&, const QByteArray& client) {
            AddHeader(head, "X-Forwarded-For: " + client);
        });
        break;
    case FakeKind::KeywordMissing:
        FProxy.SetFixedReply(OriginServer::Response(OwnPage));
        break;
    case FakeKind::PostPage:
        FProxy.SetFixedReply(OriginServer::Response(OwnPage), "POST");
        break;
    case FakeKind::PostFails:
        FProxy.SetFixedReply(OriginServer::Response("", "500 Internal Server Error"), "POST");
        break;
    case FakeKind::Slow:
        FProxy.SetDelay(delayMs);
        break;
    case FakeKind::NoConnect:
        FProxy.SetConnectReply("HTTP/1.1 405 Method Not Allowed\r\nContent-Length: 0\r\n\r\n");
        break;
    case FakeKind::NoPost:
        FProxy.SetRequestFilter([](QByteArray& head, QByteArray& body, const QByteArray&) {
            // Matches only the exact header text for the body's size, e.g. "Content-Length: 12"
            // for a 12-byte body.
            head.replace("Content-Length: " + QByteArray::number(body.size()), "Content-Length: 0");
            body.clear();
        });
        break;
    case FakeKind::Silent:
        FProxy.SetSilent(true);
        break;
    case FakeKind::Elite:
    case FakeKind::Dead:
        break;
    }
}

FakeProxy::~FakeProxy() {
    if (FDeadSocket >= 0) close(FDeadSocket);
}

int FakeProxy::Start() {
    if (FKind == FakeKind::Dead) {
        FDeadSocket = BoundButNotListening(FPort);
        return FPort;
    }
    FPort = FProxy.Start();
    return FPort;
}

} // namespace fixture
