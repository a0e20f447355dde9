/*
 * Tests the proxy-list parser and its text helpers. Raw bytes go into a read-only QBuffer and are
 * handed to ParseStream or ParseStreamVIP, and results are compared as "ip:port" strings in list
 * order. Several tests parse into one list again and again and expect only the latest text's
 * records, so each parse replaces what the list held. The fixture's collection refuses duplicates,
 * which also keeps the collection's address index switched on. The tests cover that index, the
 * active proxy, country lookup, service replies and error replies, sorting, merging, and file
 * saving and loading with the exceptions they throw.
 */
#include "model/DelimitedText.h"
#include "model/ProxyList.h"
#include "model/Warning.h"
#include "platform/Exception.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Reads each record's AsString in index order, so a comparison checks both the set of addresses
// and their order.
QStringList Addresses(const TProxyCollection& list) {
    QStringList out;
    for (int i = 0; i < list.Count(); ++i)
        out << list.Items(i)->AsString();
    return out;
}

// Copies the bytes so the buffer has its own array. The buffer lives only for this call, so
// ParseStream must have consumed it before returning. A null active means there is no active proxy
// to keep.
void Parse(TProxyCollection& list, const QByteArray& text, TProxtData* active = nullptr) {
    QByteArray data = text;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    list.ParseStream(buffer, active);
}

// Same wrapping as Parse, but for the pipe-separated service reply read by ParseStreamVIP.
void ParseVIP(TProxyCollection& list, const QByteArray& text, TProxtData* active = nullptr) {
    QByteArray data = text;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    list.ParseStreamVIP(buffer, active);
}

class ProxyParse : public ::testing::Test {
protected:
    // Duplicate refusal starts on for every test in this fixture;
    // DuplicatesAreRefusedOnlyWhenAsked turns it off to show the difference.
    ProxyParse() { list.SetNoDuplicates(true); }
    TProxyCollection list;
};

