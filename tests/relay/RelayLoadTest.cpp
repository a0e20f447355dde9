#include "platform/DescriptorLimit.h"
#include "relay/ProxyServer.h"
#include "support/FixtureProcess.h"
#include "support/LoopbackSocket.h"
#include "support/ProcessStats.h"
#include "support/WaitFor.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <vector>

namespace {

constexpr int kConnections = 1024; // the relay's cap
constexpr int kSlow = kConnections / 2;
constexpr int kBusy = kConnections - kSlow;
// Per process: the test holds three per connection (browser, accepted, outbound), the
// upstream fixture two.
constexpr long kDescriptors = 4096;
constexpr int kWaitMs = 30000;

// The relay on the gateway route, with the upstream proxy and the origin in processes of
// their own: what the test process holds is the relay's (and its browsers' sockets).
class RelayLoadTest : public ::testing::Test {
protected:
    fixture::FixtureProcess origin;
    fixture::FixtureProcess upstream;
    TProxyServer relay;
    QByteArray authority;

    void SetUp() override {
        rlimit limit{};
        ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
        if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < rlim_t(kDescriptors))
            GTEST_SKIP() << "the hard limit on open files (" << limit.rlim_max << ") is below the "
                         << kDescriptors << " this test needs";
        // Before the fixtures start, so that they inherit it.
        ASSERT_GE(RaiseDescriptorLimit(kDescriptors), kDescriptors);
        ASSERT_NE(origin.Start(FIXTURE_ORIGIN), 0);
        ASSERT_NE(upstream.Start(FIXTURE_UPSTREAM), 0);
        authority = "127.0.0.1:" + QByteArray::number(origin.Port());
        relay.AddBinding("127.0.0.1", 0);
        relay.GatewayHosts() = QStringList{"."};
        relay.SetGatewayProxy(QStringLiteral("127.0.0.1:%1").arg(upstream.Port()));
        relay.SetActive(true);
    }

    fixture::Socket Browser() const { return fixture::Socket::Connect(relay.BoundPort()); }

    QByteArray Request(const QByteArray& path) const {
        return "GET http://" + authority + path + " HTTP/1.1\r\nHost: " + authority + "\r\n\r\n";
    }

    // Every busy browser asks for a body of a length of its own.
    static qsizetype BodySize(int i) { return 1000 + 97 * i; }
    QByteArray BusyRequest(int i) const {
        return Request("/bytes/" + QByteArray::number(BodySize(i)));
    }
    static QByteArray BusyResponse(int i) {
        return "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(BodySize(i)) +
               "\r\n\r\n" + QByteArray(BodySize(i), 'x');
    }

    static bool EndsWithRequestLine(const QByteArray& reply, const QByteArray& path) {
        return reply.endsWith("origin GET " + path + " HTTP/1.1");
    }

    static bool ClosedWithoutAnswer(fixture::Socket& browser) {
        bool closed = false;
        return browser.ReadToClose(kWaitMs, &closed).isEmpty() && closed;
    }

    // Prints the figure and returns it, in KiB.
    static qint64 PrintResident(const char* when) {
        const qint64 kib = fixture::ResidentKiB();
        std::printf("relay RSS %s: %lld MiB\n", when, kib / 1024);
        std::fflush(stdout);
        return kib;
    }
};

QByteArray SlowPath(int i) {
    return "/slow/" + QByteArray::number(i);
}

// Half the browsers are slow: after a first request each sends its next head a byte at a time
// while the other half are served; all of them get the right answers, the one past the cap
// is turned away, and when they have all gone the relay is back where it started.
TEST_F(RelayLoadTest, FullHouseOfSlowAndBusyBrowsers) {
    const int threads = fixture::ThreadCount();
    const int descriptors = fixture::DescriptorCount();
    [[maybe_unused]] const qint64 before = PrintResident("before any connection");

    std::vector<fixture::Socket> slow(kSlow), busy(kBusy);
    for (int i = 0; i < kSlow; ++i) {
        slow[i] = Browser();
        ASSERT_TRUE(slow[i].Send(Request("/first")));
    }
    int wrong = 0;
    for (auto& browser : slow)
        wrong += !EndsWithRequestLine(fixture::ReadResponse(browser, kWaitMs), "/first");
    EXPECT_EQ(wrong, 0) << "slow browsers' first answers";

    // Each slow browser's next head, held back a byte at a time.
    qsizetype trickled = 0;
    const auto trickle = [&] {
        for (int i = 0; i < kSlow; ++i)
            slow[i].Send(Request(SlowPath(i)).mid(trickled, 1));
        ++trickled;
    };
    trickle();
    for (int i = 0; i < kBusy; ++i) {
        busy[i] = Browser();
        ASSERT_TRUE(busy[i].Send(BusyRequest(i)));
        if (i % 64 == 63) trickle();
    }
    for (int i = 0; i < kBusy; ++i)
        wrong += fixture::ReadResponse(busy[i], kWaitMs) != BusyResponse(i);
    EXPECT_EQ(wrong, 0) << "busy browsers' answers";

    ASSERT_TRUE(WaitFor([&] { return relay.ConnectionCount() == kConnections; }, kWaitMs))
        << relay.ConnectionCount();
    [[maybe_unused]] const qint64 full = PrintResident("at 1024 connections");
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    // A quarter of a MiB per connection would mean each one keeps a whole read's buffer in
    // use (sanitizers add memory of their own per thread and allocation).
    EXPECT_LT(full - before, kConnections * 256LL);
#endif
    // It asks for something, so that being let in would show as an answer; the send may
    // fail, since the relay can have closed it already.
    auto turnedAway = Browser();
    turnedAway.Send(BusyRequest(1));
    EXPECT_TRUE(ClosedWithoutAnswer(turnedAway));
    EXPECT_EQ(relay.ConnectionCount(), kConnections);
    // A slot that frees up is taken by the next browser.
    busy[0].Close();
    ASSERT_TRUE(WaitFor([&] { return relay.ConnectionCount() == kConnections - 1; }, kWaitMs));
    busy[0] = Browser();
    ASSERT_TRUE(busy[0].Send(BusyRequest(0)));
    EXPECT_EQ(fixture::ReadResponse(busy[0], kWaitMs), BusyResponse(0));
    EXPECT_EQ(relay.ConnectionCount(), kConnections);

    for (int i = 0; i < kSlow; ++i)
        ASSERT_TRUE(slow[i].Send(Request(SlowPath(i)).mid(trickled)));
    for (int i = 0; i < kSlow; ++i)
        wrong += !EndsWithRequestLine(fixture::ReadResponse(slow[i], kWaitMs), SlowPath(i));
    EXPECT_EQ(wrong, 0) << "slow browsers' second answers";

    slow.clear();
    busy.clear();
    turnedAway.Close();
    EXPECT_TRUE(WaitFor(
        [&] {
            return relay.ConnectionCount() == 0 && fixture::ThreadCount() == threads &&
                   fixture::DescriptorCount() == descriptors;
        },
        kWaitMs))
        << "connections " << relay.ConnectionCount() << ", threads " << fixture::ThreadCount()
        << " (" << threads << " before), descriptors " << fixture::DescriptorCount() << " ("
        << descriptors << " before)";
}

} // namespace
