#pragma once

#include "platform/SocketSet.h"
#include "platform/TcpClient.h"
#include "platform/TcpServer.h"
#include "relay/RequestHead.h"

#include <QByteArray>
#include <chrono>
#include <memory>

class TProxyServer;

// A tunnel handshake with the local proxy failed; its reply went to the browser.
class ETunnelError : public Exception {
public:
    using Exception::Exception;
};

// One browser connection of the relay and the outbound connection that serves it.
class TPairedConnectionContext : public TcpContext {
public:
    explicit TPairedConnectionContext(std::unique_ptr<TcpConnection> connection);
    ~TPairedConnectionContext() override;

    int ConnectTimeOut() const { return fConnectTimeOut; }
    void SetConnectTimeOut(int ms) { fConnectTimeOut = ms; }
    int IdleTimeOut() const { return fIdleTimeOut; }
    void SetIdleTimeOut(int ms) { fIdleTimeOut = ms; }
    TcpClient& OutboundClient() { return *fOutbound; }
    SocketSet& ReadList() { return *fReadList; }
    TProxyServer* Server() const { return fServer; }

    // Runs on the connection's thread before its first step.
    void Connected();
    // One round of relaying; false ends the connection.
    bool Step();
    // Gives the connection its outbound side for the current destination, then passes on
    // whatever is already waiting on either side.
    void OutboundConnect();

private:
    friend class TProxyServer;

    TcpConnection& Browser() { return Connection(); }
    // True when something was read from either side.
    bool WaitAndRead();
    bool IdleTooLong() const;
    void RelayFromBrowser();
    void RelayFromOutbound();
    void CollectHead();
    // True for the direct route.
    bool ChooseRoute(const TRequestHead& head);
    void AnswerDirectConnect();
    void SetDestination(const QByteArray& host, int port);
    void AddCredentials(const QByteArray& base64);
    void Reconnect();
    void BuildTunnel(std::chrono::steady_clock::time_point start);
    void PassWaitingData();
    void Emit(const char* text) const;
    void EmitRoute(const char* text, const QByteArray& host) const;
    void EmitData(const char* title, const QByteArray& data) const;

    std::unique_ptr<TcpClient> fOutbound;
    std::unique_ptr<SocketSet> fReadList;
    std::unique_ptr<SocketSet> fConnectionReadList;
    std::unique_ptr<SocketSet> fDataAvailableList;
    int fConnectTimeOut = 30000;
    int fIdleTimeOut = 300000;
    std::chrono::steady_clock::time_point fLastActivity;
    QByteArray fNetData;
    QByteArray fProxyHost;
    int fProxyPort = 0;
    QByteArray fProxyUserPass;
    QByteArray fDestinationHost;
    int fDestinationPort = 0;
    QByteArray fCurrentDestinationHost;
    int fCurrentDestinationPort = 0;
    bool fDirectTunnel = false;
    TProxyServer* fServer = nullptr;
};
