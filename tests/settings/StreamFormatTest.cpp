// The bytes the writer produces.

#include "StreamBytes.h"
#include "settings/ProgramConfig.h"

#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using namespace sb;

namespace {

// One property of each stored kind, so single values can be looked at in isolation.
class TSample {
public:
    const QString& Text() const { return FText; }
    void SetText(const QString& v) { FText = v; }
    long double Float() const { return FFloat; }
    void SetFloat(long double v) { FFloat = v; }
    // The const getter hands out a writable pointer, which is why FList is mutable. The published
    // table reaches the list only through this getter, as an owned object.
    QStringList* List() const { return &FList; }
    int Int() const { return FInt; }
    void SetInt(int v) { FInt = v; }

    static const TPublishedClass& Published() {
        using namespace published;
        // Entries are written in this table's order: Text, Float, the list as List.Strings, then
        // Int.
        static const TPublishedProp props[] = {
            published::Text<TSample, &TSample::Text, &TSample::SetText>("Text"),
            published::Float<TSample, &TSample::Float, &TSample::SetFloat>("Float"),
            Owned<TSample, &TSample::List>("List", TPropKind::Strings, nullptr),
            Ord<TSample, &TSample::Int, &TSample::SetInt>("Int", TPropKind::Integer),
        };
        static const TPublishedClass cls{.ClassName = "TSample", .Props = props};
        return cls;
    }

private:
    QString FText;
    long double FFloat = 0;
    mutable QStringList FList;
    int FInt = 0;
};

// Int is written even at zero, so every expected sample stream ends with this entry. The default
// 0200 is tag 02 followed by the single byte 0.
QByteArray IntEntry(const char* hex = "0200") {
    return Entry("Int", Hex(hex));
}

// Byte for byte, this is the stream of a default configuration in published order. Booleans are
// the bare tags 09 for true and 08 for false, and enumerations are identifiers under tag 07. Small
// integers are tag 02 and one byte, so 10 is 020A and 24 is 0218. An empty collection is tag 0E
// followed at once by its closing 00.
TEST(StreamFormat, FreshConfigurationIsTheDocumentedStream) {
    const TProgramConfig config(9);
    const QByteArray expected = Stream(Join({
        Entry("Enabled", Hex("09")),
        Entry("ProxyList.NoDuplicates", Hex("09")),
        Entry("ProxyList", Hex("0E00")),
        Entry("ProxyListUser.NoDuplicates", Hex("09")),
        Entry("ProxyListUser", Hex("0E00")),
        Entry("Language", ShortText("english")),
        Entry("Browser", ShortText("all browsers")),
        Entry("ProxyType", ShortText("anonymous or elite")),
        Entry("MiniSpeed", Hex("020A")),
        Entry("MaxPing", Hex("020F")),
        Entry("MiniUptime", Hex("0246")),
        Entry("TimeInteval", Hex("020F")),
        Entry("VIP", Hex("09")),
        Entry("CustomURL", ShortText("http://")),
        Entry("AutoDownloadProxy", Hex("08")),
        Entry("AutoDownloadInterval", Hex("020A")),
        Entry("AutoChangeProxy", Hex("08")),
        Entry("AutoChangeInterval", Hex("0205")),
        Entry("RemoveProxyOnSwitch", Hex("08")),
        Entry("SortOption", Ident("stRating")),
        Entry("KeepHistory", Hex("08")),
        Entry("KeepHistoryHours", Hex("0218")),
        Entry("UseLocalProxy", Hex("08")),
        Entry("ProxyFilter.Active", Hex("09")),
        Entry("ProxyFilter.Country", ShortText("any")),
        Entry("ProxyFilter.Port", ShortText("any")),
        Entry("ProxyFilter.ProxyType", ShortText("any")),
        Entry("ProxyFilter.BotNetProxy", Ident("tsUnknown")),
        Entry("ProxyFilter.HttpsPost", Ident("tsUnknown")),
        Entry("ProxyFilter.HttpPost", Ident("tsUnknown")),
        Entry("MiniUptimeHr", Hex("0200")),
        Entry("Sort", Hex("08")),
        Entry("GroupBoxVIPState", Hex("09")),
        Entry("GroupBoxFreeState", Hex("08")),
        Entry("GroupBoxSettingsState", Hex("08")),
    }));
    // Comparing spaced hex makes a mismatch show readably which bytes differ.
    EXPECT_EQ(config.SaveToStream().toHex(' '), expected.toHex(' '));
}

// The component name follows the class name as another length-prefixed string; an unnamed
// configuration stores a zero length there.
TEST(StreamFormat, ComponentNameIsStoredAfterTheClassName) {
    TProgramConfig config(9);
    config.SetName(QStringLiteral("Cfg"));
    EXPECT_TRUE(config.SaveToStream().startsWith(Header("TProgramConfig", "Cfg")));
}

struct TValueCase {
    const char* what;
    std::function<void(TSample&)> set;
    // Holds only the bytes between the header and the closing 00 00, so the shared header and
    // terminator are added once in the loop.
    QByteArray entries; // everything between the header and the closing 00 00
};

TEST(StreamFormat, ValueEncodings) {
    const QString russian = QStringLiteral("русский");
    const QString french = QStringLiteral("française");
    // This is one code point outside the basic plane, stored as two UTF-16 units.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    // 300 bytes do not fit the one-byte length of tag 06, so the text moves to tag 0C with a
    // four-byte length; 2C 01 00 00 is 300.
    const QByteArray longAscii(300, 'a');
    // Integers take the narrowest signed width that fits, written little-endian. 80 and -128 take
    // one byte after tag 02. 128 and -129 need two bytes after tag 03, and 8080 is 90 1F. 32768
    // needs four bytes after tag 04. Texts use UTF-8 under tag 14 only when that is strictly
    // shorter than UTF-16. For française, UTF-8 is 10 bytes against 18. For русский, é and the
    // surrogate pair the two are equal, so tag 12 is used. Its count is in UTF-16 units, which
    // makes the pair count 2.
    const TValueCase cases[] = {
        {"int 80", [](TSample& s) { s.SetInt(80); }, IntEntry("0250")},
        {"int 8080", [](TSample& s) { s.SetInt(8080); }, IntEntry("03901F")},
        {"int -128", [](TSample& s) { s.SetInt(-128); }, IntEntry("0280")},
        {"int 128", [](TSample& s) { s.SetInt(128); }, IntEntry("038000")},
        {"int -129", [](TSample& s) { s.SetInt(-129); }, IntEntry("037FFF")},
        {"int 32768", [](TSample& s) { s.SetInt(32768); }, IntEntry("0400800000")},
        {"int min", [](TSample& s) { s.SetInt(INT_MIN); }, IntEntry("0400000080")},
        {"float -1", [](TSample& s) { s.SetFloat(-1); }, Entry("Float", kMinusOne) + IntEntry()},
        {"float 2.5", [](TSample& s) { s.SetFloat(2.5); },
         Entry("Float", kTwoAndHalf) + IntEntry()},
        {"float 0 is left out", [](TSample& s) { s.SetFloat(0); }, IntEntry()},
        {"ascii text", [](TSample& s) { s.SetText(QStringLiteral("english")); },
         Entry("Text", ShortText("english")) + IntEntry()},
        {"long ascii text", [&](TSample& s) { s.SetText(QString::fromLatin1(longAscii)); },
         Entry("Text", Hex("0C2C010000") + longAscii) + IntEntry()},
        {"utf-8 shorter", [&](TSample& s) { s.SetText(french); },
         Entry("Text", Hex("140A000000") + french.toUtf8()) + IntEntry()},
        {"utf-16 shorter", [&](TSample& s) { s.SetText(russian); },
         Entry("Text", WideText(russian)) + IntEntry()},
        {"one accented letter", [](TSample& s) { s.SetText(QStringLiteral("é")); },
         Entry("Text", WideText(QStringLiteral("é"))) + IntEntry()},
        {"surrogate pair", [&](TSample& s) { s.SetText(emoji); },
         Entry("Text", Hex("1202000000 3DD8 00DE")) + IntEntry()},
        {"empty text is left out", [](TSample& s) { s.SetText(QString()); }, IntEntry()},
        {"string list",
         [&](TSample& s) {
             *s.List() = {QStringLiteral("a"), QString(), russian};
         },
         Entry("List.Strings",
               Hex("01") + ShortText("a") + WideText(QString()) + WideText(russian) + Hex("00")) +
             IntEntry()},
        {"empty string list is left out", [](TSample& s) { s.List()->clear(); }, IntEntry()},
    };
    // A fresh TSample for each case keeps values set by earlier cases out of later streams.
    for (const TValueCase& c : cases) {
        TSample sample;
        c.set(sample);
        const QByteArray expected = Header("TSample") + c.entries + Hex("0000");
        EXPECT_EQ(stream::Write(TSample::Published(), &sample, {}).toHex(' '), expected.toHex(' '))
            << c.what;
    }
}

TEST(StreamFormat, RecordEntriesInOrderWithoutReadOnlyTexts) {
    TProgramConfig config(9);
    // The arguments land in the Country, CountryCode, Rank, IP and Port entries, in that order.
    TProxtData* r = config.ProxyList()->Add(QStringLiteral("Deutschland"), QStringLiteral("DE"),
                                            2.5, QStringLiteral("1.2.3.4"), 8080);
    r->SetAlive(tsTrue);
    r->SetElite(tsTrue);
    r->SetBotnet(tsFalse);
    r->SetSpeed(0); // left out like every zero float
    r->SetTested(true);
    // This record has empty texts and a zero rank, so only IP and Port come before its status
    // fields. Its untouched Speed and Ping are written as -1.
    config.ProxyList()->Add(QString(), QString(), 0, QStringLiteral("5.6.7.8"), 80);
    const QByteArray untested = Ident("tsUnknown");
    // Each record opens with 01 and closes with 00. So 00 01 marks the boundary between the two
    // records, and the final 00 00 ends the last record and then the collection. Untouched status
    // fields are written as tsUnknown, not left out.
    const QByteArray expected = Entry("ProxyList", Join({Hex("0E01"),
                                                         Entry("Country", ShortText("Deutschland")),
                                                         Entry("CountryCode", ShortText("DE")),
                                                         Entry("Rank", kTwoAndHalf),
                                                         Entry("IP", ShortText("1.2.3.4")),
                                                         Entry("Port", Hex("03901F")),
                                                         Entry("Alive", Ident("tsTrue")),
                                                         Entry("Tranparent", untested),
                                                         Entry("Anonymous", untested),
                                                         Entry("Elite", Ident("tsTrue")),
                                                         Entry("Botnet", Ident("tsFalse")),
                                                         Entry("HttpGet", untested),
                                                         Entry("HttpPost", untested),
                                                         Entry("HttpsGet", untested),
                                                         Entry("HttpsPost", untested),
                                                         Entry("Ping", kMinusOne),
                                                         Entry("Tested", Hex("09")),
                                                         Hex("0001"),
                                                         Entry("IP", ShortText("5.6.7.8")),
                                                         Entry("Port", Hex("0250")),
                                                         Entry("Alive", untested),
                                                         Entry("Tranparent", untested),
                                                         Entry("Anonymous", untested),
                                                         Entry("Elite", untested),
                                                         Entry("Botnet", untested),
                                                         Entry("HttpGet", untested),
                                                         Entry("HttpPost", untested),
                                                         Entry("HttpsGet", untested),
                                                         Entry("HttpsPost", untested),
                                                         Entry("Speed", kMinusOne),
                                                         Entry("Ping", kMinusOne),
                                                         Entry("Tested", Hex("08")),
                                                         Hex("0000")}));
    const QByteArray bytes = config.SaveToStream();
    // Searching with the NoDuplicates entry in front checks that the list comes directly after its
    // flag, without fixing its offset in the whole stream.
    EXPECT_TRUE(bytes.contains(Entry("ProxyList.NoDuplicates", Hex("09")) + expected))
        << bytes.toHex(' ').toStdString();
}

// The ten bytes hold a 64-bit mantissa with an explicit leading bit, then the sign and a 15-bit
// exponent biased by 16383, all little-endian. 1 has mantissa 80… and exponent 3FFF, and the sign
// turns that into BFFF for -1. 2.5 is 1.25 times 2, giving mantissa A0… and exponent 4000. 0.25 is
// 2 to the -2, giving exponent 3FFD.
TEST(StreamFormat, ExtendedFloatsConvertBothWays) {
    struct {
        long double value;
        const char* hex;
    } const cases[] = {{-1, "00 00 00 00 00 00 00 80 FF BF"},
                       {2.5, "00 00 00 00 00 00 00 A0 00 40"},
                       {0.25L, "00 00 00 00 00 00 00 80 FD 3F"}};
    for (const auto& c : cases) {
        unsigned char bytes[10];
        stream::ToExtended(c.value, bytes);
        EXPECT_EQ(QByteArray(reinterpret_cast<char*>(bytes), 10), Hex(c.hex));
        // The conversion back must return exactly the starting value, not an approximation.
        EXPECT_EQ(stream::FromExtended(bytes), c.value);
    }
}

// A configuration that differs from the defaults everywhere, with records of every kind.
void FillEverything(TProgramConfig& c) {
    c.SetEnabled(false);
    c.SetLanguage(QStringLiteral("русский"));
    c.SetBrowser(QStringLiteral("mozilla firefox"));
    c.SetCountry(QStringLiteral("us"));
    c.SetPort(QStringLiteral("8080"));
    c.SetProxyType(QStringLiteral("elite"));
    c.SetSupportSSL(QStringLiteral("yes"));
    c.SetSupportCONNECT(QStringLiteral("no"));
    c.SetSupportPostGet(QStringLiteral("any"));
    // 300 needs the two-byte form and 100000 the four-byte form, so wider integers are read back
    // as well as written.
    c.SetMiniSpeed(300);
    // A negative ping checks the sign survives the one-byte form.
    c.SetMaxPing(-7);
    c.SetMiniUptime(99);
    c.SetTimeInteval(100000);
    c.SetVIP(false);
    c.SetCustomURL(QStringLiteral("http://lists.example/all.txt"));
    c.SetAutoDownloadProxy(true);
    c.SetAutoDownloadInterval(60);
    c.SetAutoChangeProxy(true);
    c.SetAutoChangeInterval(1);
    c.SetRemoveProxyOnSwitch(true);
    c.SetSortOption(stPort);
    c.SetKeepHistory(true);
    c.SetKeepHistoryHours(48);
    c.SetUseLocalProxy(true);
    c.SetLocalProxyIp(QStringLiteral("user:pass@10.0.0.1:3128"));
    c.SetLocalProxyUserPAss(QStringLiteral("user:pass"));
    // The empty line and the non-ASCII line exercise wide-text items inside a string list.
    c.SetBanedProxy({QStringLiteral("1.2.3.4:8080=46000.5"), QString(), QStringLiteral("ü")});
    c.SetMiniUptimeHr(12);
    c.SetSort(true);
    c.SetActiveProxyServer(QStringLiteral("1.2.3.4:8080"));
    c.SetGroupBoxVIPState(false);
    c.SetGroupBoxFreeState(true);
    c.SetGroupBoxSettingsState(true);
    TProxyFilter* f = c.ProxyFilter();
    f->SetActive(false);
    f->SetCountry(QStringLiteral("US,CA"));
    f->SetPort(QStringLiteral("80"));
    f->SetProxyType(QStringLiteral("anonymous"));
    f->SetBotNetProxy(tsFalse);
    f->SetHttpsPost(tsTrue);
    f->SetHttpPost(tsFalse);
    f->SetMaxPing(15);
    f->SetMiniSpeed(10.5L);

    // This record stays empty, so the tested record below becomes Items(1) and the failed one
    // Items(2) in the checks after loading.
    c.ProxyList()->Add(); // a record with nothing set
    TProxtData* tested = c.ProxyList()->Add(QStringLiteral("Österreich"), QStringLiteral("AT"), 5,
                                            QStringLiteral("10.1.2.3"), 65535);
    for (auto set : {&TProxtData::SetAlive, &TProxtData::SetTranparent, &TProxtData::SetHttpGet,
                     &TProxtData::SetHttpsGet})
        (tested->*set)(tsTrue);
    for (auto set : {&TProxtData::SetAnonymous, &TProxtData::SetElite, &TProxtData::SetBotnet,
                     &TProxtData::SetHttpPost, &TProxtData::SetHttpsPost})
        (tested->*set)(tsFalse);
    // Values with long fractions are checked with == after loading, so the ten-byte form must
    // carry them without rounding.
    tested->SetSpeed(123456.789L);
    tested->SetPing(0.1L);
    tested->SetTested(true);
    TProxtData* failed = c.ProxyList()->Add(QStringLiteral("Россия"), QStringLiteral("RU"), 0.25,
                                            QStringLiteral("192.168.100.200"), 3128);
    failed->SetAlive(tsFalse);
    // A negative speed checks that negative floats are kept, unlike zero, which is left out.
    failed->SetSpeed(-2);
    failed->SetTested(true);
    c.ProxyListUser()->Add(QStringLiteral("United States"), QStringLiteral("US"), 1.75,
                           QStringLiteral("8.8.8.8"), 80);
}

TEST(StreamFormat, FileRoundTripKeepsEveryProperty) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("config.cfg"));
    TProgramConfig saved(9);
    FillEverything(saved);
    // SaveToFile compresses the stream before writing it.
    saved.SaveToFile(path, 1234);

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray compressed = file.readAll();
    // The file starts with the zlib header 78 DA, and inflating it must give exactly the
    // SaveToStream bytes.
    EXPECT_TRUE(compressed.startsWith(Hex("78DA")));
    EXPECT_EQ(stream::Inflate(compressed), saved.SaveToStream());
    // 0x0E, that is 14, is the length of TProgramConfig.
    EXPECT_TRUE(stream::Inflate(compressed).startsWith("TPF0\x0ETProgramConfig"));

    TProgramConfig loaded(9);
    loaded.LoadFromFile(path, 0);
    // Equal streams after loading show that every property, record and filter field came back. The
    // checks below pin a few values directly so a failure names the property.
    EXPECT_EQ(loaded.SaveToStream(), saved.SaveToStream());
    ASSERT_EQ(loaded.ProxyList()->Count(), 3);
    EXPECT_EQ(loaded.ProxyList()->Items(1)->Speed(), 123456.789L);
    EXPECT_EQ(loaded.ProxyList()->Items(1)->Country(), QStringLiteral("Österreich"));
    EXPECT_EQ(loaded.ProxyList()->Items(2)->Speed(), -2);
    EXPECT_EQ(loaded.ProxyFilter()->MiniSpeed(), 10.5L);
    EXPECT_EQ(loaded.BanedProxy()->size(), 3);
    EXPECT_EQ(loaded.Language(), QStringLiteral("русский"));
}

} // namespace
