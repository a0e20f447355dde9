/*
 * Builds a country database from two semicolon-separated text files in a temporary folder, then
 * checks lookups by dotted IPv4 address, how odd source lines are read, which failures raise which
 * exceptions, and that the saved binary tables load back unchanged. DatabaseFromCSV reads ip.csv
 * (start;end;index) and cc.csv (index;code;name) from the folder it is given, so each test writes
 * both files first.
 */
#include "country/CountryDatabase.h"
#include "platform/Exception.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// An ASSERT inside a void helper ends only this helper when it fails, not the calling test, so a
// failed open leaves the file unwritten and the later checks fail instead.
void WriteFile(const QString& path, const QByteArray& data) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// 1.0.0.0-1.0.0.255 AU, 1.0.1.0-1.0.3.255 CN, gap, 2.0.0.0/24 FR, 3.0.0.0/24 with an index
// that has no country, 4.0.0.0/24 CN (last). Index 2 appears twice: the first record counts.
class LookupTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        WriteFile(dir.filePath("ip.csv"), "16777216;16777471;1\r\n"
                                          "16777472;16778239;2\r\n"
                                          "33554432;33554687;3\r\n"
                                          "50331648;50331903;9\r\n"
                                          "67108864;67109119;2\r\n");
        WriteFile(dir.filePath("cc.csv"), "1;AU;Australia\n2;CN;China\n3;FR;France\n"
                                          "2;XX;Shadowed by the first record of index 2\n");
        db.DatabaseFromCSV(dir.path());
    }
    QTemporaryDir dir;
    TCountryDatabase db;
};

TEST_F(LookupTest, FindsTheRangeHoldingTheAddress) {
    const struct {
        const char* ip;
        const char* code;
    } cases[] = {
        {"1.0.0.0", "AU"},     // start of the first range
        {"1.0.0.255", "AU"},   // its end
        {"1.0.1.0", "CN"},     // next range starts right after
        {"1.0.3.255", "CN"},   //
        {"1.0.4.0", ""},       // gap
        {"2.0.0.128", "FR"},   //
        {"3.0.0.1", ""},       // index without a country
        {"4.0.0.255", "CN"},   // end of the last range
        {"4.0.1.0", ""},       // above the last range
        {"0.255.255.255", ""}, // below the first range
        {"256.1.1.1", ""},     // read as 0.1.1.1
        {"257.0.0.5", "AU"},   // low 8 bits: 1.0.0.5
        {"1.0.0.+7", "AU"},    // parts are read like any integer text
    };
    for (const auto& c : cases) {
        const TCountryInfo info = db.GetCountryByIp(QString::fromLatin1(c.ip));
        EXPECT_EQ(info.code, QString::fromLatin1(c.code)) << c.ip;
        if (info.code.isEmpty()) {
            EXPECT_EQ(info.cIndex, 0) << c.ip;
            EXPECT_TRUE(info.name.isEmpty()) << c.ip;
        }
    }
    // Besides the code, a hit carries the range's index and the country's name.
    const TCountryInfo cn = db.GetCountryByIp(u"1.0.2.3");
    EXPECT_EQ(cn.cIndex, 2);
    EXPECT_EQ(cn.name, "China");
}

TEST_F(LookupTest, MalformedAddressesRaiseConversionErrors) {
    // Each string breaks the four-part form in one way: too few or too many parts, an empty part,
    // a part that is not a number, or trailing text after the last part.
    for (const char* ip : {"1.2.3", "x.1.1.1", "1.2.3.4.5", "", "1..2.3", "1.2.3.4 ", "1.2.3.x"})
        EXPECT_THROW(db.GetCountryByIp(QString::fromLatin1(ip)), EConvertError) << ip;
}

TEST(CountryDatabase, EmptyDatabaseKnowsNothing) {
    TCountryDatabase db;
    // With nothing loaded, a lookup gives the empty record rather than throwing.
    const TCountryInfo info = db.GetCountryByIp(u"1.2.3.4");
    EXPECT_EQ(info.cIndex, 0);
    EXPECT_TRUE(info.code.isEmpty());
    EXPECT_TRUE(info.name.isEmpty());
}

