#include "support/FaultyProxy.h"

namespace fixture {

namespace {

constexpr int kHeadWaitMs = 30000;

} // namespace

const QByteArray FaultyProxy::PartialReply = "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n"
                                             "Content-Type: text/plain\r\n\r\n" +
                                             QByteArray(300, 'p');
const QByteArray FaultyProxy::HeadStart = "HTTP/1.1 200 OK\r\n";

FaultyProxy::FaultyProxy(ProxyFault fault)
    : FFault(fault), FListener([this](Socket& client) { Serve(client); }) {}

void FaultyProxy::Serve(Socket& client) {
    ++FOpen;
    QByteArray head;
    if (FFault == ProxyFault::Silent) {
        // Holds the connection until the client hangs up or the fixture stops.
        while (WaitForHangUp(client, 60000)) {
        }
    } else if (client.ReadUntil(head, "\r\n\r\n", kHeadWaitMs)) {
        if (FFault == ProxyFault::ClosesMidReply)
            client.Send(PartialReply);
        else
            SendEndlessHead(client);
    }
    --FOpen;
}

// Ends only when a send fails: the client hung up, or the fixture shut the socket down.
void FaultyProxy::SendEndlessHead(Socket& client) {
    const QByteArray line = "X-Padding: " + QByteArray(1000, 'a') + "\r\n";
    if (!client.Send(HeadStart)) return;
    while (client.Send(line)) {
    }
}

} // namespace fixture
