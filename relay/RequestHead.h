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

// True when the chunk begins with a request line: a method token, a blank, a target and
// " HTTP/1.". Only such a chunk starts a request; anything else is the rest of one.
bool StartsWithRequestLine(QByteArrayView chunk);

// Reads method, host and port from the chunk's first head (up to its first blank line).
// False when the chunk does not start with a request line, has no complete head or no Host
// header. A port that is not an integer raises EConvertError.
bool ParseRequestHead(const QByteArray& chunk, TRequestHead& head);

// True when one of the lines occurs in the host (case-sensitive).
bool IsGatewayHost(const QByteArray& host, const QStringList& gatewayHosts);

// Appends "Proxy-Authorization: Basic <credentials>" as the last line of the first head.
void AddProxyCredentials(QByteArray& chunk, const QByteArray& base64Credentials);

// Turns an absolute-form request target into origin form ("/" when it has no path) and
// removes the same "http://authority" from the other head lines; body bytes are left alone.
void StripAbsoluteUrl(QByteArray& chunk);
