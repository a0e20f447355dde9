/*
 * Starts the service through fixture::ServiceRunner on a proxy file built from a sample text, and
 * drives it over HTTP with THttpClient. The tests cover the filtered proxy list, the country and
 * port list, the version reply, the type script reached through fake proxies, and the FAQ and home
 * pages. A list request is a multipart POST built from a default form with one field changed. Its
 * reply comes back compressed and is inflated before it is compared. Errors the client throws are
 * turned into status codes, so every request can be checked by number.
 */
#include "service/Service.h"
#include "platform/HttpClient.h"
#include "settings/ExtendedClasses.h"
#include "support/FakeProxy.h"
#include "support/ServiceRunner.h"

#include <QBuffer>
#include <gtest/gtest.h>

namespace {

// address:port|code|country|rating|types|ssl|post|speed|ping|uptime
const QByteArray kProxies = "# sample\n"
                            "10.0.0.1:8080|US|United States|8|e|y|y|120|1.5|98\n"
                            "10.0.0.2:3128|DE|Germany|6|a|n|y|40|3|90\n"
                            "10.0.0.3:80|US|United States|4|t|y|n|50|2|80\n"
                            "10.0.0.4:8080|FR|France|10|ae|n|n|300|0.5|100\n"
                            "not a record\n";

const QList<THttpFormField> kDefaultForm = {
    {"lang", "english"}, {"cc", ""},     {"ssl", "any"},  {"speed", "10"},  {"port", ""},
    {"ping", "15"},      {"type", "23"}, {"post", "any"}, {"uptime", "70"}, {"uptimeinhours", "0"},
    {"interval", "15"}};

// The value is replaced in the field with the matching name. A name that is not among the defaults
// leaves the form unchanged.
QList<THttpFormField> FormWith(const QByteArray& name, const QByteArray& value) {
    QList<THttpFormField> form = kDefaultForm;
    for (THttpFormField& f : form)
        if (f.Name == name) f.Value = value;
    return form;
}

// The parameter is taken by value because QBuffer needs a non-const array to wrap.
QByteArray Inflated(QByteArray bytes) {
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return stream::Inflate(buffer);
}

// Posts the form to the proxylist target and returns the reply inflated to plain text.
QByteArray ListText(const QString& base, const QList<THttpFormField>& form) {
    THttpClient client;
    return Inflated(client.PostMultipartBytes(base + "/engine/index2.php?proxylist=", form));
}

// The addresses of a list reply, in order.
QByteArrayList Addresses(const QByteArray& text) {
    QByteArrayList result;
    // Blank lines are skipped. A line without '|' is taken whole, so an error reply yields the
    // single entry "error".
    for (const QByteArray& line : text.split('\n'))
        if (!line.trimmed().isEmpty()) result.append(line.left(line.indexOf('|')));
    return result;
}

// A thrown EHttpError gives its own status. Otherwise the status is the response code the client
// recorded.
int StatusOf(const std::function<void(THttpClient&)>& request) {
    THttpClient client;
    try {
        request(client);
    } catch (const EHttpError& e) {
        return e.Status();
    }
    return client.ResponseCode();
}

} // namespace

