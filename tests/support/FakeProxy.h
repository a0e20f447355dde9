#pragma once

#include "support/UpstreamProxy.h"

namespace fixture {

// How a fake proxy under test behaves. Elite, Anonymous and Transparent forward as a working
// proxy would (adding nothing, a Via header, or X-Forwarded-For with the client's address);
// the others fail one way or another.
enum class FakeKind {
    Elite,
    Anonymous,
    Transparent,
    Dead,           // nothing listens on its port
    KeywordMissing, // answers every request itself with a page of its own (status 200)
    PostPage,       // answers POST requests itself with a page of its own (status 200)
    PostFails,      // answers POST requests itself with status 500
    Slow,           // waits before each request
    NoConnect,      // refuses CONNECT, so no https
    NoPost,         // loses POST bodies on the way
    Silent,         // takes requests and never answers
};

// A proxy on 127.0.0.1 for checker tests.
class FakeProxy {
public:
    static const QByteArray OwnPage;

    // delayMs: the wait of a Slow proxy.
    explicit FakeProxy(FakeKind kind, int delayMs = 300);
    ~FakeProxy();
    FakeProxy(const FakeProxy&) = delete;
    FakeProxy& operator=(const FakeProxy&) = delete;

    int Start();
    void Stop() { FProxy.Stop(); }
    int Port() const { return FPort; }
    QByteArray Address() const { return "127.0.0.1:" + QByteArray::number(FPort); }
    QByteArrayList Heads() const { return FProxy.Heads(); }
    FakeKind Kind() const { return FKind; }

private:
    FakeKind FKind;
    UpstreamProxy FProxy;
    int FPort = 0;
    int FDeadSocket = -1; // bound, never listening: connections are refused
};

} // namespace fixture
