#include "RelayTestBase.h"

#include "platform/TcpConnection.h"
#include "support/FaultyProxy.h"
#include "support/WaitFor.h"

#include <chrono>
#include <functional>
#include <memory>
#include <sys/socket.h>
#include <thread>

using namespace std::chrono_literals;
using fixture::FaultyProxy;
using fixture::ProxyFault;

namespace {

// Short time-outs, so that a stuck peer shows within seconds.
constexpr int kTimeOutMs = 1500;
// Room for the relay's one-second steps and a slow (sanitizer) build.
constexpr int kEndMs = kTimeOutMs + 10000;
// More than the kernel buffers on both sides of a socket pair hold.
constexpr qsizetype kLargeUpload = 16 << 20;

// A browser sending a large POST from a thread of its own, since a stuck relay stops taking
// it. Going out of scope shuts the socket down, so the thread ends whatever the relay does.
class Upload {
public:
    Upload(fixture::Socket& browser, const QByteArray& authority, qsizetype size)
        : FBrowser(browser), FThread([&browser, authority, size] {
              browser.Send("POST http://" + authority + "/up HTTP/1.1\r\nHost: " + authority +
                           "\r\nContent-Length: " + QByteArray::number(size) + "\r\n\r\n") &&
                  browser.Send(QByteArray(size, 'u'));
          }) {}
    ~Upload() {
        shutdown(FBrowser.Fd(), SHUT_RDWR);
        FThread.join();
    }

private:
    fixture::Socket& FBrowser;
    std::thread FThread;
};

class RelayFaultTest : public RelayTest {
protected:
    // The faulty proxy as the gateway, or as the local proxy asked for a tunnel to the
    // gateway; either way it is the relay's first hop.
    void StartThrough(const FaultyProxy& proxy, bool tunnel) {
        relay.SetActive(false);
        relay.SetIdleTimeOut(kTimeOutMs);
        relay.SetConnectTimeOut(kTimeOutMs);
        relay.GatewayHosts() = QStringList{"."};
        const QString address = QString::fromLatin1(proxy.Address());
        // Behind a failing tunnel the gateway is never reached.
        relay.SetGatewayProxy(tunnel ? QString::fromLatin1(OriginAuthority()) : address);
        relay.SetLocalProxy(tunnel ? address : QString());
        StartRelay();
    }
};

bool Nothing(const QByteArray& received) {
    return received.isEmpty();
}

// What the relay passes on of a tunnel reply without a blank line: lower-cased, and no more
// than it allows a head to grow plus one read.
bool BoundedEndlessHead(const QByteArray& received) {
    return received.startsWith(AsciiLower(FaultyProxy::HeadStart) + "x-padding: aaaa") &&
           !received.contains("\r\n\r\n") &&
           received.size() <= MaxRequestHead + TcpConnection::InputCap;
}

TEST_F(RelayFaultTest, BrokenFirstHopEndsTheBrowserConnection) {
    const QByteArray lowerPartial = AsciiLower(FaultyProxy::PartialReply);
    const struct {
        const char* name;
        ProxyFault fault;
        bool tunnel;
        qsizetype upload;
        std::function<bool(const QByteArray&)> received;
    } cases[] = {
        {"gateway never answers", ProxyFault::Silent, false, 0, Nothing},
        {"gateway never takes an upload", ProxyFault::Silent, false, kLargeUpload, Nothing},
        {"gateway closes mid-reply", ProxyFault::ClosesMidReply, false, 0,
         [](const QByteArray& r) { return r == FaultyProxy::PartialReply; }},
        {"local proxy closes mid-reply", ProxyFault::ClosesMidReply, true, 0,
         [&](const QByteArray& r) { return r.contains("\r\n\r\n") && lowerPartial.startsWith(r); }},
        {"local proxy sends an endless head", ProxyFault::EndlessHead, true, 0, BoundedEndlessHead},
    };
    for (const auto& c : cases) {
        FaultyProxy proxy(c.fault);
        ASSERT_NE(proxy.Start(), 0);
        StartThrough(proxy, c.tunnel);
        auto browser = Browser();
        std::unique_ptr<Upload> upload;
        if (c.upload > 0)
            upload = std::make_unique<Upload>(browser, OriginAuthority(), c.upload);
        else
            ASSERT_TRUE(browser.Send(Get(OriginAuthority())));
        QByteArray received;
        EXPECT_TRUE(ClosedWithout(browser, &received, kEndMs)) << c.name;
        EXPECT_TRUE(c.received(received)) << c.name << ": " << received.left(200).constData();
        EXPECT_TRUE(WaitFor([&] { return relay.ConnectionCount() == 0; }, kEndMs)) << c.name;
    }
}

// The relay passes a reply on as it comes, head or not, holding no more than one read of it.
// A browser that gives up on an endless head takes the upstream connection down with it; one
// that stops reading is let go after the time-out, and the upstream connection with it.
TEST_F(RelayFaultTest, EndlessHeadIsPassedOnUntilTheBrowserGivesUpOrStopsReading) {
    FaultyProxy proxy(ProxyFault::EndlessHead);
    ASSERT_NE(proxy.Start(), 0);
    StartThrough(proxy, false);
    const auto allGone = [&] { return proxy.Open() == 0 && relay.ConnectionCount() == 0; };
    auto browser = Browser();
    ASSERT_TRUE(browser.Send(Get(OriginAuthority())));
    QByteArray head;
    ASSERT_TRUE(browser.ReadExactly(head, 4 * TcpConnection::InputCap, kEndMs));
    EXPECT_TRUE(head.startsWith(FaultyProxy::HeadStart));
    EXPECT_FALSE(head.contains("\r\n\r\n"));
    browser.Close(); // as a browser does past its header limit
    EXPECT_TRUE(WaitFor(allGone, kEndMs));

    auto stalled = Browser();
    ASSERT_TRUE(stalled.Send(Get(OriginAuthority())));
    ASSERT_TRUE(WaitFor([&] { return proxy.Accepted() == 2; }, kEndMs));
    EXPECT_TRUE(WaitFor(allGone, kEndMs));
}

// Connection threads stuck in a wait, in a write to a browser that does not read and in a
// write to a gateway that does not read: stopping ends them at once, however it is done.
TEST_F(RelayFaultTest, StoppingDoesNotWaitForStuckConnections) {
    const struct {
        const char* name;
        std::function<void(std::unique_ptr<TProxyServer>&)> stop;
    } ways[] = {
        {"SetActive(false)", [](std::unique_ptr<TProxyServer>& s) { s->SetActive(false); }},
        {"destructor", [](std::unique_ptr<TProxyServer>& s) { s.reset(); }},
    };
    for (const auto& way : ways)
        for (const ProxyFault fault : {ProxyFault::Silent, ProxyFault::EndlessHead}) {
            FaultyProxy proxy(fault);
            ASSERT_NE(proxy.Start(), 0);
            auto server = std::make_unique<TProxyServer>();
            server->AddBinding("127.0.0.1", 0);
            server->GatewayHosts() = QStringList{"."};
            server->SetGatewayProxy(QString::fromLatin1(proxy.Address()));
            server->SetActive(true);
            auto reader = fixture::Socket::Connect(server->BoundPort());
            auto uploader = fixture::Socket::Connect(server->BoundPort());
            ASSERT_TRUE(reader.Send(Get(OriginAuthority())));
            Upload upload(uploader, OriginAuthority(), kLargeUpload);
            ASSERT_TRUE(WaitFor([&] { return proxy.Accepted() == 2; }, kEndMs));
            std::this_thread::sleep_for(300ms); // let the socket buffers fill up

            const auto start = std::chrono::steady_clock::now();
            way.stop(server);
            EXPECT_LT(std::chrono::steady_clock::now() - start, 2s) << way.name;
            QByteArray ignored;
            EXPECT_TRUE(ClosedWithout(reader, &ignored, kEndMs)) << way.name;
            EXPECT_TRUE(ClosedWithout(uploader, &ignored, kEndMs)) << way.name;
        }
}

} // namespace
