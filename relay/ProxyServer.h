#pragma once

#include "platform/TcpServer.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

class TPairedConnectionContext;

using TDebugDataEvent = std::function<void(const QString& Data)>;

// The settings were written while the relay was running.
class ERelayActive : public Exception {
public:
    ERelayActive()
        : Exception(QStringLiteral("The relay settings can only change while it is stopped.")) {}
};

// The local HTTP relay the browsers are pointed at. Each request goes directly, through the
// gateway proxy, through the local proxy, or through the local proxy to the gateway.
// Settings are written only while stopped; connection threads read them without locks.
class TProxyServer : public TcpServer {
public:
    TProxyServer();
    ~TProxyServer() override;

    // Refuses to listen anywhere but on 127.0.0.0/8.
    void SetActive(bool active);

    // host:port; a value without ":" clears it. Reads back host + ":" + port (":0" when unset).
    QString GatewayProxy() const;
    void SetGatewayProxy(const QString& value);
    // Plain user:pass in; the Base64 form is stored and read back.
    QString GatewayProxyUserPass() const;
    void SetGatewayProxyUserPass(const QString& value);
    QString LocalProxy() const;
    void SetLocalProxy(const QString& value);
    QString LocalProxyUserPass() const;
    void SetLocalProxyUserPass(const QString& value);
    // Host fragments sent through the gateway; callers may edit the list in place (stopped).
    QStringList& GatewayHosts() { return fGatewayHosts; }
    void SetGatewayHosts(const QStringList& lines);
    // Called on connection threads, concurrently; the handler must be thread-safe.
    const TDebugDataEvent& OnDebugData() const { return fDebugData; }
    void SetOnDebugData(TDebugDataEvent handler);
    // Connect time-out and tunnel budget of new connections, in milliseconds.
    int ConnectTimeOut() const { return fConnectTimeOut; }
    void SetConnectTimeOut(int ms);
    // A connection on which nothing moves either way for this long, or whose writes make no
    // progress for this long, is closed: a stuck peer must not hold a thread and a connection
    // slot for ever. Milliseconds, for new connections; 0 turns it off.
    int IdleTimeOut() const { return fIdleTimeOut; }
    void SetIdleTimeOut(int ms);

    void DebugData(const QString& data) const {
        if (fDebugData) fDebugData(data);
    }

protected:
    std::unique_ptr<TcpContext> CreateContext(std::unique_ptr<TcpConnection> connection) override;
    void DoConnect(TcpContext& context) override;
    void DoDisconnect(TcpContext& context) override;
    bool DoExecute(TcpContext& context) override;

private:
    friend class TPairedConnectionContext;

    void RequireStopped() const;
    void ParseAddress(const QString& value, QByteArray& host, int& port);

    QByteArray fGatewayProxyHost;
    int fGatewayProxyPort = 0;
    QByteArray fGatewayProxyUserPass;
    QByteArray fLocalProxyHost;
    int fLocalProxyPort = 0;
    QByteArray fLocalProxyUserPass;
    TDebugDataEvent fDebugData;
    QStringList fGatewayHosts;
    int fConnectTimeOut = 30000;
    // Long enough for long polls and quiet tunnels that ping now and then.
    int fIdleTimeOut = 300000;
};