TEST(ServiceList, FiltersByTheFieldsItCanHonour) {
    fixture::ServiceRunner service(kProxies);
    const QString base = service.Start();
    ASSERT_FALSE(base.isEmpty());
    const struct {
        QByteArray field, value;
        QByteArrayList expected;
    } cases[] = {
        {"type", "23", {"10.0.0.1:8080", "10.0.0.2:3128", "10.0.0.4:8080"}}, // the defaults
        {"type", "any", {"10.0.0.1:8080", "10.0.0.2:3128", "10.0.0.3:80", "10.0.0.4:8080"}},
        {"type", "1", {"10.0.0.3:80"}},
        {"type", "2", {"10.0.0.2:3128", "10.0.0.4:8080"}},
        {"type", "3", {"10.0.0.1:8080", "10.0.0.4:8080"}},
        {"cc", "us", {"10.0.0.1:8080"}},
        {"port", "8080", {"10.0.0.1:8080", "10.0.0.4:8080"}},
        {"ssl", "2", {"10.0.0.1:8080"}},
        {"ssl", "1", {"10.0.0.2:3128", "10.0.0.4:8080"}},
        {"post", "1", {"10.0.0.4:8080"}},
        {"speed", "200", {"10.0.0.4:8080"}},
        {"ping", "1", {"10.0.0.4:8080"}},
        {"uptime", "99", {"10.0.0.4:8080"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Addresses(ListText(base, FormWith(c.field, c.value))), c.expected)
            << c.field.constData() << "=" << c.value.constData();
}

TEST(ServiceList, LinesReadAsTheProgramParsesThem) {
    fixture::ServiceRunner service(kProxies);
    const QString base = service.Start();
    const QByteArray text = ListText(base, FormWith("cc", "de"));
    // A line is address, code, country in quotes and rating, separated by bars and ended by CRLF.
    EXPECT_EQ(text, "10.0.0.2:3128|DE|\"Germany\"|6\r\n") << text.constData();
    EXPECT_EQ(ListText(base, FormWith("cc", "fr")), "10.0.0.4:8080|FR|\"France\"|10\r\n");
}

TEST(ServiceList, EmptyMissingOrUnmatchedGivesTheErrorReply) {
    fixture::ServiceRunner service("# nothing yet\n");
    const QString base = service.Start();
    const QByteArray faq = (base + "/faq.php").toUtf8();
    // The file holds only a comment line, which counts as an empty list. The error reply ends with
    // the service's FAQ address.
    EXPECT_EQ(ListText(base, kDefaultForm),
              "error|The proxy list is empty at the moment|" + faq + "\r\n");
    // A changed file is read again, and the cached reply goes with it.
    ASSERT_TRUE(service.WriteProxies(kProxies));
    // Three, not four: the line "not a record" is skipped and the default type drops the
    // transparent record.
    EXPECT_EQ(Addresses(ListText(base, kDefaultForm)).size(), 3);
    EXPECT_EQ(ListText(base, FormWith("cc", "jp")),
              "error|No proxy server matches your filter|" + faq + "\r\n");
    // A missing file gives the same reply as an empty one.
    QFile::remove(service.ProxyFile());
    EXPECT_TRUE(ListText(base, kDefaultForm).startsWith("error|The proxy list is empty"));
}

TEST(ServiceList, BadInputGetsA400) {
    fixture::ServiceRunner service(kProxies);
    const QString base = service.Start();
    const QString list = base + "/engine/index2.php?proxylist=";
    // Each value is out of range or not a number: type 4, ssl "yes", speed "fast", port 70000
    // (above 65535), ping -1.
    for (const auto& bad : QList<QPair<QByteArray, QByteArray>>{
             {"type", "4"}, {"ssl", "yes"}, {"speed", "fast"}, {"port", "70000"}, {"ping", "-1"}})
        EXPECT_EQ(StatusOf([&](THttpClient& c) {
                      c.PostMultipartBytes(list, FormWith(bad.first, bad.second));
                  }),
                  400)
            << bad.first.constData();
    // A proxylist request without a form body, and an unknown query key, are both refused with
    // 400. An unknown path gets 404.
    EXPECT_EQ(StatusOf([&](THttpClient& c) { c.GetBytes(list); }), 400);
    EXPECT_EQ(StatusOf([&](THttpClient& c) { c.GetBytes(base + "/engine/index2.php?what="); }),
              400);
    EXPECT_EQ(StatusOf([&](THttpClient& c) { c.GetBytes(base + "/nowhere"); }), 404);
    // The field alone is one byte over the limit, so the whole body is too.
    const QByteArray big(TService::kMaxBody + 1, 'x');
    EXPECT_EQ(StatusOf([&](THttpClient& c) { c.PostMultipartBytes(list, {{"cc", big}}); }), 413);
    // Still serving after all that.
    EXPECT_EQ(Addresses(ListText(base, kDefaultForm)).size(), 3);
}

TEST(ServiceCountryPorts, CountriesByNameThenPorts) {
    fixture::ServiceRunner service(kProxies);
    const QString base = service.Start();
    THttpClient client;
    // Countries are sorted by name (France, Germany, United States), not by code. Ports are sorted
    // by number, so 80 comes before 3128. United States and 8080 each appear in two records but
    // are listed once.
    EXPECT_EQ(client.Get(base + "/engine/index2.php?countryportlist="),
              "FR:France\r\nDE:Germany\r\nUS:United States\r\n\r\n80:80\r\n3128:3128\r\n"
              "8080:8080\r\n");
}

TEST(ServiceVersion, OwnVersionOrTheAnnouncedOne) {
    fixture::ServiceRunner own(kProxies);
    const QString base = own.Start();
    THttpClient client;
    // Without an announcement the service reports its own version 3.1.0, with a link to its own
    // base address.
    EXPECT_EQ(client.Get(base + "/engine/index2.php?version=&lang=english"),
              "3|1|0|Tollvane 3.1.0 is the newest version.|" + base + "/");
    fixture::ServiceRunner announced(kProxies, "3.2.7|Version 3.2.7 is out|http://127.0.0.1/new");
    // An announced reply is the same whatever language is asked for.
    EXPECT_EQ(client.Get(announced.Start() + "/engine/index2.php?version=&lang=german"),
              "3|2|7|Version 3.2.7 is out|http://127.0.0.1/new");
    // A version with two parts, a part that is not a number, or a missing link each make
    // VersionReply return an empty reply.
    for (const QByteArray bad : {"3.1|m|l", "3.1.x|m|l", "3.1.0|m"})
        EXPECT_TRUE(TService::VersionReply(bad, "http://h").isEmpty()) << bad.constData();
}

TEST(ServiceTypeScript, TellsTheTypeOfFixtureProxiesAtBothAddresses) {
    fixture::ServiceRunner service(kProxies);
    const QString base = service.Start();
    const struct {
        fixture::FakeKind kind;
        const char* letter;
    } cases[] = {{fixture::FakeKind::Transparent, "t"},
                 {fixture::FakeKind::Anonymous, "a"},
                 {fixture::FakeKind::Elite, "e"}};
    for (const char* path : {"/engine/type.php", "/type.php"}) {
        for (const auto& c : cases) {
            fixture::FakeProxy proxy(c.kind);
            ASSERT_GT(proxy.Start(), 0);
            THttpClient client;
            client.SetProxy(QStringLiteral("127.0.0.1"), proxy.Port());
            const QString guid = QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E");
            const QStringList lines =
                client
                    .PostMultipart(base + path + "?userip=127.0.0.1&proxy=" + proxy.Address() +
                                       "&time=0&field1=" + guid,
                                   {{"field2", guid.toUtf8()}})
                    .split('\n');
            ASSERT_GE(lines.size(), 5);
            EXPECT_EQ(lines[0], QString::fromLatin1(TTypeScript::Marker));
            EXPECT_EQ(lines[1], c.letter) << path;
            EXPECT_EQ(lines[2], "p");
            EXPECT_EQ(lines[4], "y");
        }
    }
    THttpClient direct;
    // A showip request made without a proxy starts with the caller's own address.
    EXPECT_TRUE(direct.Get(base + "/engine/type.php?showip=").startsWith("127.0.0.1\n"));
}

TEST(ServicePages, FaqAndHomePage) {
    fixture::ServiceRunner service(kProxies);
    const QString base = service.Start();
    THttpClient client;
    EXPECT_TRUE(client.Get(base + "/faq.php").contains("TOLLVANE_SERVICE_URL"));
    EXPECT_TRUE(client.Get(base + "/").contains("href=\"/faq.php\""));
}
