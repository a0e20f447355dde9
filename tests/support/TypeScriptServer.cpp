/*
 * Answers one request per connection. Serve reads the head and a body sized by Content-Length,
 * limited to 256 KiB in total, and records the head. It then sends either the fixed reply or the
 * service's answer. For the service, the request is parsed into a TTypeRequest, passed to
 * TService::Handle, and the result is wrapped by OriginServer::Response. The service's botnet
 * check reads FBotnet through the lambda set in the constructor.
 */
#include "support/TypeScriptServer.h"

#include "support/OriginServer.h"

namespace fixture {

namespace {

constexpr int kIdleMs = 30000;
constexpr qsizetype kMaxRequest = 256 * 1024;

TTypeRequest ParseRequest(const QByteArray& head, const QByteArray& body, const QByteArray& peer) {
    TTypeRequest request;
    // Trimming and splitting on '\n', then trimming each line, strips the '\r' of each CRLF. An
    // empty head gives empty method and target.
    const QByteArrayList lines = head.trimmed().split('\n');
    const QByteArrayList requestLine = lines.value(0).trimmed().split(' ');
    request.Method = requestLine.value(0);
    request.Target = requestLine.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        // Lines without a name before the colon are skipped. Values are trimmed, names kept as
        // sent.
        if (colon > 0)
            request.Headers.append({lines[i].left(colon), lines[i].mid(colon + 1).trimmed()});
    }
    request.Body = body;
    request.Peer = peer;
    return request;
}

} // namespace

TypeScriptServer::TypeScriptServer() : FListener([this](Socket& client) { Serve(client); }) {
    FService.SetBotnetList([this](const QByteArray& proxy) { return FBotnet.contains(proxy); });
}

QString TypeScriptServer::Url() const {
    return QStringLiteral("http://127.0.0.1:%1/type.php").arg(Port());
}

QByteArrayList TypeScriptServer::Heads() const {
    std::lock_guard lock(FLock);
    return FHeads;
}

void TypeScriptServer::Serve(Socket& client) {
    QByteArray data;
    if (!client.ReadUntil(data, "\r\n\r\n", kIdleMs)) return;
    const qsizetype headEnd = HeadEnd(data);
    const QByteArray head = data.left(headEnd);
    // A missing or negative Content-Length counts as no body.
    const qsizetype length = std::max<qsizetype>(ContentLength(head), 0);
    // For example, a 200-byte head with a 300000-byte body exceeds 262144, and the connection is
    // closed without an answer.
    if (headEnd + length > kMaxRequest || !client.ReadExactly(data, headEnd + length, kIdleMs))
        return;
    {
        std::lock_guard lock(FLock);
        FHeads.append(head);
    }
    if (!FFixedReply.isEmpty()) {
        client.Send(FFixedReply);
        return;
    }
    const TServiceReply reply =
        FService.Handle(ParseRequest(head, data.mid(headEnd, length), PeerAddress(client.Fd())));
    const QByteArray status =
        QByteArray::number(reply.Status) + (reply.Status == 200 ? " OK" : " Error");
    client.Send(OriginServer::Response(reply.Body, status));
}

} // namespace fixture
