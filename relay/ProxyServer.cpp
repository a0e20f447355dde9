/*
 * Implements the relay's settings and its per-connection hooks. Every setter runs RequireStopped
 * first (the address setters do it through ParseAddress), so settings change only while the relay
 * is inactive, and connection threads can read them without locks. CreateContext gives each
 * accepted connection a TPairedConnectionContext that holds a pointer back to this server and its
 * own copy of the two time-outs. DoConnect and DoExecute cast the context back and pass on to its
 * Connected and Step, which relies on each context coming from CreateContext.
 */
#include "relay/ProxyServer.h"

#include "platform/Format.h"
#include "relay/PairedConnectionContext.h"

#include <arpa/inet.h>

namespace {

QString AddressText(const QByteArray& host, int port) {
    return QString::fromLatin1(host) + u':' + QString::number(port);
}

// The plain user:pass is encoded as UTF-8 and then as Base64, the form a Basic Proxy-Authorization
// line carries, so the getters hand back this encoded form.
QByteArray Base64Credentials(const QString& userPass) {
    return userPass.toUtf8().toBase64();
}

bool IsLoopback(const QByteArray& address) {
    in_addr a{};
    return inet_pton(AF_INET, address.constData(), &a) == 1 && (ntohl(a.s_addr) >> 24) == 127;
}

} // namespace

TProxyServer::TProxyServer() = default;

TProxyServer::~TProxyServer() {
    Stop();
}

void TProxyServer::RequireStopped() const {
    if (Active()) throw ERelayActive();
}

// Splits at the first colon, so "proxy:8080" gives host "proxy" and port 8080.
void TProxyServer::ParseAddress(const QString& value, QByteArray& host, int& port) {
    RequireStopped();
    const qsizetype colon = value.indexOf(u':');
    if (colon < 0) {
        host.clear();
        port = 0;
        return;
    }
    host = value.left(colon).toLatin1();
    port = fmt::ToInt(value.mid(colon + 1));
}

QString TProxyServer::GatewayProxy() const {
    return AddressText(fGatewayProxyHost, fGatewayProxyPort);
}

void TProxyServer::SetGatewayProxy(const QString& value) {
    ParseAddress(value, fGatewayProxyHost, fGatewayProxyPort);
}

QString TProxyServer::GatewayProxyUserPass() const {
    return QString::fromLatin1(fGatewayProxyUserPass);
}

void TProxyServer::SetGatewayProxyUserPass(const QString& value) {
    RequireStopped();
    fGatewayProxyUserPass = Base64Credentials(value);
}

QString TProxyServer::LocalProxy() const {
    return AddressText(fLocalProxyHost, fLocalProxyPort);
}

void TProxyServer::SetLocalProxy(const QString& value) {
    ParseAddress(value, fLocalProxyHost, fLocalProxyPort);
}

QString TProxyServer::LocalProxyUserPass() const {
    return QString::fromLatin1(fLocalProxyUserPass);
}

void TProxyServer::SetLocalProxyUserPass(const QString& value) {
    RequireStopped();
    fLocalProxyUserPass = Base64Credentials(value);
}

void TProxyServer::SetGatewayHosts(const QStringList& lines) {
    RequireStopped();
    fGatewayHosts = lines;
}

void TProxyServer::SetOnDebugData(TDebugDataEvent handler) {
    RequireStopped();
    fDebugData = std::move(handler);
}

void TProxyServer::SetConnectTimeOut(int ms) {
    RequireStopped();
    fConnectTimeOut = ms;
}

void TProxyServer::SetIdleTimeOut(int ms) {
    RequireStopped();
    fIdleTimeOut = ms;
}

// Only switching on is checked, and the check runs before the base class starts listening, so a
// non-loopback binding throws and nothing opens.
void TProxyServer::SetActive(bool active) {
    if (active)
        for (int i = 0; i < BindingCount(); ++i)
            if (!IsLoopback(BindingAddress(i)))
                throw ESocketError(QStringLiteral("The relay listens on loopback addresses only."));
    TcpServer::SetActive(active);
}

// The time-outs are copied here, so a later change reaches only connections accepted after it.
std::unique_ptr<TcpContext> TProxyServer::CreateContext(std::unique_ptr<TcpConnection> connection) {
    auto context = std::make_unique<TPairedConnectionContext>(std::move(connection));
    context->fServer = this;
    context->fConnectTimeOut = fConnectTimeOut;
    context->fIdleTimeOut = fIdleTimeOut;
    return context;
}

void TProxyServer::DoConnect(TcpContext& context) {
    static_cast<TPairedConnectionContext&>(context).Connected();
}

void TProxyServer::DoDisconnect(TcpContext& context) {
    TcpServer::DoDisconnect(context);
    auto& paired = static_cast<TPairedConnectionContext&>(context);
    // Also when the far side already closed: the socket itself is still open until here.
    paired.OutboundClient().Disconnect();
}

bool TProxyServer::DoExecute(TcpContext& context) {
    return static_cast<TPairedConnectionContext&>(context).Step();
}
