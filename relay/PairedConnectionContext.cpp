/*
 * Relays one browser connection to an outside server. The route is direct, through a local proxy,
 * through a gateway proxy, or through the local proxy tunnelling to the gateway. Connected sets up
 * the sockets. Each Step waits up to a second on the read set and reads what both sides have. It
 * passes browser bytes through RelayFromBrowser and outside bytes through RelayFromOutbound, and
 * reports the pair finished once either side is gone or the idle time-out passes. RelayFromBrowser
 * parses the start of a request, picks a route with ChooseRoute, and reconnects the outbound
 * socket when the destination changes, building a CONNECT tunnel through a proxy in front. Once a
 * CONNECT has been relayed, fDirectTunnel makes every later byte pass untouched.
 */
#include "relay/PairedConnectionContext.h"

#include "relay/ProxyServer.h"

#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kStepWaitMs = 1000;
constexpr int kTunnelPollMs = 100;
constexpr QByteArrayView kBlankLine("\r\n\r\n");
constexpr QByteArrayView kEstablished("HTTP/1.1 200 Connection established\r\n\r\n");

int MsLeft(Clock::time_point start, int budgetMs) {
    const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    return budgetMs - int(spent.count());
}

} // namespace

TPairedConnectionContext::TPairedConnectionContext(std::unique_ptr<TcpConnection> connection)
    : TcpContext(std::move(connection)), fOutbound(std::make_unique<TcpClient>()),
      fReadList(std::make_unique<SocketSet>()), fConnectionReadList(std::make_unique<SocketSet>()),
      fDataAvailableList(std::make_unique<SocketSet>()) {}

TPairedConnectionContext::~TPairedConnectionContext() = default;

void TPairedConnectionContext::Connected() {
    // The outbound socket gets the server's stop signal, so a connect or write waiting on it ends
    // when the server stops.
    fOutbound->SetInterrupter(StopSignal());
    // Both sides use the idle time-out as their write stall limit, so a peer that stops reading
    // fails the write instead of holding the thread.
    fOutbound->SetStallTimeout(fIdleTimeOut);
    Browser().SetStallTimeout(fIdleTimeOut);
    fLastActivity = Clock::now();
    fReadList->Clear();
    // Only the browser is watched at first. Reconnect adds the outbound handle.
    fReadList->Add(Browser().Handle());
}

bool TPairedConnectionContext::Step() {
    const bool moved = WaitAndRead();
    if (Browser().Connected() && !Browser().InputBufferEmpty()) RelayFromBrowser();
    if (fOutbound->Connected() && !fOutbound->InputBufferEmpty()) RelayFromOutbound();
    // Counted once the data has been passed on: a slow but steady write is not idleness.
    if (moved) fLastActivity = Clock::now();
    // With fIdleTimeOut at 60000 and nothing moving, the pair ends on the first step that finishes
    // 60000 ms after the last transfer.
    return fOutbound->Connected() && Browser().Connected() && !IdleTooLong();
}

bool TPairedConnectionContext::WaitAndRead() {
    // A time-out reads nothing and counts as an idle step.
    if (!fReadList->Wait(kStepWaitMs, *fDataAvailableList, StopSignal())) return false;
    if (Browser().Connected() && fDataAvailableList->Contains(Browser().Handle()))
        Browser().ReadAvailable();
    if (fOutbound->Connected() && fDataAvailableList->Contains(fOutbound->Handle()))
        fOutbound->ReadAvailable();
    // Only bytes in a buffer count as movement. A wake-up that read nothing, such as a peer
    // closing, does not reset the idle clock.
    return !Browser().InputBufferEmpty() || !fOutbound->InputBufferEmpty();
}

bool TPairedConnectionContext::IdleTooLong() const {
    return fIdleTimeOut > 0 && MsLeft(fLastActivity, fIdleTimeOut) <= 0;
}

void TPairedConnectionContext::RelayFromBrowser() {
    Browser().TakeInput(fNetData);
    TRequestHead head;
    bool parsed = false;
    bool direct = false;
    if (!fDirectTunnel) {
        // Only the start of a request is parsed and routed; the rest of one (a body, or its
        // later reads) follows on the connection it belongs to, whatever it contains.
        if (!fOutbound->Connected() || StartsWithRequestLine(fNetData)) CollectHead();
        // A head that does not parse chooses no route, and the outbound side stays on the previous
        // destination.
        parsed = ParseRequestHead(fNetData, head);
        // ChooseRoute may rewrite fNetData. It strips the absolute URL on the direct route and
        // adds proxy credentials on a proxy route.
        if (parsed) direct = ChooseRoute(head);
        Emit("TRYING TO ESTABLISH OUTGOING CONNECTION");
        OutboundConnect();
    }
    if (fOutbound->Connected()) {
        if (parsed && head.Method == "connect") {
            // Only the direct route answers CONNECT itself; a proxy on the way answers it.
            if (direct)
                AnswerDirectConnect();
            else
                fOutbound->Write(fNetData);
            // From here on, every browser read is written to the outbound side as it is, without
            // parsing or routing.
            fDirectTunnel = true;
        } else {
            fOutbound->Write(fNetData);
        }
    }
    EmitData("USER > OUTSIDE ", fNetData);
}

