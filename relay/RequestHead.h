#pragma once

#include <QByteArray>
#include <QStringList>

// The parts of a browser's request head that pick its route. Chunks are treated as
// single-byte text: one character per byte, no decoding.
struct TRequestHead {
    QByteArray Method; // lower-case; empty when the request line has no space
    QByteArray Host;   // lower-case, without the port
    int Port = 0;
};

// Heads larger than this are not waited for at the start of a connection.
constexpr qsizetype MaxRequestHead = 64 * 1024;

// Changes only A to Z.
QByteArray AsciiLower(QByteArray text);

// Reads method, host and port from the chunk's first head (up to its first blank line).
// False when there is no complete head, no host, or a CONNECT target without a following
// space. A port that is not an integer raises EConvertError.
bool ParseRequestHead(const QByteArray& chunk, TRequestHead& head);

// True when one of the lines occurs in the host (case-sensitive).
bool IsGatewayHost(const QByteArray& host, const QStringList& gatewayHosts);

// Appends "Proxy-Authorization: Basic <credentials>" as the last line of the first head.
void AddProxyCredentials(QByteArray& chunk, const QByteArray& base64Credentials);

// Turns an absolute-form request line into origin form by removing "http://authority"
// from the head; body bytes are left alone.
void StripAbsoluteUrl(QByteArray& chunk);
