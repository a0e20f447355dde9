/*
 * Exercises the relay's settings and its routing from end to end. The two settings tests drive a
 * bare TProxyServer. The RelayTest cases configure the fixture's relay, start it with StartRelay
 * and connect a browser socket. They then check what the origin, gateway and local fixture servers
 * receive, what the browser gets back and which lines the relay logs. Settings can change only
 * while the relay is stopped, so a test that switches routes calls SetActive(false) before calling
 * the setters. The cases cover the direct, gateway, local and local-then-gateway routes, CONNECT
 * tunnels, outbound reuse, malformed or partial heads, the connection cap and shutdown.
 */
#include "RelayTestBase.h"

#include "platform/Exception.h"

#include <chrono>
#include <random>
#include <thread>

using namespace std::chrono_literals;

namespace {

TEST(ProxyServerSettings, AddressesAndCredentialsReadBack) {
    TProxyServer relay;
    // An unset address reads back as an empty host with port 0.
    EXPECT_EQ(relay.GatewayProxy(), ":0");
    relay.SetGatewayProxy("10.1.2.3:8080");
    EXPECT_EQ(relay.GatewayProxy(), "10.1.2.3:8080");
    // An address must carry a port. Without one, the whole setting resets to ":0" rather than
    // keeping the previous value.
    relay.SetGatewayProxy("1.2.3.4"); // no port clears the setting
    EXPECT_EQ(relay.GatewayProxy(), ":0");
    relay.SetLocalProxy("proxy.lan:3128");
    // The host is taken before the port fails to convert; the port keeps its old value.
    EXPECT_THROW(relay.SetLocalProxy("other.lan:31x"), EConvertError);
    // The failed call still leaves a half-applied setting: the new host is stored alongside the
    // old port 3128.
    EXPECT_EQ(relay.LocalProxy(), "other.lan:3128");

    relay.SetGatewayProxyUserPass("user:pass");
    // The credentials are stored and read back in their encoded form, not as the text that was
    // set. An empty value stays empty.
    EXPECT_EQ(relay.GatewayProxyUserPass(), "dXNlcjpwYXNz");
    relay.SetLocalProxyUserPass("ab");
    EXPECT_EQ(relay.LocalProxyUserPass(), "YWI=");
    relay.SetLocalProxyUserPass("");
    EXPECT_EQ(relay.LocalProxyUserPass(), "");

    relay.SetGatewayHosts({"."});
    // GatewayHosts() returns a reference to the stored list, so appending through it changes the
    // relay's own setting.
    relay.GatewayHosts().append("lan");
    EXPECT_EQ(relay.GatewayHosts(), QStringList({".", "lan"}));
}

TEST(ProxyServerSettings, ChangeOnlyWhileStoppedAndListenOnLoopbackOnly) {
    TProxyServer relay;
    relay.AddBinding("0.0.0.0", 0);
    // Activation rejects a wildcard binding with ESocketError and leaves the relay inactive. Only
    // the loopback binding below is accepted.
    EXPECT_THROW(relay.SetActive(true), ESocketError);
    EXPECT_FALSE(relay.Active());
    relay.ClearBindings();
    relay.AddBinding("127.0.0.1", 0);
    relay.SetActive(true);
    // Every setter checked here throws ERelayActive while the relay runs. After SetActive(false),
    // the same call succeeds.
    EXPECT_THROW(relay.SetGatewayProxy("1.2.3.4:80"), ERelayActive);
    EXPECT_THROW(relay.SetLocalProxyUserPass("u:p"), ERelayActive);
    relay.SetActive(false);
    relay.SetGatewayProxy("1.2.3.4:80");
}

TEST_F(RelayTest, DirectRouteSendsOriginFormToTheHost) {
    StartRelay();
    auto browser = Browser();
    const QByteArray reply = Exchange(browser, Get(OriginAuthority()));
    // The browser gets the origin's reply unchanged. That reply echoes the request line the origin
    // saw, which proves the absolute URL was cut down to origin form.
    EXPECT_TRUE(reply.endsWith("origin GET /index.html HTTP/1.1")) << reply.constData();
    ASSERT_EQ(origin.Requests().size(), 1);
    EXPECT_TRUE(
        origin.Requests()[0].startsWith("GET /index.html HTTP/1.1\r\nHost: " + OriginAuthority()));
    // The direct-route log line names the destination host as the request gave it.
    EXPECT_TRUE(Debug().contains("REQUEST WILL BE SEND DIRECTLY (127.0.0.1)"));
    EXPECT_TRUE(Debug().contains("TRYING TO ESTABLISH OUTGOING CONNECTION"));
    // The relay logs the reply it relays back to the browser. DebugArrives is used here,
    // presumably because that line may be logged after Exchange returns.
    EXPECT_TRUE(DebugArrives("OUTSIDE > USER\r\n" + QString::fromLatin1(reply)));
}

TEST_F(RelayTest, GatewayRouteForwardsAbsoluteFormWithGatewayCredentials) {
    UseGateway("gw:secret");
    StartRelay();
    auto browser = Browser();
    const QByteArray request = Get(OriginAuthority());
    EXPECT_TRUE(Exchange(browser, request).endsWith("origin GET /index.html HTTP/1.1"));
    ASSERT_EQ(gateway.Heads().size(), 1);
    QByteArray expected = request;
    // Inserting at size() - 2 puts the credentials header just before the final CRLF, so it
    // becomes the last header line. Otherwise the gateway sees the head byte for byte as the
    // browser sent it, absolute URL included.
    expected.insert(request.size() - 2, "Proxy-Authorization: Basic Z3c6c2VjcmV0\r\n");
    EXPECT_EQ(gateway.Heads()[0], expected);
    EXPECT_TRUE(Debug().contains("REQUEST WILL BE TUNNELED VIA GATEWAY PROXY SERVER (127.0.0.1)"));
    EXPECT_TRUE(Debug().contains("USER > OUTSIDE \r\n" + QString::fromLatin1(expected)));
}

TEST_F(RelayTest, DotlessHostGoesDirectWhileGatewayIsSet) {
    UseGateway();
    StartRelay();
    auto browser = Browser();
    EXPECT_TRUE(Exchange(browser, Get(DotlessOriginAuthority()))
                    .endsWith("origin GET /index.html HTTP/1.1"));
    // A host without a dot never reaches the gateway, even though one is configured. The log line
    // names the host in its dotless numeric form.
    EXPECT_EQ(gateway.Accepted(), 0);
    EXPECT_TRUE(Debug().contains("REQUEST WILL BE SEND DIRECTLY (2130706433)"));
}

TEST_F(RelayTest, LocalRouteSendsAbsoluteFormWithLocalCredentials) {
    // The gateway host list is set but no gateway is. The dotless host does not match the list, so
    // it takes the local proxy, which receives the absolute form plus the local credentials.
    relay.GatewayHosts() = QStringList{"."};
    UseLocal("me:pw");
    StartRelay();
    auto browser = Browser();
    const QByteArray authority = DotlessOriginAuthority();
    EXPECT_TRUE(Exchange(browser, Get(authority)).endsWith("origin GET /index.html HTTP/1.1"));
    ASSERT_EQ(local.Heads().size(), 1);
    EXPECT_TRUE(
        local.Heads()[0].startsWith("GET http://" + authority + "/index.html HTTP/1.1\r\n"));
    EXPECT_TRUE(local.Heads()[0].endsWith("\r\nProxy-Authorization: Basic bWU6cHc=\r\n\r\n"));
    EXPECT_TRUE(Debug().contains("REQUEST WILL BE TUNNELED VIA LOCAL PROXY SERVER (2130706433)"));
}

TEST_F(RelayTest, LocalAndGatewayRouteTunnelsToTheGateway) {
    UseGateway("gw:secret");
    UseLocal();
    StartRelay();
    auto browser = Browser();
    EXPECT_TRUE(
        Exchange(browser, Get(OriginAuthority())).endsWith("origin GET /index.html HTTP/1.1"));
    ASSERT_EQ(local.Heads().size(), 1);
    // The first hop is a bare CONNECT to the gateway's address, with no credentials and no
    // headers.
    EXPECT_EQ(local.Heads()[0],
              "CONNECT 127.0.0.1:" + QByteArray::number(gateway.Port()) + " HTTP/1.1\r\n\r\n");
    ASSERT_EQ(gateway.Heads().size(), 1);
    // Through that tunnel, the gateway gets the absolute-form request with the gateway credentials
    // appended last.
    EXPECT_TRUE(gateway.Heads()[0].startsWith("GET http://" + OriginAuthority() +
                                              "/index.html HTTP/1.1\r\n"));
    EXPECT_TRUE(gateway.Heads()[0].endsWith("\r\nProxy-Authorization: Basic Z3c6c2VjcmV0\r\n\r\n"));
    const QStringList texts = Debug();
    EXPECT_TRUE(
        texts.contains("REQUEST WILL BE TUNNELED VIA LOCAL&GATEWAY PROXY SERVER (127.0.0.1)"));
    EXPECT_TRUE(texts.contains("TRYING TO CREATE TUNNEL CONNECTION"));
    EXPECT_TRUE(texts.contains("REPLY FROM LOCAL PROXY FOR TUNNEL CONNECTION"));
}

// The default ports need a listener on 80 and 443; a random 127/8 address keeps clear of
// anything else on this machine.
TEST_F(RelayTest, DefaultPortsAre80And443) {
    std::mt19937 random(std::random_device{}());
    // The second octet falls in 20..219 and the other two in 1..250. For example, draws of 5, 0
    // and 249 give 127.25.1.250.
    const QByteArray address = "127." + QByteArray::number(random() % 200 + 20) + '.' +
                               QByteArray::number(random() % 250 + 1) + '.' +
                               QByteArray::number(random() % 250 + 1);
    fixture::OriginServer web;
    fixture::EchoServer secure;
    // Start returns 0 when it cannot listen. Binding ports below 1024 usually needs privileges, so
    // the test is skipped instead of failing.
    if (web.Start(80, address) == 0 || secure.Start(443, address) == 0)
        GTEST_SKIP() << "cannot listen on ports 80 and 443 here";
    StartRelay();
    auto browser = Browser();
    // The URL carries no port, so reaching the listener on 80 shows that port 80 is the default
    // for plain requests.
    EXPECT_TRUE(Exchange(browser, Get(address)).endsWith("origin GET /index.html HTTP/1.1"));
    auto tunnel = Browser();
    // A CONNECT target without a port goes to 443. The echoed "hello" proves the tunnel reached
    // that listener.
    ASSERT_TRUE(tunnel.Send("CONNECT " + address + " HTTP/1.1\r\n\r\n"));
    QByteArray reply;
    EXPECT_TRUE(tunnel.ReadUntil(reply, "\r\n\r\n", kWaitMs));
    QByteArray echoed;
    ASSERT_TRUE(tunnel.Send("hello"));
    EXPECT_TRUE(tunnel.ReadExactly(echoed, 5, kWaitMs));
    EXPECT_EQ(echoed, "hello");
}

TEST_F(RelayTest, BadRequestsCloseWithoutResponse) {
    fixture::Listener closed([](fixture::Socket&) {});
    // The port is taken from a listener that is stopped at once, so a later connection to it is
    // refused.
    const int closedPort = closed.Start();
    closed.Stop(); // nothing listens there any more
    StartRelay();
    const QByteArray requests[] = {
        "GET / HTTP/1.1\r\nHost: 127.0.0.1:abc\r\n\r\n",    // port not a number
        "GET / HTTP/1.1\r\nAccept: */*\r\n\r\n",            // no host
        "CONNECT 127.0.0.1:1\r\n\r\n",                      // no space after the target
        Get("127.0.0.1:" + QByteArray::number(closedPort)), // refused
    };
    // Each request gets a fresh browser. None of the four may produce any reply bytes, and none
    // may reach the origin.
    for (const QByteArray& request : requests) {
        auto browser = Browser();
        ASSERT_TRUE(browser.Send(request));
        EXPECT_TRUE(ClosedWithout(browser)) << request.constData();
    }
    EXPECT_TRUE(origin.Requests().isEmpty());
}

TEST_F(RelayTest, DirectConnectAnswersItselfThenRelaysRawBytes) {
    fixture::EchoServer echo;
    ASSERT_NE(echo.Start(), 0);
    StartRelay();
    auto browser = Browser();
    ASSERT_TRUE(
        browser.Send("CONNECT 127.0.0.1:" + QByteArray::number(echo.Port()) + " HTTP/1.1\r\n\r\n"));
    QByteArray reply;
    ASSERT_TRUE(browser.ReadUntil(reply, "\r\n\r\n", kWaitMs));
    // On the direct route, the relay answers the CONNECT itself with a fixed reply that has no
    // headers.
    EXPECT_EQ(reply, "HTTP/1.1 200 Connection established\r\n\r\n");
    // From here nothing is parsed: a request head with an absolute URL passes untouched.
    const QByteArray raw = Get("10.9.8.7:1", "/x") + QByteArray("\0\xff\r\n", 4);
    ASSERT_TRUE(browser.Send(raw));
    QByteArray echoed;
    EXPECT_TRUE(browser.ReadExactly(echoed, raw.size(), kWaitMs));
    EXPECT_EQ(echoed, raw);
}

TEST_F(RelayTest, GatewayConnectPassesTheGatewaysReply) {
    fixture::EchoServer echo;
    ASSERT_NE(echo.Start(0, "127.0.0.2"), 0);
    // The gateway's reply carries an extra header. Seeing it at the browser proves the relay
    // passes the gateway's answer on rather than writing its own.
    gateway.SetConnectReply("HTTP/1.1 200 Connection established\r\nVia: gateway\r\n\r\n");
    UseGateway();
    StartRelay();
    auto browser = Browser();
    const QByteArray connect =
        "CONNECT 127.0.0.2:" + QByteArray::number(echo.Port()) + " HTTP/1.1\r\n\r\n";
    ASSERT_TRUE(browser.Send(connect));
    QByteArray reply;
    ASSERT_TRUE(browser.ReadUntil(reply, "\r\n\r\n", kWaitMs));
    EXPECT_EQ(reply, "HTTP/1.1 200 Connection established\r\nVia: gateway\r\n\r\n");
    // The CONNECT head reaches the gateway exactly as sent, with no credentials added because none
    // were configured.
    EXPECT_EQ(gateway.Heads().value(0), connect);
    ASSERT_TRUE(browser.Send("raw bytes\r\n\r\n"));
    QByteArray echoed;
    EXPECT_TRUE(browser.ReadExactly(echoed, 13, kWaitMs));
    EXPECT_EQ(echoed, "raw bytes\r\n\r\n");
}

// A gateway is set throughout: every one of these names a dot-less host and must go direct.
TEST_F(RelayTest, HostComesFromTheHostHeader) {
    UseGateway();
    StartRelay();
    const QByteArray port = QByteArray::number(origin.Port());
    // All three hosts are dotless, so any use of the gateway would break the final check. The
    // first case strips an absolute URL. The second matches the Host header name regardless of
    // case and ignores "host:" inside the query. The third turns a URL without a path into "/".
    const struct {
        QByteArray request;
        QByteArray requestLine;
    } cases[] = {
        {"GET http://localhost:" + port + "/x HTTP/1.1\r\nHost: localhost:" + port + "\r\n\r\n",
         "GET /x HTTP/1.1"},
        {"GET /q?host:a.b HTTP/1.1\r\nhOST: 2130706433:" + port + "\r\n\r\n",
         "GET /q?host:a.b HTTP/1.1"},
        {"GET http://2130706433:" + port + " HTTP/1.1\r\nHost: 2130706433:" + port + "\r\n\r\n",
         "GET / HTTP/1.1"},
    };
    for (const auto& c : cases) {
        auto browser = Browser();
        EXPECT_TRUE(Exchange(browser, c.request).endsWith("origin " + c.requestLine))
            << c.request.constData();
    }
    EXPECT_EQ(gateway.Accepted(), 0);
}

// A later read that merely looks like a head stays with its request: no new route, no
// credentials in the body.
TEST_F(RelayTest, RestOfARequestFollowsItsConnection) {
    UseGateway("gw:secret");
    StartRelay();
    auto browser = Browser();
    // The body holds what looks like a Host header for a dotless host and a second request head.
    // If it were parsed as a new head, it would go direct and carry gateway credentials.
    const QByteArray body = "a=1\r\nHost: 2130706433:" + QByteArray::number(origin.Port()) +
                            "\r\n\r\nGET / HTTP/1.1\r\n\r\n";
    const QByteArray url = "http://" + OriginAuthority() + "/up";
    ASSERT_TRUE(browser.Send("POST " + url + " HTTP/1.1\r\nHost: " + OriginAuthority() +
                             "\r\nContent-Length: " + QByteArray::number(body.size()) +
                             "\r\n\r\n"));
    // The pause makes the body arrive as a separate read from the head.
    std::this_thread::sleep_for(100ms);
    EXPECT_TRUE(Exchange(browser, body).endsWith("origin POST /up HTTP/1.1"));
    ASSERT_EQ(origin.Requests().size(), 1);
    EXPECT_TRUE(origin.Requests()[0].endsWith("\r\n\r\n" + body));
    // One origin accept and one gateway accept show that the whole exchange stayed on the single
    // gateway connection.
    EXPECT_EQ(origin.Accepted(), 1);
    EXPECT_EQ(gateway.Accepted(), 1);
    EXPECT_FALSE(Debug().join('\n').contains("SEND DIRECTLY"));
}

// The relay answers CONNECT itself only on the direct route, also when the target is on the
// gateway's address; bytes sent right behind the head reach the destination.
TEST_F(RelayTest, ConnectIsAnsweredByWhoeverIsNextOnTheRoute) {
    fixture::EchoServer echo;
    ASSERT_NE(echo.Start(), 0);
    gateway.SetConnectReply("HTTP/1.1 200 Connection established\r\nVia: gateway\r\n\r\n");
    local.SetConnectReply("HTTP/1.1 200 Connection established\r\nVia: local\r\n\r\n");
    // The gateway and local servers are started here directly, since the route loop below sets
    // their addresses by hand.
    ASSERT_NE(gateway.Start(), 0);
    ASSERT_NE(local.Start(), 0);
    const QString gatewayAddress = QStringLiteral("127.0.0.1:%1").arg(gateway.Port());
    const QString localAddress = QStringLiteral("127.0.0.1:%1").arg(local.Port());
    const struct {
        QString gateway, local;
        QByteArray reply;
    } routes[] = {
        {{}, {}, "HTTP/1.1 200 Connection established\r\n\r\n"},
        {gatewayAddress, {}, "HTTP/1.1 200 Connection established\r\nVia: gateway\r\n\r\n"},
        {{}, localAddress, "HTTP/1.1 200 Connection established\r\nVia: local\r\n\r\n"},
        {gatewayAddress, localAddress,
         "HTTP/1.1 200 Connection established\r\nVia: gateway\r\n\r\n"},
    };
    const QByteArray connect =
        "CONNECT 127.0.0.1:" + QByteArray::number(echo.Port()) + " HTTP/1.1\r\n\r\n";
    for (const auto& route : routes) {
        // The relay has to be stopped before the setters run, or they throw. An empty string
        // clears the gateway or local address.
        relay.SetActive(false);
        relay.SetGatewayProxy(route.gateway);
        relay.SetLocalProxy(route.local);
        // The gateway host list is filled only for routes that have a gateway, so the route
        // without one is not matched against a host list.
        relay.GatewayHosts() = route.gateway.isEmpty() ? QStringList() : QStringList{"."};
        StartRelay();
        auto browser = Browser();
        // "hello" goes in the same send as the head. It must still reach the echo server behind
        // the reply, not be dropped as leftover head bytes.
        ASSERT_TRUE(browser.Send(connect + "hello"));
        QByteArray reply;
        EXPECT_TRUE(browser.ReadExactly(reply, route.reply.size() + 5, kWaitMs));
        EXPECT_EQ(reply, route.reply + "hello") << qPrintable(route.gateway + " " + route.local);
    }
    // The gateway sees this CONNECT twice: on the gateway route and through the tunnel on the
    // combined route. The local proxy sees it once, because on the combined route its CONNECT
    // names the gateway's port, not the echo server's.
    EXPECT_EQ(gateway.Heads().count(connect), 2);
    EXPECT_EQ(local.Heads().count(connect), 1);
}

TEST_F(RelayTest, OutboundReusedForSameDestinationReplacedForAnother) {
    fixture::OriginServer second;
    ASSERT_NE(second.Start(), 0);
    StartRelay();
    auto browser = Browser();
    const QByteArray secondAuthority = "127.0.0.1:" + QByteArray::number(second.Port());
    EXPECT_TRUE(Exchange(browser, Get(OriginAuthority(), "/1")).endsWith("GET /1 HTTP/1.1"));
    EXPECT_TRUE(Exchange(browser, Get(OriginAuthority(), "/2")).endsWith("GET /2 HTTP/1.1"));
    EXPECT_TRUE(Exchange(browser, Get(secondAuthority, "/3")).endsWith("GET /3 HTTP/1.1"));
    EXPECT_TRUE(Exchange(browser, Get(OriginAuthority(), "/4")).endsWith("GET /4 HTTP/1.1"));
    // /1 and /2 share one origin connection. /3 replaces it with a connection to the second
    // server. /4 needs a new origin connection, which gives 2 accepts and 3 requests at the
    // origin.
    EXPECT_EQ(origin.Accepted(), 2);
    EXPECT_EQ(second.Accepted(), 1);
    EXPECT_EQ(origin.Requests().size(), 3);
}

TEST_F(RelayTest, GatewayConnectionReusedAcrossDestinations) {
    fixture::OriginServer second;
    ASSERT_NE(second.Start(), 0);
    UseGateway();
    StartRelay();
    auto browser = Browser();
    EXPECT_TRUE(Exchange(browser, Get(OriginAuthority(), "/1")).endsWith("GET /1 HTTP/1.1"));
    EXPECT_TRUE(Exchange(browser, Get("127.0.0.1:" + QByteArray::number(second.Port()), "/2"))
                    .endsWith("GET /2 HTTP/1.1"));
    // Both destinations travel over the single gateway connection, so a change of destination does
    // not replace it.
    EXPECT_EQ(gateway.Accepted(), 1);
}

TEST_F(RelayTest, IdleBrowserIsDisconnected) {
    StartRelay();
    auto browser = Browser();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(ClosedWithout(browser));
    const auto waited = std::chrono::steady_clock::now() - start;
    // The bounds bracket the fixture's idle time-out: the close must not come much earlier than
    // about a second, nor hang for several.
    EXPECT_GE(waited, 900ms);
    EXPECT_LT(waited, 3s);
}

TEST_F(RelayTest, HeadInPiecesIsCollectedAtTheStart) {
    StartRelay();
    auto browser = Browser();
    const QByteArray request = Get(OriginAuthority());
    // The head arrives in three pieces with pauses between them. The relay still has to assemble
    // it into one request before routing.
    ASSERT_TRUE(browser.Send(request.left(20)));
    std::this_thread::sleep_for(150ms);
    ASSERT_TRUE(browser.Send(request.mid(20, 20)));
    std::this_thread::sleep_for(150ms);
    EXPECT_TRUE(Exchange(browser, request.mid(40)).endsWith("origin GET /index.html HTTP/1.1"));

    // A head that never ends: neither a late one nor an endless one is waited for.
    auto late = Browser();
    ASSERT_TRUE(late.Send(request.left(20)));
    auto endless = Browser();
    ASSERT_TRUE(endless.Send("GET http://" + OriginAuthority() +
                             "/ HTTP/1.1\r\nX: " + QByteArray(70000, 'a')));
    EXPECT_TRUE(ClosedWithout(late));
    EXPECT_TRUE(ClosedWithout(endless));
    // Only the assembled request reaches the origin. Neither the late head nor the endless one
    // gets through.
    EXPECT_EQ(origin.Requests().size(), 1);
}

TEST_F(RelayTest, BodyBytesAreNeverRewritten) {
    StartRelay();
    auto browser = Browser();
    const QByteArray url = "http://" + OriginAuthority() + "/";
    // The body repeats the request's own absolute URL, which head rewriting would shorten. Sending
    // part of it with the head checks that the rewrite stops at the blank line.
    const QByteArray body = "first " + url + " | later " + url + "up";
    const QByteArray head = "POST " + url + "up HTTP/1.1\r\nHost: " + OriginAuthority() +
                            "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n";
    // Part of the body comes with the head, the rest in a later read.
    ASSERT_TRUE(browser.Send(head + body.left(20)));
    std::this_thread::sleep_for(100ms);
    EXPECT_TRUE(Exchange(browser, body.mid(20)).endsWith("origin POST /up HTTP/1.1"));
    ASSERT_EQ(origin.Requests().size(), 1);
    EXPECT_TRUE(origin.Requests()[0].endsWith("\r\n\r\n" + body));
}

TEST_F(RelayTest, ConnectionsAboveTheCapAreClosedAtOnce) {
    fixture::EchoServer echo;
    ASSERT_NE(echo.Start(), 0);
    relay.SetMaxConnections(2);
    StartRelay();
    const QByteArray connect =
        "CONNECT 127.0.0.1:" + QByteArray::number(echo.Port()) + " HTTP/1.1\r\n\r\n";
    // Two open tunnels hold both slots of the cap of 2 for as long as they stay open.
    fixture::Socket tunnels[2];
    for (auto& tunnel : tunnels) {
        tunnel = Browser();
        QByteArray reply;
        ASSERT_TRUE(tunnel.Send(connect) && tunnel.ReadUntil(reply, "\r\n\r\n", kWaitMs));
    }
    auto refused = Browser();
    // A third browser is closed without any reply, within 500 ms.
    EXPECT_TRUE(ClosedWithout(refused, nullptr, 500));

    tunnels[0].Close();
    // The wait polls for up to about one second (50 × 20 ms) for the relay to notice the closed
    // tunnel before the freed slot is tried.
    for (int i = 0; i < 50 && relay.ConnectionCount() > 1; ++i)
        std::this_thread::sleep_for(20ms);
    auto admitted = Browser();
    EXPECT_TRUE(
        Exchange(admitted, Get(OriginAuthority())).endsWith("origin GET /index.html HTTP/1.1"));
}

TEST_F(RelayTest, StoppingClosesEveryConnection) {
    fixture::EchoServer echo;
    ASSERT_NE(echo.Start(), 0);
    StartRelay();
    auto tunnel = Browser();
    QByteArray reply;
    ASSERT_TRUE(
        tunnel.Send("CONNECT 127.0.0.1:" + QByteArray::number(echo.Port()) + " HTTP/1.1\r\n\r\n"));
    ASSERT_TRUE(tunnel.ReadUntil(reply, "\r\n\r\n", kWaitMs));
    auto idle = Browser();
    const auto start = std::chrono::steady_clock::now();
    relay.SetActive(false);
    // Stopping must not wait for the open tunnel or the idle browser. It returns quickly with no
    // connections left, and both sockets see the close.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms);
    EXPECT_EQ(relay.ConnectionCount(), 0);
    EXPECT_TRUE(ClosedWithout(tunnel, nullptr, 500));
    EXPECT_TRUE(ClosedWithout(idle, nullptr, 500));

    // ":0" is the value an unset gateway reads back as. Setting it must now succeed, and after
    // that the relay starts and serves again.
    relay.SetGatewayProxy(":0"); // settings may change now
    StartRelay();
    auto again = Browser();
    EXPECT_TRUE(
        Exchange(again, Get(OriginAuthority())).endsWith("origin GET /index.html HTTP/1.1"));
}

} // namespace