// A client may send its first tunnel bytes (a TLS hello) right behind the CONNECT head.
void TPairedConnectionContext::AnswerDirectConnect() {
    Browser().Write(kEstablished.data(), kEstablished.size());
    // The blank line ends the CONNECT head. A 60-byte head with a 200-byte TLS hello in the same
    // read gives early 60, and the 200 bytes are forwarded.
    const qsizetype early = fNetData.indexOf(kBlankLine) + kBlankLine.size();
    if (early < fNetData.size())
        fOutbound->Write(fNetData.constData() + early, fNetData.size() - early);
}

void TPairedConnectionContext::RelayFromOutbound() {
    fOutbound->TakeInput(fNetData);
    // If the browser has gone, the outside data is dropped.
    if (Browser().Connected()) Browser().Write(fNetData);
    EmitData("OUTSIDE > USER", fNetData);
}

// A head may arrive in pieces; before anything is connected, wait for the rest of it
// (bounded in size and time) rather than give up on the first piece.
void TPairedConnectionContext::CollectHead() {
    const auto start = Clock::now();
    QByteArray more;
    SocketSet browserOnly, ready;
    browserOnly.Add(Browser().Handle());
    // The loop stops at the blank line, past MaxRequestHead bytes, when the browser closes, or
    // once kStepWaitMs in total has passed.
    while (fNetData.indexOf(kBlankLine) < 0 && fNetData.size() <= MaxRequestHead &&
           Browser().Connected()) {
        const int left = MsLeft(start, kStepWaitMs);
        if (left <= 0 || !browserOnly.Wait(left, ready, StopSignal())) break;
        Browser().ReadAvailable();
        Browser().TakeInput(more);
        fNetData += more;
    }
}

bool TPairedConnectionContext::ChooseRoute(const TRequestHead& head) {
    const TProxyServer& s = *fServer;
    // An empty local proxy host means there is no local proxy.
    const bool local = !s.fLocalProxyHost.isEmpty();
    const bool gateway = IsGatewayHost(head.Host, s.fGatewayHosts);
    if (local && gateway) {
        EmitRoute("REQUEST WILL BE TUNNELED VIA LOCAL&GATEWAY PROXY SERVER (", head.Host);
        // The outbound socket connects to the local proxy and asks it by CONNECT for the gateway.
        // The gateway's credentials go into the relayed request itself.
        fProxyHost = s.fLocalProxyHost;
        fProxyPort = s.fLocalProxyPort;
        fProxyUserPass = s.fLocalProxyUserPass;
        SetDestination(s.fGatewayProxyHost, s.fGatewayProxyPort);
        AddCredentials(s.fGatewayProxyUserPass);
    } else if (local) {
        EmitRoute("REQUEST WILL BE TUNNELED VIA LOCAL PROXY SERVER (", head.Host);
        // Clearing fProxyHost makes Reconnect go straight to the local proxy, without a tunnel.
        fProxyHost.clear();
        SetDestination(s.fLocalProxyHost, s.fLocalProxyPort);
        AddCredentials(s.fLocalProxyUserPass);
    } else if (gateway) {
        EmitRoute("REQUEST WILL BE TUNNELED VIA GATEWAY PROXY SERVER (", head.Host);
        SetDestination(s.fGatewayProxyHost, s.fGatewayProxyPort);
        AddCredentials(s.fGatewayProxyUserPass);
    } else {
        EmitRoute("REQUEST WILL BE SEND DIRECTLY (", head.Host);
        SetDestination(head.Host, head.Port);
        // A server reached directly gets the path form of the request line, not the absolute URL
        // that a proxy takes.
        StripAbsoluteUrl(fNetData);
        // True only on the direct route, where this relay must answer CONNECT itself.
        return true;
    }
    return false;
}

void TPairedConnectionContext::SetDestination(const QByteArray& host, int port) {
    fDestinationHost = host;
    fDestinationPort = port;
}

void TPairedConnectionContext::AddCredentials(const QByteArray& base64) {
    if (!base64.isEmpty()) AddProxyCredentials(fNetData, base64);
}

