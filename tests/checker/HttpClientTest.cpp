/*
 * Exercises THttpClient against local fixture servers: an OriginServer whose answers come from
 * Reply, plus an UpstreamProxy, a TLS origin and DripServer, which paces or stalls its body. Reply
 * picks its answer from the request path: redirect chains, chosen statuses, compressed bodies, a
 * Latin-1 byte, or an echo of the request. Echoed requests let a test read what the client sent
 * straight out of the returned body. Each fixture test gets a fresh origin started in SetUp and a
 * default client. The time-out and abort tests build their own client and server outside the
 * fixture.
 */
#include "platform/HttpClient.h"
#include "platform/HttpAbort.h"
#include "support/OriginServer.h"
#include "support/TlsOrigin.h"
#include "support/UpstreamProxy.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <future>
#include <thread>

using fixture::OriginServer;

namespace {

QString Url(int port, const QByteArray& path = "/") {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(QString::fromLatin1(path));
}

// zlib stream (deflate) or gzip wrapping of `data`.
QByteArray Compress(const QByteArray& data, bool gzip) {
    z_stream z{};
    // windowBits 31 (15 plus 16) makes zlib write a gzip header and trailer, while 15 writes a
    // zlib header; the return codes are not checked.
    deflateInit2(&z, 9, Z_DEFLATED, gzip ? 31 : 15, 8, Z_DEFAULT_STRATEGY);
    // deflateBound gives the worst-case output size for this input, with 32 spare bytes added, so
    // a single Z_FINISH call can complete into this buffer.
    QByteArray out(int(deflateBound(&z, uLong(data.size()))) + 32, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    // Trims the buffer down to the bytes deflate actually wrote.
    out.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    return out;
}

// Paths "/hop/N" redirect to "/hop/N-1"; "/hop/0" answers; "/status/N" answers status N;
// "/gzip" and "/deflate" answer encoded bodies; anything else echoes the request.
QByteArray Reply(const QByteArray& head, const QByteArray& body) {
    // The request line "GET /hop/3 HTTP/1.1" splits on spaces and element 1 is the path; value()
    // yields an empty array if the line has no space.
    const QByteArray path = head.split(' ').value(1);
    if (path.startsWith("/hop/")) {
        // "/hop/2" redirects to "/hop/1", which redirects to "/hop/0", which answers "arrived", so
        // "/hop/N" costs exactly N redirects.
        const int n = path.mid(5).toInt();
        if (n == 0) return OriginServer::Response("arrived");
        return "HTTP/1.1 302 Found\r\nLocation: /hop/" + QByteArray::number(n - 1) +
               "\r\nContent-Length: 0\r\n\r\n";
    }
    // "/status/404" passes "404 Custom" as Response's second argument;
    // NonSuccessStatusRaisesWithStatus expects "HTTP/1.1 404 Custom" back as the error message.
    if (path.startsWith("/status/"))
        return OriginServer::Response("status page", path.mid(8) + " Custom");
    if (path == "/gzip" || path == "/deflate") {
        // The header value is the path without its slash ("gzip" or "deflate"), matching the
        // wrapper Compress was asked for.
        const QByteArray encoded = Compress("decoded text", path == "/gzip");
        return "HTTP/1.1 200 OK\r\nContent-Encoding: " + path.mid(1) +
               "\r\nContent-Length: " + QByteArray::number(encoded.size()) + "\r\n\r\n" + encoded;
    }
    // A single byte 0xE9 declared as ISO-8859-1, which the client must decode to U+00E9 rather
    // than treat as UTF-8.
    if (path == "/latin1")
        return "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=ISO-8859-1\r\n"
               "Content-Length: 1\r\n\r\n\xe9";
    // Echoing the head and body lets tests inspect the request line and headers the client
    // produced.
    return OriginServer::Response(head + body);
}

class HttpClientTest : public ::testing::Test {
protected:
    OriginServer origin;
    THttpClient client;

    void SetUp() override {
        origin.SetReply(Reply);
        // Start returns the port; zero ends the test here, before any request is made.
        ASSERT_NE(origin.Start(), 0);
    }
};

TEST_F(HttpClientTest, GetSendsCloseAndUserAgentAndReturnsBody) {
    client.SetUserAgent("Agent/1.0 (test)");
    const QString text = client.Get(Url(origin.Port(), "/page"));
    EXPECT_TRUE(text.startsWith("GET /page HTTP/1.1\r\n"));
    EXPECT_TRUE(text.contains("Connection: close\r\n"));
    EXPECT_TRUE(text.contains("User-Agent: Agent/1.0 (test)\r\n"));
    // The client must not send an Expect header.
    EXPECT_FALSE(text.contains("Expect:"));
    EXPECT_EQ(client.ResponseCode(), 200);
    // GetBytes returns the raw body, whose first 15 bytes are the start of the echoed request
    // line.
    EXPECT_EQ(client.GetBytes(Url(origin.Port(), "/bytes")).left(15), "GET /bytes HTTP");
}

TEST_F(HttpClientTest, DecodesContentEncodingsAndCharset) {
    EXPECT_EQ(client.Get(Url(origin.Port(), "/gzip")), "decoded text");
    EXPECT_EQ(client.Get(Url(origin.Port(), "/deflate")), "decoded text");
    EXPECT_EQ(client.Get(Url(origin.Port(), "/latin1")), QString(QChar(0xe9)));
}

TEST_F(HttpClientTest, RedirectsFollowedUpToFifteen) {
    // "/hop/15" needs 15 redirects, all of which are followed; "/hop/16" needs one more than the
    // limit and raises.
    EXPECT_EQ(client.Get(Url(origin.Port(), "/hop/15")), "arrived");
    EXPECT_THROW(client.Get(Url(origin.Port(), "/hop/16")), EHttpError);
    // With redirects off, the 302 itself surfaces as an EHttpError carrying that status.
    client.SetHandleRedirects(false);
    try {
        client.Get(Url(origin.Port(), "/hop/1"));
        FAIL() << "a redirect that is not followed is no success";
    } catch (const EHttpError& e) {
        EXPECT_EQ(e.Status(), 302);
    }
}

TEST_F(HttpClientTest, NonSuccessStatusRaisesWithStatus) {
    // A status of 0 in a case means Get must succeed without raising.
    const struct {
        QByteArray path;
        int status;
    } cases[] = {{"/status/404", 404},
                 {"/status/500", 500},
                 {"/status/201", 0},
                 {"/status/403", 403},
                 {"/status/301", 301}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.constData());
        try {
            client.Get(Url(origin.Port(), c.path));
            EXPECT_EQ(c.status, 0) << "no error raised";
        } catch (const EHttpError& e) {
            EXPECT_EQ(e.Status(), c.status);
            // The message is the status line as sent: "HTTP/1.1 " plus the code plus " Custom".
            EXPECT_EQ(e.Message(), "HTTP/1.1 " + c.path.mid(8) + " Custom");
        }
    }
}

TEST_F(HttpClientTest, NetworkErrorsCarryNoStatus) {
    // The listener is started only to obtain a free port and is then stopped, so a connect to that
    // port is expected to fail without any HTTP reply.
    fixture::Listener closed([](fixture::Socket&) {});
    const int port = closed.Start();
    closed.Stop(); // nothing listens there any more
    try {
        client.Get(Url(port));
        FAIL();
    } catch (const EHttpError& e) {
        // Status 0 marks a failure that produced no HTTP status.
        EXPECT_EQ(e.Status(), 0);
        EXPECT_FALSE(e.Message().isEmpty());
    }
    // An unsupported scheme also surfaces as EHttpError.
    EXPECT_THROW(client.Get("ftp://127.0.0.1/"), EHttpError);
}

TEST_F(HttpClientTest, PostsMultipartForm) {
    const QString reply =
        client.PostMultipart(Url(origin.Port(), "/form?a=1"),
                             {{"field2", "ABC-123"}, {"other", QByteArray("x\r\ny", 4)}});
    EXPECT_TRUE(reply.startsWith("POST /form?a=1 HTTP/1.1\r\n"));
    EXPECT_TRUE(reply.contains("Content-Type: multipart/form-data; boundary="));
    EXPECT_TRUE(reply.contains("name=\"field2\"\r\n\r\nABC-123\r\n"));
    EXPECT_TRUE(reply.contains("name=\"other\"\r\n\r\nx\r\ny\r\n"));
}

TEST_F(HttpClientTest, ProxyGetsAbsoluteFormWithoutCredentials) {
    fixture::UpstreamProxy proxy;
    ASSERT_NE(proxy.Start(), 0);
    client.SetProxy("127.0.0.1", proxy.Port());
    // The body is the origin's echo, showing the origin received the path in origin form.
    EXPECT_TRUE(client.Get(Url(origin.Port(), "/via")).startsWith("GET /via HTTP/1.1"));
    ASSERT_EQ(proxy.Heads().size(), 1);
    const QByteArray head = proxy.Heads().first();
    // The proxy itself receives the absolute-form target with host and port.
    EXPECT_TRUE(head.startsWith("GET http://127.0.0.1:" + QByteArray::number(origin.Port()) +
                                "/via HTTP/1.1\r\n"));
    EXPECT_FALSE(head.toLower().contains("proxy-authorization"));

    client.ClearProxy();
    client.Get(Url(origin.Port(), "/direct"));
    // After ClearProxy the count stays at one, so the second request went direct.
    EXPECT_EQ(proxy.Heads().size(), 1);
}

// The environment's proxy variables must neither add a proxy nor bypass the one set.
TEST_F(HttpClientTest, EnvironmentProxiesAreIgnored) {
    fixture::UpstreamProxy proxy;
    ASSERT_NE(proxy.Start(), 0);
    // If the client honoured http_proxy, the direct request would be sent to port 1 and fail.
    qputenv("http_proxy", "http://127.0.0.1:1");
    // If the client honoured no_proxy, the loopback request would skip the configured proxy and
    // Heads would stay empty.
    qputenv("no_proxy", "127.0.0.1,localhost");
    EXPECT_NO_THROW(client.Get(Url(origin.Port(), "/direct")));
    client.SetProxy("127.0.0.1", proxy.Port());
    client.Get(Url(origin.Port(), "/proxied"));
    qunsetenv("http_proxy");
    qunsetenv("no_proxy");
    EXPECT_EQ(proxy.Heads().size(), 1);
}

TEST_F(HttpClientTest, HttpsThroughProxyUsesConnect) {
    fixture::TlsOrigin tls("secret page");
    ASSERT_NE(tls.Start(), 0);
    fixture::UpstreamProxy proxy;
    ASSERT_NE(proxy.Start(), 0);
    const QString url = QStringLiteral("https://127.0.0.1:%1/").arg(tls.Port());
    // Trusts the fixture's CA so its certificate validates.
    client.SetCaFile(tls.CaFile());
    client.SetProxy("127.0.0.1", proxy.Port());
    EXPECT_EQ(client.Get(url), "secret page");
    ASSERT_EQ(proxy.Heads().size(), 1);
    // HTTPS through a proxy opens a CONNECT tunnel, so the proxy sees only that one head and none
    // of the encrypted request.
    EXPECT_TRUE(proxy.Heads().first().startsWith("CONNECT 127.0.0.1:"));

    // A certificate nobody vouches for is refused.
    THttpClient untrusting;
    // A fresh client has no CA file set, so verification of the fixture certificate fails.
    EXPECT_THROW(untrusting.Get(url), EHttpError);
}

TEST_F(HttpClientTest, ProxyRefusingConnectFailsHttps) {
    fixture::UpstreamProxy proxy;
    // The proxy refuses CONNECT with 405, so no tunnel is opened and the request must fail.
    proxy.SetConnectReply("HTTP/1.1 405 Method Not Allowed\r\nContent-Length: 0\r\n\r\n");
    ASSERT_NE(proxy.Start(), 0);
    client.SetProxy("127.0.0.1", proxy.Port());
    EXPECT_THROW(client.Get(QStringLiteral("https://127.0.0.1:%1/").arg(origin.Port())),
                 EHttpError);
}

TEST_F(HttpClientTest, BodyBeyondCapFails) {
    // The cap is inclusive: a 1000-byte body passes and a 1001-byte body raises.
    client.SetMaxBodySize(1000);
    EXPECT_NO_THROW(client.GetBytes(Url(origin.Port(), "/x")));
    OriginServer big; // default replies: "/bytes/N" answers N bytes
    ASSERT_NE(big.Start(), 0);
    EXPECT_EQ(client.GetBytes(Url(big.Port(), "/bytes/1000")).size(), 1000);
    EXPECT_THROW(client.GetBytes(Url(big.Port(), "/bytes/1001")), EHttpError);
}

// A server that sends the head, then the body in `pieces` bytes `gapMs` apart, or stalls
// for ever after the head when pieces is 0.
class DripServer {
public:
    // With pieces 0 the head announces Content-Length 1 but no byte follows; the handler then
    // waits up to 60 s for the peer to close.
    DripServer(int pieces, int gapMs)
        : FListener([pieces, gapMs](fixture::Socket& client) {
              QByteArray request;
              if (!client.ReadUntil(request, "\r\n\r\n", 5000)) return;
              const int length = pieces == 0 ? 1 : pieces;
              client.Send("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(length) +
                          "\r\n\r\n");
              if (pieces == 0) {
                  client.ReadToClose(60000);
                  return;
              }
              for (int i = 0; i < pieces; ++i) {
                  // ReadSome waits up to gapMs, so the pause between pieces is at most gapMs.
                  client.ReadSome(gapMs); // a pause that ends early when the fixture stops
                  // A failed send means the client has gone, so the loop stops.
                  if (!client.Send("x")) return;
              }
          }) {}
    int Start() { return FListener.Start(); }
    int Port() const { return FListener.Port(); }
    int Accepted() const { return FListener.Accepted(); }

private:
    fixture::Listener FListener;
};

TEST(HttpClientTimeout, ReadTimeoutCountsFromTheLastByte) {
    // About 2 s in total exceeds the 1500 ms read time-out, so success shows the timer restarts
    // with each byte.
    DripServer drip(20, 100); // two seconds in all, never more than 0.1 s without a byte
    ASSERT_NE(drip.Start(), 0);
    THttpClient client;
    client.SetReadTimeout(1500);
    EXPECT_EQ(client.GetBytes(Url(drip.Port())).size(), 20);

    DripServer stall(0, 0);
    ASSERT_NE(stall.Start(), 0);
    try {
        client.GetBytes(Url(stall.Port()));
        FAIL();
    } catch (const EHttpError& e) {
        // The stalled server never sends its body, so the 1500 ms read time-out fires with exactly
        // this message.
        EXPECT_EQ(e.Message(), "Read timed out");
    }
}

TEST(HttpClientAbort, AbortFromAnotherThreadEndsASilentTransfer) {
    DripServer stall(0, 0);
    ASSERT_NE(stall.Start(), 0);
    THttpAbort abort;
    // The request runs on another thread; the returned string reports whether it finished, was
    // aborted, or failed with another error.
    auto result = std::async(std::launch::async, [&] {
        THttpClient client(&abort); // no read time-out: only the abort can end it
        try {
            client.Get(Url(stall.Port()));
            return QStringLiteral("finished");
        } catch (const EHttpAborted&) {
            return QStringLiteral("aborted");
        } catch (const EHttpError& e) {
            return e.Message();
        }
    });
    // Waits until the server has accepted, so Abort hits a transfer already in progress rather
    // than one not yet connected.
    while (stall.Accepted() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    abort.Abort();
    EXPECT_EQ(result.get(), "aborted");

    // The switch stays raised: later requests of its clients fail before connecting.
    THttpClient later(&abort);
    EXPECT_THROW(later.Get(Url(stall.Port())), EHttpAborted);
    // The accepted count stays at one, proving the later request never connected.
    EXPECT_EQ(stall.Accepted(), 1);
}

} // namespace