// Blanks around a field are dropped, and a blank inside also splits ("a b:c" gives three fields).
// Doubled quotes inside a quoted field become one quote, and an unclosed quote runs to the end of
// the text.
TEST(DelimitedText, SplitsAtDelimiterBlanksAndControls) {
    const struct {
        const char* text;
        QChar delimiter;
        QStringList fields;
    } cases[] = {
        {"1.2.3.4:8080", u':', {"1.2.3.4", "8080"}},
        {"1.2.3.4 : 8080", u':', {"1.2.3.4", "8080"}},
        {"a b:c", u':', {"a", "b", "c"}},
        {"a::b", u':', {"a", "", "b"}},
        {"a:", u':', {"a", ""}},
        {"a: ", u':', {"a"}},
        {"  \t a\r\n", u':', {"a"}},
        {"\"United \"\"X\"\" States\"|US", u'|', {"United \"X\" States", "US"}},
        {"\"no closing quote", u'|', {"no closing quote"}},
        {"", u':', {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitDelimited(QString::fromLatin1(c.text), c.delimiter), c.fields) << c.text;
    // The view holds five characters with a NUL after "a"; splitting stops at it, so only "a"
    // comes back.
    EXPECT_EQ(SplitDelimited(QStringView(u"a\0b:c", 5), u':'), QStringList{"a"});
}

// Only fields holding a quote or the delimiter are quoted, with inner quotes doubled; "3.75" and
// the empty last field stay bare, and splitting the joined text gives the same fields back.
TEST(DelimitedText, JoinQuotesWhereSplittingWouldCut) {
    const QStringList fields{"United \"X\" States", "US", "a,b", "3.75", ""};
    const QString text = JoinDelimited(fields, u',');
    EXPECT_EQ(text, "\"United \"\"X\"\" States\",US,\"a,b\",3.75,");
    EXPECT_EQ(SplitDelimited(text, u','), fields);
}

// Colon, one or more blanks, tab, "@", and credentials before the address all yield the same
// single record.
TEST_F(ProxyParse, AddressForms) {
    for (const char* text : {"1.2.3.4:8080", "1.2.3.4 8080", "1.2.3.4  8080", "1.2.3.4@8080",
                             "1.2.3.4 : 8080", "1.2.3.4\t8080", "user:pass@1.2.3.4:8080"}) {
        Parse(list, text);
        EXPECT_EQ(Addresses(list), QStringList{"1.2.3.4:8080"}) << text;
    }
}

TEST_F(ProxyParse, WhatAMatchYields) {
    const struct {
        const char* text;
        QStringList expected;
    } cases[] = {
        {"1.2.3.4:808080", {"1.2.3.4:80808"}},
        // The non-digit run spans the line break; the second address is swallowed.
        {"1.2.3.4\r\n56.7.8.9:80", {"1.2.3.4:56"}},
        {"1.2.3.4\n56.7.8.9:80", {"1.2.3.4:56"}},
        // Markup between address and port, and rows after it.
        {"<tr><td>1.2.3.4</td><td>8080</td></tr>\n<tr><td>5.6.7.8</td><td>3128</td></tr>",
         {"1.2.3.4:8080", "5.6.7.8:3128"}},
        {"1.2.3.4 - US - 8080\n5.6.7.8:80", {"1.2.3.4:8080", "5.6.7.8:80"}},
        {"1.2.3.4.56:80", {"1.2.3.4:56"}},
        {"no proxies here 1.2.3:80 1.2.3.4:5", {}},
        {"999.1.2.3:99999", {"999.1.2.3:99999"}},
    };
    for (const auto& c : cases) {
        Parse(list, c.text);
        EXPECT_EQ(Addresses(list), c.expected) << c.text;
    }
}

// Covers three inputs: UTF-8 with a byte-order mark and non-ASCII text before the address, the
// string's own 16-bit units led by U+FEFF, and 8-bit bytes with no mark. All three still parse.
TEST_F(ProxyParse, TextEncodings) {
    Parse(list, QByteArray("\xef\xbb\xbf") + "caf\xc3\xa9 1.2.3.4:80");
    EXPECT_EQ(Addresses(list), QStringList{"1.2.3.4:80"});
    const QString utf16 = QStringLiteral("\uFEFF1.2.3.4:81\r\n5.6.7.8:82");
    Parse(list, QByteArray(reinterpret_cast<const char*>(utf16.utf16()), utf16.size() * 2));
    EXPECT_EQ(Addresses(list), (QStringList{"1.2.3.4:81", "5.6.7.8:82"}));
    Parse(list, "\xe9\xff 1.2.3.4:83"); // 8-bit text without a mark
    EXPECT_EQ(Addresses(list), QStringList{"1.2.3.4:83"});
}

TEST_F(ProxyParse, DuplicatesAreRefusedOnlyWhenAsked) {
    const QByteArray text = "1.2.3.4:80\n1.2.3.4:80\n1.2.3.4:81\n1.2.3.40:80";
    Parse(list, text);
    EXPECT_EQ(Addresses(list), (QStringList{"1.2.3.4:80", "1.2.3.4:81", "1.2.3.40:80"}));
    list.SetNoDuplicates(false);
    Parse(list, text);
    EXPECT_EQ(list.Count(), 4);
}

TEST_F(ProxyParse, DuplicateIndexFollowsTheRecords) {
    TProxtData* a = list.Add("", "", 0, "1.2.3.4", 80);
    TProxtData* b = list.Add();
    EXPECT_TRUE(list.ContainsProxy(QStringLiteral("1.2.3.4"), 80));
    {
        // A copy of a listed record is nobody's: changing it leaves the list alone.
        TProxtData copy = *a;
        copy.SetIP(QStringLiteral("7.7.7.7"));
        EXPECT_FALSE(list.ContainsProxy(QStringLiteral("7.7.7.7"), 80));
        EXPECT_TRUE(list.ContainsProxy(QStringLiteral("1.2.3.4"), 80));
    }
    a->SetPort(81);
    b->SetIP(QStringLiteral("9.9.9.9"));
    b->SetPort(80);
    EXPECT_FALSE(list.ContainsProxy(QStringLiteral("1.2.3.4"), 80));
    EXPECT_TRUE(list.ContainsProxy(QStringLiteral("1.2.3.4"), 81));
    EXPECT_TRUE(list.ContainsProxy(QStringLiteral("9.9.9.9"), 80));
    list.Delete(a);
    EXPECT_FALSE(list.ContainsProxy(QStringLiteral("1.2.3.4"), 81));
    // Two records with one key: removing one leaves the other found.
    list.Add("", "", 0, "9.9.9.9", 80);
    list.Delete(b);
    EXPECT_TRUE(list.ContainsProxy(QStringLiteral("9.9.9.9"), 80));
    list.SetNoDuplicates(false);
    EXPECT_FALSE(list.ContainsProxy(QStringLiteral("9.9.9.9"), 80));
    list.SetNoDuplicates(true);
    EXPECT_TRUE(list.ContainsProxy(QStringLiteral("9.9.9.9"), 80));
    list.Clear();
    EXPECT_FALSE(list.ContainsProxy(QStringLiteral("9.9.9.9"), 80));

    // Many records with many removals keep the probing intact.
    for (int i = 0; i < 2000; ++i)
        list.Add("", "", 0, QStringLiteral("10.0.%1.%2").arg(i / 256).arg(i % 256), 80);
    for (int i = 0; i < 2000; i += 2)
        list.Delete(list.Items(i / 2));
    for (int i = 0; i < 2000; ++i)
        ASSERT_EQ(list.ContainsProxy(QStringLiteral("10.0.%1.%2").arg(i / 256).arg(i % 256), 80),
                  i % 2 == 1)
            << i;
}

// The active record is moved first and keeps its country, code and rank 4, even though the text
// lists it second; its repeat in the text adds no second record.
TEST_F(ProxyParse, ActiveProxyComesFirstAndKeepsItsValues) {
    TProxtData* active = list.Add("Xland", "XL", 4, "1.2.3.4", 8080);
    Parse(list, "5.6.7.8:80\n1.2.3.4:8080\n", active);
    ASSERT_EQ(Addresses(list), (QStringList{"1.2.3.4:8080", "5.6.7.8:80"}));
    EXPECT_EQ(list.Items(0)->Rank(), 4);
    EXPECT_EQ(list.Items(0)->Country(), "Xland");
    EXPECT_EQ(list.Items(0)->CountryCode(), "XL");
}

TEST_F(ProxyParse, CountriesAreLookedUp) {
    Parse(list, "8.8.8.8:80\n10.0.0.1:80\n193.0.6.139:80");
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Items(0)->CountryCode(), "US");
    EXPECT_EQ(list.Items(0)->Country(), "United States of America");
    EXPECT_EQ(list.Items(0)->Rank(), 0);
    EXPECT_TRUE(list.Items(1)->CountryCode().isEmpty());
    EXPECT_TRUE(list.Items(1)->Country().isEmpty());
    EXPECT_EQ(list.Items(2)->CountryCode(), "NL");
}

// Two line forms are read: ip:port|code|country|rating and ip|port|code|country|rating. The rating
// is halved (7.5 gives 3.75, 10 gives 5), and a quoted country is unquoted. Lines are dropped for
// a non-numeric port or rating, an empty IP, a repeated address or text that is not a proxy line,
// while a rating of 0 is kept.
TEST_F(ProxyParse, ServiceReply) {
    ParseVIP(list, "1.2.3.4:8080|US|\"United States\"|7.5\r\n"
                   "not a proxy line\r\n"
                   "5.6.7.8|3128|DE|Germany|10\n"
                   "9.9.9.9:x|FR|France|1\r\n"
                   "9.9.9.8:80|FR|France|high\r\n"
                   "1.2.3.4:8080|US|Again|1\r\n"
                   ":7|JP|Japan|1\r\n"
                   "2.2.2.2:81|JP|Japan|0\r\n");
    ASSERT_EQ(Addresses(list), (QStringList{"1.2.3.4:8080", "5.6.7.8:3128", "2.2.2.2:81"}));
    EXPECT_EQ(list.Items(0)->Rank(), 3.75);
    EXPECT_EQ(list.Items(0)->Country(), "United States");
    EXPECT_EQ(list.Items(0)->CountryCode(), "US");
    EXPECT_EQ(list.Items(1)->Rank(), 5);
    EXPECT_EQ(list.Items(1)->Country(), "Germany");
}

// A reply starting with "error" in any case is passed to the warning handler: the message is
// trimmed, the link is optional and cut to 255 characters. The list is left holding only the
// active record, here one owned by another collection. The "Quota" reply with no active record
// leaves the list empty, so the handler ran five times.
TEST_F(ProxyParse, ServiceErrorReplyIsShownNotParsed) {
    QString message, link;
    int shown = 0;
    SetWarningHandler([&](const QString& m, const QString& l) {
        message = m;
        link = l;
        ++shown;
    });
    const struct {
        QByteArray reply;
        const char* message;
        QString link;
    } cases[] = {
        {"error|Too many requests|http://example.invalid/faq\r\n", "Too many requests",
         "http://example.invalid/faq"},
        {"ERROR| Wrong key |", "Wrong key", ""},
        {"Error|Service down", "Service down", ""},
        {"error|x|" + QByteArray(300, 'l'), "x", QString(255, u'l')},
    };
    for (const auto& c : cases) {
        TProxyCollection other;
        TProxtData* active = other.Add("Xland", "XL", 4, "1.2.3.4", 8080);
        ParseVIP(list, c.reply, active);
        EXPECT_EQ(message, c.message) << c.reply.constData();
        EXPECT_EQ(link, c.link) << c.reply.constData();
        EXPECT_EQ(Addresses(list), QStringList{"1.2.3.4:8080"});
    }
    ParseVIP(list, "error|Quota");
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(shown, 5);
    // Clears the handler so later warnings do not write into this test's locals after they are
    // gone.
    SetWarningHandler(nullptr);
}

// Country order is ordinal, so capitals come first ("A", "B", "a", "b"). Port order is numeric
// ascending and rating order is descending.
TEST_F(ProxyParse, SortOrders) {
    list.Add("b", "", 2.5, "1.1.1.1", 8080);
    list.Add("B", "", 5, "1.1.1.2", 80);
    list.Add("a", "", 0, "1.1.1.3", 3128);
    list.Add("A", "", 2.5, "1.1.1.4", 1080);
    auto field = [&](auto get) {
        QStringList out;
        for (int i = 0; i < list.Count(); ++i)
            out << get(list.Items(i));
        return out;
    };
    list.Sort(stCountry);
    EXPECT_EQ(field([](TProxtData* p) { return p->Country(); }), (QStringList{"A", "B", "a", "b"}));
    list.Sort(stPort);
    EXPECT_EQ(field([](TProxtData* p) { return QString::number(p->Port()); }),
              (QStringList{"80", "1080", "3128", "8080"}));
    list.Sort(stRating);
    EXPECT_EQ(list.Items(0)->Rank(), 5);
    EXPECT_EQ(list.Items(3)->Rank(), 0);
}

TEST_F(ProxyParse, MergeDropsLaterDuplicates) {
    TProxyCollection data;
    data.Add("X", "XX", 1, "1.2.3.4", 80);
    data.Add("Y", "YY", 2, "1.2.3.4", 80);
    data.Add("Z", "ZZ", 3, "1.2.3.4", 81);
    list.Add("old", "", 0, "9.9.9.9", 1);
    list.Merge(data);
    EXPECT_EQ(Addresses(list), (QStringList{"1.2.3.4:80", "1.2.3.4:81"}));
    EXPECT_EQ(list.Items(0)->Country(), "X");
}

TEST_F(ProxyParse, SaveAndLoadFiles) {
    QTemporaryDir dir;
    const QString saved = dir.filePath("saved.txt");
    list.Add("United \"X\" States", "US", 3.75, "1.2.3.4", 8080);
    list.Add("Caf\u00e9", "FR", 0, "5.6.7.8", 80);
    list.SaveToFile(saved);
    QFile f(saved);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "\"United \"\"X\"\" States\",US,3.75,1.2.3.4,8080\r\n"
                           "Caf\xe9,FR,0,5.6.7.8,80\r\n");

    const QString plain = dir.filePath("plain.txt");
    QFile p(plain);
    ASSERT_TRUE(p.open(QIODevice::WriteOnly));
    p.write("8.8.8.8:80\r\n1.2.3.4 : 3128\r\n8.8.8.8:80\r\n");
    p.close();
    list.LoadFromFile(plain);
    ASSERT_EQ(Addresses(list), (QStringList{"8.8.8.8:80", "1.2.3.4:3128"}));
    EXPECT_EQ(list.Items(0)->Rank(), 5);
    EXPECT_EQ(list.Items(0)->CountryCode(), "US");

    list.ParseFile(plain);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Items(0)->Rank(), 0);

    EXPECT_THROW(list.ParseFile(dir.filePath("missing.txt")), EStreamError);
    EXPECT_THROW(list.LoadFromFile(dir.filePath("missing.txt")), EStreamError);
    EXPECT_THROW(list.SaveToFile(dir.filePath("no/such/dir.txt")), EStreamError);
}

// Loading stops at the first line whose port is not a number, throws EConvertError and keeps the
// lines read before it. A line with no port throws EListError instead.
TEST_F(ProxyParse, LoadFromStreamStopsAtBadLines) {
    QByteArray data = "8.8.8.8:80\r\n8.8.4.4:http\r\n1.1.1.1:80\r\n";
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    EXPECT_THROW(list.LoadFromStream(buffer), EConvertError);
    EXPECT_EQ(Addresses(list), QStringList{"8.8.8.8:80"});
    QByteArray noPort = "8.8.8.8\r\n";
    QBuffer second(&noPort);
    second.open(QIODevice::ReadOnly);
    EXPECT_THROW(list.LoadFromStream(second), EListError);
}

} // namespace
