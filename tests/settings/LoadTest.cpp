// What loading a stream does to a configuration, and how the reader fails.

#include "StreamBytes.h"
#include "settings/ProgramConfig.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace sb;

namespace {

// A record is its entries between a list start byte and the end byte. A collection wraps its
// records in the same way, but opens with 0x0E; the "collection without its tag" case below shows
// that a collection opened with 0x01 is refused.
QByteArray Record(const QByteArray& entries) {
    return Hex("01") + entries + Hex("00");
}
QByteArray Collection(std::initializer_list<QByteArray> records) {
    return Hex("0E") + Join(records) + Hex("00");
}

// The stream holds only Enabled. Comparing saved streams shows that every other property kept its
// default, including NoDuplicates on both lists.
TEST(LoadRules, AbsentPropertiesKeepTheirDefaults) {
    TProgramConfig loaded(9);
    loaded.LoadFromStream(Stream(Entry("Enabled", Hex("08"))));
    TProgramConfig expected(9);
    expected.SetEnabled(false);
    EXPECT_EQ(loaded.SaveToStream(), expected.SaveToStream());
    EXPECT_TRUE(loaded.ProxyList()->NoDuplicates());
    EXPECT_TRUE(loaded.ProxyListUser()->NoDuplicates());
}

TEST(LoadRules, EmptyTextsComeBackAsTheirDefaults) {
    TProgramConfig saved(9);
    saved.SetCustomURL(QString());
    saved.SetProxyType(QString());
    saved.ProxyFilter()->SetCountry(QString());
    TProgramConfig loaded(9);
    loaded.LoadFromStream(saved.SaveToStream());
    EXPECT_EQ(loaded.CustomURL(), QStringLiteral("http://"));
    EXPECT_EQ(loaded.ProxyType(), QStringLiteral("anonymous or elite"));
    EXPECT_EQ(loaded.ProxyFilter()->Country(), QStringLiteral("any"));
}

// A tested record saved with speed 0 loads with speed -1 and rank 0, and stays tested. A record
// stored as untested loses its test results: Alive and HttpsPost become tsUnknown and speed and
// ping become -1. Its IP and rank are kept.
TEST(LoadRules, ZeroSpeedAndUntestedRecordsComeBackCleared) {
    TProgramConfig saved(9);
    TProxtData* zero = saved.ProxyList()->Add(QString(), QString(), 0, "1.1.1.1", 80);
    zero->SetSpeed(0);
    zero->SetTested(true);
    TProgramConfig loaded(9);
    // A record stored untested, whatever its test entries say.
    const QByteArray untested = Record(Join({
        Entry("IP", ShortText("2.2.2.2")),
        Entry("Alive", Ident("tsTrue")),
        Entry("HttpsPost", Ident("tsFalse")),
        Entry("Speed", kOne),
        Entry("Ping", kOne),
        Entry("Rank", kTwoAndHalf),
        Entry("Tested", Hex("08")),
    }));
    loaded.LoadFromStream(saved.SaveToStream());
    const TProxtData* z = loaded.ProxyList()->Items(0);
    EXPECT_EQ(z->Speed(), -1);
    EXPECT_EQ(z->Rank(), 0);
    EXPECT_TRUE(z->Tested());

    loaded.LoadFromStream(Stream(Entry("ProxyList", Collection({untested}))));
    ASSERT_EQ(loaded.ProxyList()->Count(), 1);
    const TProxtData* u = loaded.ProxyList()->Items(0);
    EXPECT_EQ(u->IP(), QStringLiteral("2.2.2.2"));
    EXPECT_EQ(u->Alive(), tsUnknown);
    EXPECT_EQ(u->HttpsPost(), tsUnknown);
    EXPECT_EQ(u->Speed(), -1);
    EXPECT_EQ(u->Ping(), -1);
    EXPECT_EQ(u->Rank(), 2.5);
}

// A collection with no records ("0E00") leaves the two existing records alone. A collection with
// one record replaces both.
TEST(LoadRules, EmptyCollectionKeepsRecordsAndAFullOneReplacesThem) {
    TProgramConfig config(9);
    config.ProxyList()->Add(QString(), QString(), 0, "1.1.1.1", 80);
    config.ProxyList()->Add(QString(), QString(), 0, "1.1.1.2", 80);
    config.LoadFromStream(Stream(Entry("ProxyList", Hex("0E00"))));
    EXPECT_EQ(config.ProxyList()->Count(), 2);

    // An item may carry a leading index, which is skipped.
    config.LoadFromStream(Stream(
        Entry("ProxyList", Collection({Hex("0205") + Record(Entry("IP", ShortText("9.9.9.9")))}))));
    ASSERT_EQ(config.ProxyList()->Count(), 1);
    EXPECT_EQ(config.ProxyList()->Items(0)->IP(), QStringLiteral("9.9.9.9"));
    EXPECT_EQ(config.ProxyList()->Items(0)->Speed(), -1); // a fresh record's default
}

// A header naming another class is still accepted, and its object name becomes the config's Name.
// The stored string list replaces the old one whole, and its empty string is kept.
TEST(LoadRules, StringListIsReplacedAndNameIsTaken) {
    TProgramConfig config(9);
    config.SetBanedProxy({QStringLiteral("old")});
    config.LoadFromStream(
        Header("TSomethingElse", "Main") +
        Entry("BanedProxy.Strings", Hex("01") + ShortText("a") + WideText(QString()) + Hex("00")) +
        Hex("0000"));
    EXPECT_EQ(*config.BanedProxy(), QStringList({QStringLiteral("a"), QString()}));
    EXPECT_EQ(config.Name(), QStringLiteral("Main"));
}

// Every form the reader takes besides the writer's own.
TEST(LoadRules, ReaderAcceptsOtherEncodings) {
    // Each entry uses a form the writer does not produce. Examples: a four-byte integer (80) and a
    // two-byte integer (30); booleans and enumeration names in any letter case; a bare tag for
    // Sort read as true. Texts come in length-prefixed, Latin-1, UTF-8 and wide forms. A
    // lower-case dotted property path is accepted. A double goes into a long double field, and a
    // wider integer into MiniSpeed.
    TProgramConfig config(9);
    const QByteArray doubleHalf = Hex("15000000000000E03F"); // 0.5 as a double
    config.LoadFromStream(Stream(Join({
        Entry("MiniSpeed", Hex("0450000000")),
        Entry("MaxPing", Hex("031E00")),
        Entry("Enabled", Ident("false")),
        Entry("VIP", Ident("TRUE")),
        Entry("SortOption", Ident("stport")),
        Entry("Sort", Hex("09")),
        Entry("Browser", Hex("0C05000000") + "opera"),
        Entry("Country", Hex("06") + Str("\xC4gypten")), // Latin-1 byte
        Entry("Port", Utf8Text(QStringLiteral("80"))),
        Entry("ProxyType", WideText(QStringLiteral("elite"))),
        Entry("proxyfilter.maxping", doubleHalf),
        Entry("ProxyFilter.MiniSpeed", Hex("13 0300000000000000")),
        Entry("ProxyFilter.BotNetProxy", Ident("TSTRUE")),
        Entry("ProxyListUser.NoDuplicates", Hex("08")),
        Entry("ProxyList", Collection({Record(Entry("Rank", Hex("0203")))})),
    })));
    EXPECT_EQ(config.MiniSpeed(), 80);
    EXPECT_EQ(config.MaxPing(), 30);
    EXPECT_FALSE(config.Enabled());
    EXPECT_TRUE(config.VIP());
    EXPECT_EQ(config.SortOption(), stPort);
    EXPECT_TRUE(config.Sort());
    EXPECT_EQ(config.Browser(), QStringLiteral("opera"));
    EXPECT_EQ(config.Country(), QStringLiteral("Ägypten"));
    EXPECT_EQ(config.Port(), QStringLiteral("80"));
    EXPECT_EQ(config.ProxyType(), QStringLiteral("elite"));
    EXPECT_EQ(config.ProxyFilter()->MaxPing(), 0.5L);
    EXPECT_EQ(config.ProxyFilter()->MiniSpeed(), 3);
    EXPECT_EQ(config.ProxyFilter()->BotNetProxy(), tsTrue);
    EXPECT_FALSE(config.ProxyListUser()->NoDuplicates());
    EXPECT_EQ(config.ProxyList()->Items(0)->Rank(), 3);
}

// The case's label, the bytes to load, and the exact message the reader must give.
struct TErrorCase {
    const char* what;
    QByteArray stream;
    const char* message;
};

// Messages name the property path after "Error reading TProgramConfig.". A failure inside a record
// adds a second "Error reading TProxtData." part. An unknown name is an error, not skipped. A
// dotted path through a plain value names its first part as missing. Anything after the end of the
// properties, such as a child component, gives "Invalid stream format".
TEST(ReaderErrors, EachFailureHasItsText) {
    const QByteArray header = Header();
    const TErrorCase cases[] = {
        {"empty", QByteArray(), "Stream read error"},
        {"wrong signature", "TPF1" + Str("TProgramConfig") + Hex("000000"),
         "Invalid stream format"},
        {"cut in the header", "TPF0" + Hex("0E") + "TProg", "Stream read error"},
        {"no end of properties", header, "Stream read error"},
        {"cut in a value", header + Entry("MiniSpeed", Hex("0301")),
         "Error reading TProgramConfig.MiniSpeed: Stream read error"},
        {"wrong kind", header + Entry("Enabled", Hex("0201")) + Hex("0000"),
         "Error reading TProgramConfig.Enabled: Invalid property value"},
        {"unknown enumeration name", header + Entry("SortOption", Ident("stSpeed")),
         "Error reading TProgramConfig.SortOption: Invalid property value"},
        {"float for an integer", header + Entry("Port", kMinusOne),
         "Error reading TProgramConfig.Port: Invalid property value"},
        {"unknown name", header + Entry("Bogus", Hex("09")),
         "Error reading TProgramConfig.Bogus: Property Bogus does not exist"},
        {"unknown inner name", header + Entry("ProxyFilter.Nope", Hex("09")),
         "Error reading TProgramConfig.ProxyFilter.Nope: Property Nope does not exist"},
        {"path through a plain value", header + Entry("Enabled.X", Hex("09")),
         "Error reading TProgramConfig.Enabled.X: Property Enabled does not exist"},
        {"string list without Strings", header + Entry("BanedProxy.Text", Hex("0100")),
         "Error reading TProgramConfig.BanedProxy.Text: Property Text does not exist"},
        {"collection without its tag", header + Entry("ProxyList", Hex("0100")),
         "Error reading TProgramConfig.ProxyList: Invalid property value"},
        {"item that is not a list", header + Entry("ProxyList", Hex("0E09")),
         "Error reading TProgramConfig.ProxyList: Invalid property value"},
        {"bad record property",
         header + Entry("ProxyList", Hex("0E01") + Entry("Port", ShortText("80"))),
         "Error reading TProgramConfig.ProxyList: Error reading TProxtData.Port: "
         "Invalid property value"},
        {"read-only record text",
         header + Entry("ProxyList", Hex("0E01") + Entry("AsString", ShortText("x"))),
         "Error reading TProgramConfig.ProxyList: Error reading TProxtData.AsString: "
         "Property is read-only"},
        {"child component", header + Hex("00") + Hex("01"), "Invalid stream format"},
    };
    // A fresh config for each case, so no case's partly applied values reach the next.
    for (const TErrorCase& c : cases) {
        TProgramConfig config(9);
        try {
            config.LoadFromStream(c.stream);
            ADD_FAILURE() << c.what << ": no error";
        } catch (const EReadError& e) {
            EXPECT_EQ(e.Message().toStdString(), c.message) << c.what;
        }
    }
}

// kMaxRecords + 1 empty records: the one past the limit fails, with the limit written out in the
// message. The records read before the failure stay in the list.
TEST(ReaderErrors, StoredListsHaveARecordLimit) {
    QByteArray records;
    for (int i = 0; i <= stream::kMaxRecords; ++i)
        records += Hex("0100");
    TProgramConfig config(9);
    try {
        config.LoadFromStream(Stream(Entry("ProxyList", Hex("0E") + records + Hex("00"))));
        ADD_FAILURE() << "no error";
    } catch (const EReadError& e) {
        EXPECT_EQ(e.Message(), "Error reading TProgramConfig.ProxyList: List holds more than "
                               "1000000 records");
    }
    EXPECT_EQ(config.ProxyList()->Count(), stream::kMaxRecords);
}

TEST(ReaderErrors, PropertiesBeforeTheFailureStayApplied) {
    TProgramConfig config(9);
    // Enabled and MiniSpeed (0x63, 99) are applied before Sort fails on a value of the wrong kind.
    // Sort stays as it was, and MaxPing, absent from the stream, keeps 15.
    EXPECT_THROW(config.LoadFromStream(Header() + Entry("Enabled", Hex("08")) +
                                       Entry("MiniSpeed", Hex("0263")) +
                                       Entry("Sort", Hex("0201"))),
                 EReadError);
    EXPECT_FALSE(config.Enabled());
    EXPECT_EQ(config.MiniSpeed(), 99);
    EXPECT_FALSE(config.Sort());
    EXPECT_EQ(config.MaxPing(), 15);
}

// Write truncates and rewrites the same config.cfg in the fixture's folder on each call, and
// returns its path.
class FileLoad : public ::testing::Test {
protected:
    QString Write(const QByteArray& bytes) {
        const QString path = FDir.filePath(QStringLiteral("config.cfg"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        return path;
    }
    QTemporaryDir FDir;
};

// A missing file throws nothing and leaves every value as it was.
TEST_F(FileLoad, MissingFileChangesNothing) {
    TProgramConfig config(9);
    config.SetEnabled(false);
    config.LoadFromFile(FDir.filePath(QStringLiteral("none.cfg")), 0);
    EXPECT_FALSE(config.Enabled());
}

// Each kind of broken zlib data gives its own decompression message. The last case flips one bit
// in the final byte, which falls in zlib's trailing Adler-32 checksum.
TEST_F(FileLoad, BadCompressedDataFails) {
    const QByteArray good = stream::Compress(TProgramConfig(9).SaveToStream());
    const struct {
        const char* what;
        QByteArray bytes;
        const char* message;
    } cases[] = {
        {"empty file", QByteArray(), "Decompression error: unexpected end of data"},
        {"not zlib", "TPF0 plain", "Decompression error: incorrect header check"},
        {"cut short", good.left(good.size() / 2), "Decompression error: unexpected end of data"},
        {"bad checksum", good.left(good.size() - 1) + char(good.back() ^ 1),
         "Decompression error: incorrect data check"},
    };
    for (const auto& c : cases) {
        TProgramConfig config(9);
        try {
            config.LoadFromFile(Write(c.bytes), 0);
            ADD_FAILURE() << c.what << ": no error";
        } catch (const EDecompressionError& e) {
            EXPECT_EQ(e.Message().toStdString(), c.message) << c.what;
        }
    }
}

// The zlib layer is valid, so the failure is an EReadError from the reader, not a decompression
// error.
TEST_F(FileLoad, ValidZlibAroundABadStreamFailsInTheReader) {
    TProgramConfig config(9);
    EXPECT_THROW(config.LoadFromFile(Write(stream::Compress("TPF1")), 0), EReadError);
}

// Data one byte over kMaxInflatedSize stops with a message giving the cap as 64 MiB. With an
// explicit limit, data exactly at the limit inflates, and a limit one byte lower throws.
TEST_F(FileLoad, InflatingStopsAtTheSizeCap) {
    const QByteArray bomb = stream::Compress(QByteArray(stream::kMaxInflatedSize + 1, '\0'));
    TProgramConfig config(9);
    try {
        config.LoadFromFile(Write(bomb), 0);
        ADD_FAILURE() << "no error";
    } catch (const EDecompressionError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Decompression error: data larger than 64 MiB"));
    }
    const QByteArray exact(1000, 'x');
    EXPECT_EQ(stream::Inflate(stream::Compress(exact), 1000), exact);
    EXPECT_THROW(stream::Inflate(stream::Compress(exact), 999), EDecompressionError);
}

} // namespace