TEST(CountryDatabase, TextSourcesAreReadAsWritten) {
    QTemporaryDir dir;
    // 64-bit numbers keep their low 32 bits, the index its low 8; lines without ';' give
    // zero ranges; a country name is the rest of the line, ';' included.
    WriteFile(dir.filePath("ip.csv"), "4294967296;4294967551;261\njunk\n7;8\n");
    WriteFile(dir.filePath("cc.csv"), "5;ZZ;Name; with semicolon\n6;YY\n");
    TCountryDatabase db;
    db.DatabaseFromCSV(dir.path());
    ASSERT_EQ(db.netRanges().size(), 3u);
    EXPECT_EQ(db.netRanges()[0].rStart, 0u);
    EXPECT_EQ(db.netRanges()[0].rEnd, 255u);
    EXPECT_EQ(db.netRanges()[0].cIndex, 5);
    EXPECT_EQ(db.netRanges()[1].rStart, 0u);
    // With only two fields, "7;8" keeps 7 as its start, but its end reads as 0.
    EXPECT_EQ(db.netRanges()[2].rStart, 7u);
    EXPECT_EQ(db.netRanges()[2].rEnd, 0u);
    ASSERT_EQ(db.countryInfos().size(), 2u);
    EXPECT_EQ(db.countryInfos()[0].name, "Name; with semicolon");
    // "6;YY" has no name field and gives index 6 with an empty code.
    EXPECT_EQ(db.countryInfos()[1].cIndex, 6);
    EXPECT_TRUE(db.countryInfos()[1].code.isEmpty());
}

TEST(CountryDatabase, BuildPathErrors) {
    QTemporaryDir dir;
    TCountryDatabase db;
    // An empty folder has no ip.csv, so reading it raises a stream error.
    EXPECT_THROW(db.DatabaseFromCSV(dir.path()), EStreamError);
    WriteFile(dir.filePath("ip.csv"), "1;x;3\n");
    WriteFile(dir.filePath("cc.csv"), "");
    // The non-numeric end field "x" raises a conversion error even though cc.csv is empty.
    EXPECT_THROW(db.DatabaseFromCSV(dir.path()), EConvertError);
    // Saving into a folder that does not exist also fails with a stream error.
    EXPECT_THROW(db.SaveDatabase(dir.filePath("missing/folder")), EStreamError);
}

TEST_F(LookupTest, SavedTablesHaveTheBuiltInFormats) {
    db.SaveDatabase(dir.path());
    QFile ips(dir.filePath("ip.db")), ccs(dir.filePath("cc.db"));
    ASSERT_TRUE(ips.open(QIODevice::ReadOnly) && ccs.open(QIODevice::ReadOnly));
    const QByteArray ipBytes = ips.readAll(), ccBytes = ccs.readAll();
    // Each of the five ranges takes nine bytes, so the range table is 45 bytes long.
    EXPECT_EQ(ipBytes.size(), 5 * 9);
    EXPECT_EQ(ipBytes.left(9), QByteArray::fromHex("00000001ff00000101"));
    EXPECT_EQ(ccBytes.left(12), QByteArray("\x01\x02"
                                           "AU\x09"
                                           "Australia",
                                           12));

    TCountryDatabase loaded;
    // Loading takes the raw bytes of each table, so the saved files round-trip without the folder
    // path.
    loaded.LoadRanges(ipBytes);
    loaded.LoadCountries(ccBytes);
    ASSERT_EQ(loaded.netRanges().size(), db.netRanges().size());
    ASSERT_EQ(loaded.countryInfos().size(), db.countryInfos().size());
    for (size_t i = 0; i < db.netRanges().size(); ++i) {
        EXPECT_EQ(loaded.netRanges()[i].rStart, db.netRanges()[i].rStart);
        EXPECT_EQ(loaded.netRanges()[i].rEnd, db.netRanges()[i].rEnd);
        EXPECT_EQ(loaded.netRanges()[i].cIndex, db.netRanges()[i].cIndex);
    }
    // Index 3 is the fourth country record, the duplicate for index 2, so shadowed records are
    // kept and survive the save.
    EXPECT_EQ(loaded.countryInfos()[3].name, db.countryInfos()[3].name);
}

} // namespace
