/*
 * Checks the country database loaded from an empty path: the ordering and contents of its ranges
 * and country list, lookups of sample addresses, flag images, and loading through
 * TCountryDatabaseThread. One shared instance is loaded once and reused by most tests.
 */
#include "country/CountryDatabase.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <gtest/gtest.h>

#include <set>

namespace {

const TCountryDatabase& BuiltIn() {
    // The static local loads the data on first use only and shares it across tests in the process.
    static const TCountryDatabase db = [] {
        TCountryDatabase d;
        d.LoadDatabase(QString());
        return d;
    }();
    return db;
}

TEST(BuiltInData, RangesAreSortedDisjointAndUseKnownCountries) {
    const auto& ranges = BuiltIn().netRanges();
    const auto& countries = BuiltIn().countryInfos();
    ASSERT_GT(ranges.size(), 300000u);
    std::set<int> indexes;
    for (const TCountryInfo& c : countries) {
        // Each country index must be unique and at least 1, with a two-letter code and a name of
        // at most 36 ASCII characters.
        EXPECT_TRUE(indexes.insert(c.cIndex).second) << "index used twice: " << int(c.cIndex);
        EXPECT_GE(c.cIndex, 1);
        EXPECT_EQ(c.code.size(), 2) << c.code.toStdString();
        EXPECT_LE(c.name.size(), 36) << c.name.toStdString();
        for (QChar ch : c.name)
            EXPECT_LT(ch.unicode(), 128) << c.name.toStdString();
    }
    for (size_t i = 0; i < ranges.size(); ++i) {
        ASSERT_LE(ranges[i].rStart, ranges[i].rEnd) << i;
        if (i > 0) {
            // Ranges must be strictly ascending and may not overlap: each start lies above the
            // previous end.
            ASSERT_LT(ranges[i - 1].rEnd, ranges[i].rStart) << i;
        }
        // Each range must point to a country from the list.
        ASSERT_TRUE(indexes.count(ranges[i].cIndex)) << i;
    }
    for (const char* code : {"AP", "EU", "A1", "A2"}) {
        bool found = false;
        for (const TCountryInfo& c : countries)
            found |= c.code == QLatin1String(code);
        EXPECT_TRUE(found) << code;
    }
}

TEST(BuiltInData, WellKnownAddresses) {
    const struct {
        const char* ip;
        const char* code;
    } cases[] = {
        {"8.8.8.8", "US"},     {"193.0.6.139", "NL"}, {"202.12.29.205", "AU"},
        {"200.160.2.3", "BR"}, {"133.11.0.1", "JP"},  {"81.2.69.160", "GB"},
        {"41.0.0.1", "ZA"},    {"10.0.0.1", ""},      {"192.168.1.1", ""},
        {"127.0.0.1", ""},     {"224.0.0.1", ""},     {"255.255.255.255", ""},
    };
    // Private, loopback, multicast and broadcast addresses resolve to an empty code.
    for (const auto& c : cases)
        EXPECT_EQ(BuiltIn().GetCountryByIp(QString::fromLatin1(c.ip)).code,
                  QString::fromLatin1(c.code))
            << c.ip;
    EXPECT_EQ(BuiltIn().GetCountryByIp(u"8.8.8.8").name, "United States of America");
}

TEST(BuiltInData, EveryFlagIsATwentyPixelSquare) {
    const char* codes =
        "AD AE AF AG AI AL AM AN AO AR AS AT AU AW AZ BA BB BD BE BF BG BH BI BJ BM BN BO BR BS "
        "BT BW BY BZ CA CD CF CG CH CI CK CL CM CN CO CR CS CU CV CY CZ DE DJ DK DM DO DZ EC EE "
        "EG ER ES ET FI FJ FK FM FO FR GA GB GD GE GH GI GL GM GN GQ GR GT GU GW GY HK HN HR HT "
        "HU ID IE IL IN IO IQ IR IS IT JM JO JP KE KG KH KI KM KN KR KW KY KZ LA LB LC LI LK LR "
        "LS LT LU LV LY MA MC MD MG MH MK ML MN MO MP MQ MR MS MT MU MV MW MX MY MZ NA NE NF NG "
        "NI NL NN NO NP NR NU NZ OM PA PE PF PG PH PK PL PR PT PW PY QA RO RU RW SA SB SC SD SE "
        "SG SI SK SL SM SN SO SR ST SV SY SZ TC TD TG TH TJ TM TN TO TR TT TV TW TZ UA UG US UY "
        "UZ VC VE VG VI VN VU WF WS YE ZA ZM ZW";
    const QStringList list = QString::fromLatin1(codes).split(u' ');
    // The list must hold all 216 codes; "AP" is in the database but has no flag resource.
    ASSERT_EQ(list.size(), 216);
    for (const QString& code : list) {
        QImage image;
        ASSERT_TRUE(image.load(FlagResourceName(code), "PNG")) << code.toStdString();
        EXPECT_EQ(image.size(), QSize(20, 20)) << code.toStdString();
    }
    EXPECT_FALSE(QFile::exists(FlagResourceName(QStringLiteral("AP"))));
}

TEST(BuiltInData, LoaderThreadFillsTheDatabase) {
    TCountryDatabase db;
    TCountryDatabaseThread loader(&db, QString());
    // Events are pumped between 5 ms waits so that anything the loader delivers through this
    // thread's event loop gets processed until it reports Finished.
    while (!loader.Finished()) {
        QCoreApplication::processEvents();
        loader.wait(QDeadlineTimer(5));
    }
    // The threaded load must give as many ranges as the direct load.
    EXPECT_EQ(db.netRanges().size(), BuiltIn().netRanges().size());
    EXPECT_EQ(db.GetCountryByIp(u"8.8.8.8").code, "US");
}

} // namespace
