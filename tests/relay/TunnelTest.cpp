/*
 * Drives the relay's route through the local proxy to the gateway, with the UpstreamProxy fixture
 * as the local proxy and its tunnel reply set per case. The tests check which replies are
 * accepted, what reaches the browser on a refusal, the exact CONNECT head sent, and how a silent
 * proxy is timed out or cut off by stopping. Loops stop the fixture and the relay between cases,
 * so each case's reply and settings take effect.
 */
#include "RelayTestBase.h"

#include <chrono>
#include <thread>

using namespace std::chrono_literals;

namespace {

// The local-and-gateway route: the relay asks the local proxy for a tunnel to the gateway.
class TunnelTest : public RelayTest {
protected:
    void SetUp() override {
        RelayTest::SetUp();
        UseGateway();
    }

    // The CONNECT line the relay sends for the gateway's port; tests append the header lines and
    // blank line they expect after it.
    QByteArray TunnelRequest() const {
        return "CONNECT 127.0.0.1:" + QByteArray::number(gateway.Port()) + " HTTP/1.1\r\n";
    }
};

// A 200 with the established phrase counts in any letter case, under HTTP/1.0 or 1.1, and with
// extra header lines.
TEST_F(TunnelTest, AcceptedInAnyLetterCase) {
    const QByteArray replies[] = {
        "HTTP/1.1 200 Connection established\r\n\r\n",
        "HTTP/1.0 200 CONNECTION ESTABLISHED\r\nProxy-agent: x\r\n\r\n",
    };
    for (const QByteArray& reply : replies) {
        // The fixture is stopped before its reply changes. UseLocal starts it again and points the
        // relay at its new port.
        local.Stop();
        local.SetConnectReply(reply);
        UseLocal();
        StartRelay();
        auto browser = Browser();
        EXPECT_TRUE(
            Exchange(browser, Get(OriginAuthority())).endsWith("origin GET /index.html HTTP/1.1"))
            << reply.constData();
        relay.SetActive(false);
    }
}

// A 200 without the established phrase is refused just like a 407 challenge. The browser gets the
// reply lower-cased, the connection closes, and the gateway receives nothing.
TEST_F(TunnelTest, RefusalIsPassedOnLowerCasedThenClosed) {
    const struct {
        const char* name;
        bool needAuth;
        QByteArray reply;
    } cases[] = {
        {"200 without the phrase", false, "HTTP/1.1 200 OK\r\n\r\n"},
        {"407 challenge", true, fixture::UpstreamProxy::ChallengeReply},
    };
    for (const auto& c : cases) {
        local.Stop();
        local.SetConnectReply(c.reply);
        if (c.needAuth) local.RequireAuth("me", "pw");
        UseLocal();
        StartRelay();
        auto browser = Browser();
        ASSERT_TRUE(browser.Send(Get(OriginAuthority())));
        QByteArray received;
        EXPECT_TRUE(ClosedWithout(browser, &received)) << c.name;
        EXPECT_EQ(received, AsciiLower(c.reply)) << c.name;
        EXPECT_TRUE(gateway.Heads().isEmpty()) << c.name;
        relay.SetActive(false);
    }
}

// With a user-pass the CONNECT head carries exactly one Basic credentials line. After the
// user-pass is emptied it carries none, and the fixture's 407 reaches the browser lower-cased.
TEST_F(TunnelTest, CredentialsLineOnlyWhenSet) {
    local.RequireAuth("me", "pw");
    UseLocal("me:pw");
    StartRelay();
    auto browser = Browser();
    EXPECT_TRUE(
        Exchange(browser, Get(OriginAuthority())).endsWith("origin GET /index.html HTTP/1.1"));
    // Heads() keeps the local proxy's received heads in order, so index 0 is the first tunnel
    // request and index 1 the one sent after the restart.
    EXPECT_EQ(local.Heads().value(0),
              TunnelRequest() + "Proxy-Authorization: Basic bWU6cHc=\r\n\r\n");

    relay.SetActive(false);
    relay.SetLocalProxyUserPass("");
    StartRelay();
    auto plain = Browser();
    ASSERT_TRUE(plain.Send(Get(OriginAuthority())));
    QByteArray challenge;
    EXPECT_TRUE(ClosedWithout(plain, &challenge));
    EXPECT_TRUE(challenge.startsWith("http/1.1 407 ")) << challenge.constData();
    EXPECT_EQ(local.Heads().value(1), TunnelRequest() + "\r\n");
}

// The 1200 ms connect timeout also bounds the wait for the tunnel reply. The browser sees a close
// with no bytes, not before 1100 ms and before 3 s.
TEST_F(TunnelTest, SilentLocalProxyTimesOutWithoutBytes) {
    local.SetSilent(true);
    UseLocal();
    relay.SetConnectTimeOut(1200);
    StartRelay();
    auto browser = Browser();
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(browser.Send(Get(OriginAuthority())));
    EXPECT_TRUE(ClosedWithout(browser));
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, 1100ms);
    EXPECT_LT(waited, 3s);
}

// Waits up to a second for the local proxy to receive the CONNECT, so the relay is stopped
// mid-handshake. SetActive(false) must return within 500 ms, and the browser's connection must
// then close.
TEST_F(TunnelTest, StoppingEndsAHandshakeInProgress) {
    local.SetSilent(true);
    UseLocal();
    StartRelay();
    auto browser = Browser();
    ASSERT_TRUE(browser.Send(Get(OriginAuthority())));
    for (int i = 0; i < 100 && local.Heads().isEmpty(); ++i)
        std::this_thread::sleep_for(10ms);
    const auto start = std::chrono::steady_clock::now();
    relay.SetActive(false);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms);
    EXPECT_TRUE(ClosedWithout(browser, nullptr, 500));
}

} // namespace
