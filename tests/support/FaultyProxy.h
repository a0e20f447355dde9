#pragma once

#include "support/LoopbackSocket.h"

#include <atomic>

namespace fixture {

// The ways a broken upstream proxy misbehaves.
enum class ProxyFault {
    Silent,         // accepts, then never reads and never answers
    ClosesMidReply, // reads a request head, sends part of a reply, closes
    EndlessHead,    // reads a request head, then sends header lines for ever
};

// A broken upstream proxy on 127.0.0.1. Each connection misbehaves until the client hangs up
// or the fixture stops.
class FaultyProxy {
public:
    // What ClosesMidReply sends: a whole head and less body than it announces.
    static const QByteArray PartialReply;
    // How EndlessHead starts; header lines follow without a blank line.
    static const QByteArray HeadStart;

    explicit FaultyProxy(ProxyFault fault);
    // Handler threads use the members below the listener: end them first.
    ~FaultyProxy() { Stop(); }
    int Start() { return FListener.Start(); }
    void Stop() { FListener.Stop(); }
    int Port() const { return FListener.Port(); }
    QByteArray Address() const { return "127.0.0.1:" + QByteArray::number(Port()); }
    int Accepted() const { return FListener.Accepted(); }
    // Connections it still serves; one leaves once its client has hung up.
    int Open() const { return FOpen.load(); }

private:
    void Serve(Socket& client);
    static void SendEndlessHead(Socket& client);

    ProxyFault FFault;
    std::atomic<int> FOpen{0};
    Listener FListener;
};

} // namespace fixture
