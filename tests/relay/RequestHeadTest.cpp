/*
 * Table-driven checks of the request-head helpers the relay uses. ParseRequestHead takes a
 * lower-cased method, host and port from the first complete head of a chunk. StartsWithRequestLine
 * decides whether a chunk opens a request, and IsGatewayHost matches a host against a list of
 * substrings. AddProxyCredentials and StripAbsoluteUrl rewrite the head in place. Each row carries
 * its own input and expected result and is printed with any failure, so a change in parsing shows
 * up as a named row.
 */
#include "relay/RequestHead.h"
#include "platform/Exception.h"

#include <gtest/gtest.h>

namespace {

// One row: the chunk, whether parsing should succeed, and the method, host and port expected when
// it does.
struct ParseCase {
    const char* chunk;
    bool ok;
    const char* method;
    const char* host;
    int port;
};

// The rows show the defaults: a request without a port gets 80 and a CONNECT without one gets 443.
// Method and host come back lower-cased, and spaces and tabs around the Host value are dropped.
TEST(RequestHead, ParsesMethodHostAndPort) {
    const ParseCase cases[] = {
        {"GET http://a.b/index.html HTTP/1.1\r\nHost: a.b\r\n\r\n", true, "get", "a.b", 80},
        {"GET / HTTP/1.1\r\nHost: A.B:8080\r\n\r\n", true, "get", "a.b", 8080},
        {"GET / HTTP/1.1\r\nhOsT: \t a.b \r\n\r\n", true, "get", "a.b", 80},
        {"CONNECT a.b:443 HTTP/1.1\r\nHost: a.b:443\r\n\r\n", true, "connect", "a.b", 443},
        {"CONNECT a.b HTTP/1.1\r\n\r\n", true, "connect", "a.b", 443},
        {"connect A.B:8443 HTTP/1.1\r\n\r\n", true, "connect", "a.b", 8443},
        // The host comes from the Host header, never from a "host:" in the request line.
        {"GET /?host:x.y HTTP/1.1\r\nHost: a.b\r\n\r\n", true, "get", "a.b", 80},
        {"GET http://localhost:8080/x HTTP/1.1\r\nHOST: localhost:8080\r\n\r\n", true, "get",
         "localhost", 8080},
        {"GET / HTTP/1.1\r\nX-Host: x.y\r\nHost: a.b\r\n\r\n", true, "get", "a.b", 80},
        // Not the start of a request: the rest of a body that happens to hold a header.
        {"x=1\r\nhost: c.d\r\n\r\n", false, "", "", 0},
        {"GET /\r\nHost: a.b\r\n\r\n", false, "", "", 0},
        {"G(T / HTTP/1.1\r\nHost: a.b\r\n\r\n", false, "", "", 0},
        // Only the first head counts; a later one in the chunk is body.
        {"POST / HTTP/1.1\r\nHost: a.b\r\n\r\nGET / HTTP/1.1\r\nHost: c.d\r\n\r\n", true, "post",
         "a.b", 80},
        {"GET / HTTP/1.1\r\nHost: a.b\r\n", false, "", "", 0},          // head not complete
        {"GET / HTTP/1.1\r\nAccept: */*\r\n\r\n", false, "get", "", 0}, // no host
        {"CONNECT a.b:443\r\n\r\n", false, "connect", "", 0},           // no space after target
        {"", false, "", "", 0},
    };
    // Each row gets a fresh head, so nothing is left over from the previous row.
    for (const ParseCase& c : cases) {
        TRequestHead head;
        EXPECT_EQ(ParseRequestHead(c.chunk, head), c.ok) << c.chunk;
        // Fields of a failed parse are not checked, so the method given in the no-host and
        // no-space rows only documents the row.
        if (!c.ok) continue;
        EXPECT_EQ(head.Method, c.method) << c.chunk;
        EXPECT_EQ(head.Host, c.host) << c.chunk;
        EXPECT_EQ(head.Port, c.port) << c.chunk;
    }
}

// A request line needs a method, a single space, a target, a single space and an HTTP/1.x version
// ending in CRLF. A leading space, a doubled space, a method with control bytes and an unfinished
// line are all refused.
TEST(RequestHead, RequestLineStartsARequest) {
    EXPECT_TRUE(StartsWithRequestLine("GET / HTTP/1.1\r\n"));
    EXPECT_TRUE(StartsWithRequestLine("M-SEARCH * HTTP/1.0\r\nbody"));
    EXPECT_FALSE(StartsWithRequestLine("GET / HTTP/1.1"));      // line not complete
    EXPECT_FALSE(StartsWithRequestLine(" GET / HTTP/1.1\r\n")); // no method
    EXPECT_FALSE(StartsWithRequestLine("GET  HTTP/1.1\r\n"));   // no target
    // A version 2 line is refused even though it is otherwise complete.
    EXPECT_FALSE(StartsWithRequestLine("GET / HTTP/2\r\n"));
    EXPECT_FALSE(StartsWithRequestLine("\x16\x03\x01 x HTTP/1.1\r\n"));
}

// A port that is not a number throws EConvertError instead of returning false, both in the Host
// header and in a CONNECT target with nothing after the colon, so callers must catch it.
TEST(RequestHead, BadPortRaisesConversionError) {
    TRequestHead head;
    EXPECT_THROW(ParseRequestHead("GET / HTTP/1.1\r\nHost: a.b:abc\r\n\r\n", head), EConvertError);
    EXPECT_THROW(ParseRequestHead("CONNECT a.b: HTTP/1.1\r\n\r\n", head), EConvertError);
}

// Each entry is tested as a plain, case-sensitive substring, and one matching entry of several is
// enough. "." catches every dotted name or address but not a dotless name such as intranet, and an
// empty list matches nothing.
TEST(RequestHead, GatewayHostIsCaseSensitiveSubstringMatch) {
    const QStringList dot{"."};
    EXPECT_TRUE(IsGatewayHost("a.b", dot));
    EXPECT_TRUE(IsGatewayHost("10.0.0.1", dot));
    EXPECT_FALSE(IsGatewayHost("intranet", dot));
    EXPECT_FALSE(IsGatewayHost("a.b", {}));
    EXPECT_TRUE(IsGatewayHost("www.example.org", {"nomatch", "example"}));
    EXPECT_FALSE(IsGatewayHost("a.b", {"A.B"}));
}

// The new line goes right before the blank line that ends the first head, after any existing
// Proxy-Authorization line, which stays. The later blank line inside the body is left alone, and a
// chunk without a complete head is not changed.
TEST(RequestHead, CredentialsBecomeLastLineOfFirstHead) {
    QByteArray chunk =
        "GET / HTTP/1.1\r\nHost: a\r\nProxy-Authorization: Basic old\r\n\r\nbody\r\n\r\n";
    AddProxyCredentials(chunk, "dTpw");
    EXPECT_EQ(chunk, "GET / HTTP/1.1\r\nHost: a\r\nProxy-Authorization: Basic old\r\n"
                     "Proxy-Authorization: Basic dTpw\r\n\r\nbody\r\n\r\n");
    QByteArray partial = "GET / HTTP/1.1\r\nHost: a\r\n";
    AddProxyCredentials(partial, "dTpw");
    EXPECT_EQ(partial, "GET / HTTP/1.1\r\nHost: a\r\n");
}

// The absolute target is cut to origin form, and header values such as Referer lose the same
// scheme and authority only when the letters match case for case. Bytes after the head, and a URL
// inside an origin-form target, are kept as they were sent.
TEST(RequestHead, StripAbsoluteUrlRewritesHeadOnly) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"GET http://a.b/a HTTP/1.1\r\nReferer: http://a.b/b\r\n\r\n",
         "GET /a HTTP/1.1\r\nReferer: /b\r\n\r\n"},
        // Body bytes of the same chunk stay as sent.
        {"POST http://a.b:81/up HTTP/1.1\r\nContent-Length: 17\r\n\r\nsee http://a.b:81/",
         "POST /up HTTP/1.1\r\nContent-Length: 17\r\n\r\nsee http://a.b:81/"},
        {"GET /a HTTP/1.1\r\n\r\n", "GET /a HTTP/1.1\r\n\r\n"},        // already origin form
        {"GET http://a.b/a HTTP/1.1", "GET http://a.b/a HTTP/1.1"},    // no line end
        {"GET http://A.B/a HTTP/1.1\r\nReferer: http://a.b/b\r\n\r\n", // case-sensitive
         "GET /a HTTP/1.1\r\nReferer: http://a.b/b\r\n\r\n"},
        // Only the target's scheme and authority go; an empty path becomes "/".
        {"GET http://a.b HTTP/1.1\r\nHost: a.b\r\n\r\n", "GET / HTTP/1.1\r\nHost: a.b\r\n\r\n"},
        {"GET http://a.b:81?q=1 HTTP/1.1\r\n\r\n", "GET /?q=1 HTTP/1.1\r\n\r\n"},
        {"GET /go?to=http://x.y/z HTTP/1.1\r\n\r\n", "GET /go?to=http://x.y/z HTTP/1.1\r\n\r\n"},
    };
    for (const auto& c : cases) {
        QByteArray chunk = c.in;
        StripAbsoluteUrl(chunk);
        EXPECT_EQ(chunk, c.out) << c.in;
    }
}

} // namespace
