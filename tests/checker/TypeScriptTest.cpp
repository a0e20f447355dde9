/*
 * Tests TTypeScript's answers to type.php requests and the FormDataField parser it reads form
 * fields with. These cover the type letter derived from forwarding headers, the showip reply built
 * from the caller's address and an injected clock, and the lines of a type answer. The clock is
 * passed in as a function, so pings are deterministic.
 */
#include "service/TypeScript.h"
#include "service/FormData.h"

#include <gtest/gtest.h>

namespace {

using Headers = QList<QPair<QByteArray, QByteArray>>;

const QByteArray kForm = "multipart/form-data; boundary=XyZ";

QByteArray FormBody(const QByteArray& name, const QByteArray& value) {
    // A decoy "other" part comes first, so the parser must select a part by its name, not by its
    // position.
    return "--XyZ\r\nContent-Disposition: form-data; name=\"other\"\r\n\r\nzz\r\n"
           "--XyZ\r\nContent-Disposition: form-data; name=\"" +
           name + "\"\r\n\r\n" + value + "\r\n--XyZ--\r\n";
}

TTypeRequest TypeRequest(const QByteArray& query, const QByteArray& field2, Headers headers = {}) {
    headers.append({"Content-Type", kForm});
    // The fields are method, target, headers, body and peer address.
    return {"POST", "/type.php?" + query, headers, FormBody("field2", field2), "127.0.0.1"};
}

} // namespace

TEST(TypeScript, TypeLetterFromForwardingHeaders) {
    const struct {
        Headers headers;
        QByteArray letter;
    } cases[] = {
        {{}, "e"},
        {{{"Accept", "*/*"}, {"Proxy-Connection", "close"}}, "e"},
        {{{"Via", "1.1 cache"}}, "a"},
        {{{"X-Forwarded-For", "10.9.9.9"}}, "a"},
        {{{"x-forwarded-for", "198.51.100.7"}}, "t"},
        {{{"Via", "1.1 cache"}, {"X-Forwarded-For", "10.0.0.1, 198.51.100.7"}}, "t"},
        {{{"Forwarded", "for=198.51.100.7;proto=http"}}, "t"},
        {{{"X-Real-IP", "198.51.100.70"}}, "a"}, // another address that merely starts alike
    };
    // "e" means no forwarding headers, "a" means forwarding headers that do not name the checked
    // address, and "t" means one names it. Header names match case-insensitively, and an address
    // must match a whole list entry, not just a prefix.
    for (const auto& c : cases)
        EXPECT_EQ(TTypeScript::TypeLetter(c.headers, "198.51.100.7"), c.letter);
}

TEST(TypeScript, ShowIpAnswersCallerAndClock) {
    const TTypeScript script([] { return 1700000000.125; });
    const TTypeReply reply = script.Answer({"GET", "/type.php?showip=", {}, {}, "192.0.2.4"});
    EXPECT_EQ(reply.Status, 200);
    // The body holds the peer address, then the clock value.
    EXPECT_EQ(reply.Body, "192.0.2.4\n1700000000.125\n");
    // Without the showip parameter the request gets status 400.
    EXPECT_EQ(script.Answer({"GET", "/type.php", {}, {}, "192.0.2.4"}).Status, 400);
}

TEST(TypeScript, TypeAnswerLines) {
    TTypeScript script([] { return 1000.5; });
    script.SetBotnetList([](const QByteArray& proxy) { return proxy == "192.0.2.9:8080"; });
    const QByteArray g = "0A1B2C3D-0000-4000-8000-00000000000F";
    // Ping is clock minus the time parameter to three decimals: 1000.5 - 1000.25 gives 0.250. The
    // botnet line is b or p when a proxy is given (its %3A decoded), and empty when none is. The
    // last line is y only when field2 equals field1.
    const struct {
        TTypeRequest request;
        QByteArray body;
    } cases[] = {
        {TypeRequest("userip=192.0.2.1&proxy=192.0.2.9:8080&time=1000.25&field1=" + g, g),
         "Qm7rTz2KpLw9VxNa\ne\nb\n0.250\ny\n"},
        {TypeRequest("userip=192.0.2.1&proxy=192.0.2.8%3A80&time=1000&field1=" + g, g,
                     {{"Via", "x"}}),
         "Qm7rTz2KpLw9VxNa\na\np\n0.500\ny\n"},
        // No botnet question; a clock ahead of ours gives no negative ping; body lost.
        {TypeRequest("userip=192.0.2.1&time=2000&field1=" + g, "other"),
         "Qm7rTz2KpLw9VxNa\ne\n\n0.000\nn\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(script.Answer(c.request).Body, c.body);
}

TEST(TypeScript, FormFieldParsing) {
    EXPECT_EQ(FormDataField(kForm, FormBody("field2", "v a l"), "field2"), "v a l");
    EXPECT_EQ(FormDataField(kForm, FormBody("field2", ""), "field2"), "");
    // An empty value comes back empty but not null; null is kept for an absent field.
    EXPECT_FALSE(FormDataField(kForm, FormBody("field2", ""), "field2").isNull());
    // The name must match exactly, so "field22" does not satisfy "field2".
    EXPECT_TRUE(FormDataField(kForm, FormBody("field22", "v"), "field2").isNull());
    EXPECT_TRUE(FormDataField("text/plain", FormBody("field2", "v"), "field2").isNull());
    // A part cut off before its header end and closing boundary yields null.
    EXPECT_TRUE(
        FormDataField(kForm, "--XyZ\r\nContent-Disposition: form-data; name=\"field2\"", "field2")
            .isNull());
    // A quoted boundary parameter is accepted as well.
    EXPECT_EQ(
        FormDataField("multipart/form-data; boundary=\"XyZ\"", FormBody("field2", "q"), "field2"),
        "q");
}
