#pragma once

#include "platform/TcpConnection.h"

// An outgoing TCP connection: set host, port and time-out, then Connect.
class TcpClient : public TcpConnection {
public:
    const QByteArray& Host() const { return FHost; }
    void SetHost(const QByteArray& host) { FHost = host; }
    int Port() const { return FPort; }
    void SetPort(int port) { FPort = port; }
    int ConnectTimeout() const { return FConnectTimeout; }
    void SetConnectTimeout(int ms) { FConnectTimeout = ms; }

    // Resolves the host and connects, trying each address in turn within the time-out.
    // Raises ESocketError on a bad port, an unknown host, refusal or time-out.
    void Connect();

private:
    int TryAddress(const struct addrinfo& address, int timeLeftMs);

    QByteArray FHost;
    int FPort = 0;
    int FConnectTimeout = 30000;
};
