#pragma once

#include "platform/Exception.h"

#include <QByteArray>

class Interrupter;

// A socket operation failed: refused, unreachable, timed out, reset, or written after close.
class ESocketError : public Exception {
public:
    using Exception::Exception;
};

// The server is stopping; raised by whatever was waiting when it was told to.
class EInterrupted : public ESocketError {
public:
    EInterrupted() : ESocketError(QStringLiteral("Connection closed by the server")) {}
};

// One open TCP stream with an input buffer. Reads never wait; writes block until every byte
// is sent. The socket stays open (and its handle valid) after the peer has closed, until
// Disconnect, so a handle kept in a socket set never names somebody else's socket.
class TcpConnection {
public:
    // Bytes one read may gather; the buffer is emptied by every step that reads it.
    static constexpr qsizetype InputCap = 256 * 1024;

    TcpConnection() = default;
    TcpConnection(int socket, const Interrupter* interrupter);
    virtual ~TcpConnection();
    TcpConnection(const TcpConnection&) = delete;
    TcpConnection& operator=(const TcpConnection&) = delete;

    // -1 when closed.
    int Handle() const { return FSocket; }
    // True while the stream is open, and also while bytes read from it are still unread.
    bool Connected() const { return (FSocket >= 0 && !FPeerClosed) || !FInput.isEmpty(); }
    void Disconnect();
    void SetInterrupter(const Interrupter* interrupter) { FInterrupter = interrupter; }
    // A write that cannot send a single byte for this long fails, so a peer that stops
    // reading cannot hold the writer for ever; 0 (the default) waits as long as it takes.
    void SetStallTimeout(int ms) { FStallTimeoutMs = ms; }

    // Moves what the socket holds (up to InputCap in the buffer) into the input buffer.
    void ReadAvailable();
    bool InputBufferEmpty() const { return FInput.isEmpty(); }
    // Hands the whole input buffer over; `into`'s old storage is kept for the next read.
    void TakeInput(QByteArray& into);

    void Write(const QByteArray& data) { Write(data.constData(), data.size()); }
    void Write(const char* data, qsizetype size);

protected:
    void Adopt(int socket);
    const Interrupter* Interrupt() const { return FInterrupter; }

private:
    void WaitWritable();

    int FSocket = -1;
    bool FPeerClosed = false;
    QByteArray FInput;
    const Interrupter* FInterrupter = nullptr;
    int FStallTimeoutMs = 0;
};

// Shared by the socket layer: waits for `events` on `socket` or the interrupter.
// Returns false on time-out; raises EInterrupted when the interrupter fired.
bool PollOne(int socket, short events, int timeoutMs, const Interrupter* interrupter);