void TPairedConnectionContext::OutboundConnect() {
    try {
        // The outbound socket is kept while host and port stay the same, so later requests to one
        // destination share it.
        if (fCurrentDestinationHost != fDestinationHost ||
            fCurrentDestinationPort != fDestinationPort)
            Reconnect();
        PassWaitingData();
    } catch (const EInterrupted&) {
        // A stop goes on without being reported.
        throw;
    } catch (const std::exception& error) {
        // Other errors are reported and the browser is closed before the error goes on.
        fServer->DoException(*this, error);
        Browser().Disconnect();
        throw;
    }
}

void TPairedConnectionContext::Reconnect() {
    if (fOutbound->Handle() >= 0) {
        // The old handle leaves the read set before Disconnect, since Handle is -1 afterwards.
        fReadList->Remove(fOutbound->Handle());
        fOutbound->Disconnect();
    }
    // A non-empty fProxyHost means connecting to that proxy and asking it for the destination.
    const bool tunnel = !fProxyHost.isEmpty();
    fOutbound->SetHost(tunnel ? fProxyHost : fDestinationHost);
    fOutbound->SetPort(tunnel ? fProxyPort : fDestinationPort);
    fOutbound->SetConnectTimeout(fConnectTimeOut);
    const auto start = Clock::now();
    fOutbound->Connect();
    if (fOutbound->Connected() && tunnel) BuildTunnel(start);
    fReadList->Add(fOutbound->Handle());
    // The current destination is recorded only after the connect and tunnel succeed, so after a
    // failure the next request tries again.
    fCurrentDestinationHost = fDestinationHost;
    fCurrentDestinationPort = fDestinationPort;
}

// The handshake shares the connect's time budget, counted from the start of the connect.
void TPairedConnectionContext::BuildTunnel(Clock::time_point start) {
    Emit("TRYING TO CREATE TUNNEL CONNECTION");
    // With destination port 8080, the line reads CONNECT host:8080 HTTP/1.1.
    QByteArray request = "CONNECT " + fDestinationHost + ':' +
                         QByteArray::number(fDestinationPort) + " HTTP/1.1\r\n";
    if (!fProxyUserPass.isEmpty())
        request += "Proxy-Authorization: Basic " + fProxyUserPass + "\r\n";
    request += "\r\n";
    fOutbound->Write(request);
    fConnectionReadList->Clear();
    fConnectionReadList->Add(fOutbound->Handle());
    QByteArray reply, chunk;
    // A proxy that closes or babbles without a blank line ends the wait early.
    for (int left = MsLeft(start, fConnectTimeOut);
         left > 0 && fOutbound->Connected() && reply.size() <= MaxRequestHead;
         left = MsLeft(start, fConnectTimeOut)) {
        // Polling in 100 ms slices rechecks the shared budget and the connection state often.
        if (fConnectionReadList->Wait(kTunnelPollMs, *fDataAvailableList, StopSignal()))
            fOutbound->ReadAvailable();
        if (!fOutbound->InputBufferEmpty()) {
            fOutbound->TakeInput(chunk);
            // The reply is lower-cased so that the status check below matches any letter case.
            reply += AsciiLower(chunk);
        }
        if (reply.contains(kBlankLine)) break;
    }
    // Any reply without that status fails, including no reply in time. The lower-cased reply that
    // did arrive, such as a 407, is passed to the browser.
    if (!reply.contains("200 connection established")) {
        if (!reply.isEmpty()) Browser().Write(reply);
        throw ETunnelError(QStringLiteral(
            "Cannot create tunnel conection. Wong user name or password for local proxy server!"));
    }
    Emit("REPLY FROM LOCAL PROXY FOR TUNNEL CONNECTION");
}

void TPairedConnectionContext::PassWaitingData() {
    QByteArray transfer;
    // Bytes that arrived on either side while connecting are passed on here.
    if (Browser().Connected() && !Browser().InputBufferEmpty()) {
        Browser().TakeInput(transfer);
        fOutbound->Write(transfer);
    }
    if (fOutbound->Connected() && !fOutbound->InputBufferEmpty()) {
        fOutbound->TakeInput(transfer);
        Browser().Write(transfer);
    }
}

void TPairedConnectionContext::Emit(const char* text) const {
    // Each Emit checks OnDebugData first, so no text is built when nothing listens.
    if (fServer->OnDebugData()) fServer->DebugData(QString::fromLatin1(text));
}

void TPairedConnectionContext::EmitRoute(const char* text, const QByteArray& host) const {
    if (fServer->OnDebugData())
        fServer->DebugData(QString::fromLatin1(text) + QString::fromLatin1(host) + u')');
}

void TPairedConnectionContext::EmitData(const char* title, const QByteArray& data) const {
    if (fServer->OnDebugData())
        fServer->DebugData(QString::fromLatin1(title) + QLatin1String("\r\n") +
                           QString::fromLatin1(data));
}
