/*
 * Tests single proxy records and some collection operations: defaults, clearing of test results,
 * completeness, Assign, type texts, rating points, speed and ping texts, tri-state text, sorting,
 * duplicate lookup, copying and insertion. CheckFully brings a record to the fully checked state
 * that several tests start from. Tests that change process-wide settings (type texts, thousand
 * separator) put them back before they end.
 */
#include "model/ProxyList.h"
#include "model/ProxyTypeTexts.h"
#include "model/RecentItems.h"
#include "platform/Exception.h"
#include "platform/Format.h"

#include <gtest/gtest.h>

namespace {

// Sets each tri-state check to tsTrue through member-function pointers, gives speed and ping real
// values and then marks the record tested; DataCompleat is true afterwards.
void CheckFully(TProxtData& r) {
    for (auto set : {&TProxtData::SetAlive, &TProxtData::SetTranparent, &TProxtData::SetAnonymous,
                     &TProxtData::SetElite, &TProxtData::SetBotnet, &TProxtData::SetHttpGet,
                     &TProxtData::SetHttpPost, &TProxtData::SetHttpsGet, &TProxtData::SetHttpsPost})
        (r.*set)(tsTrue);
    r.SetSpeed(4096);
    r.SetPing(0.5L);
    r.SetTested(true);
}

} // namespace

// An empty address gives an empty string, the other texts show "-", and -1 means speed and ping
// were never measured.
TEST(ProxyRecord, NewRecordShowsNothing) {
    TProxtData r;
    EXPECT_EQ(r.AsString(), "");
    for (const QString& text :
         {r.TypeAsString(), r.TypeAsStringEng(), r.SpeedAsString(), r.PingAsString()})
        EXPECT_EQ(text, "-");
    EXPECT_FALSE(r.DataCompleat());
    EXPECT_EQ(r.Speed(), -1);
    EXPECT_EQ(r.Ping(), -1);
    r.SetIP("10.0.0.1");
    r.SetPort(8080);
    EXPECT_EQ(r.AsString(), "10.0.0.1:8080");
}

// Marking the record untested resets speed, ping and every check to unknown, but keeps the
// address, country, code and rank.
TEST(ProxyRecord, UntestingClearsResultsOnly) {
    TProxtData r;
    r.SetIP("1.2.3.4");
    r.SetPort(80);
    r.SetCountry("Germany");
    r.SetCountryCode("DE");
    r.SetRank(3.5);
    CheckFully(r);
    EXPECT_TRUE(r.DataCompleat());

    r.SetTested(false);
    EXPECT_EQ(r.AsString(), "1.2.3.4:80");
    EXPECT_EQ(r.Country(), "Germany");
    EXPECT_EQ(r.CountryCode(), "DE");
    EXPECT_EQ(r.Rank(), 3.5);
    EXPECT_EQ(r.Speed(), -1);
    EXPECT_EQ(r.Ping(), -1);
    EXPECT_EQ(r.HttpsPost(), tsUnknown);
    EXPECT_FALSE(r.DataCompleat());
}

// HttpsPost is left out of the completeness check, but an unknown Botnet check makes the record
// incomplete.
TEST(ProxyRecord, HttpsPostIsNotNeededForCompleteness) {
    TProxtData r;
    CheckFully(r);
    r.SetHttpsPost(tsUnknown);
    EXPECT_TRUE(r.DataCompleat());
    r.SetBotnet(tsUnknown);
    EXPECT_FALSE(r.DataCompleat());
}

// Assign copies values but leaves FData and GUILink null, and the untested source clears the
// earlier results while its rank still comes through. Assigning from a TResentItem throws
// EConvertError and changes nothing, so the IP stays 9.9.9.9.
TEST(ProxyRecord, AssignCopiesThroughSettersTestedLast) {
    TProxtData checked;
    checked.SetIP("5.6.7.8");
    checked.SetPort(3128);
    CheckFully(checked);
    int marker = 0;
    checked.FData = &marker;
    checked.SetGUILink(&marker);

    TProxtData copy;
    copy.Assign(checked);
    EXPECT_EQ(copy.AsString(), "5.6.7.8:3128");
    EXPECT_EQ(copy.Speed(), 4096);
    EXPECT_TRUE(copy.Tested());
    EXPECT_EQ(copy.FData, nullptr);
    EXPECT_EQ(copy.GUILink(), nullptr);

    // An untested source whose fields carry values comes out cleared.
    TProxtData stale;
    CheckFully(stale);
    stale.SetRank(1.25);
    stale.SetTested(true);
    TProxtData untested;
    untested.SetIP("9.9.9.9");
    untested.SetRank(2);
    copy.Assign(untested);
    EXPECT_EQ(copy.HttpGet(), tsUnknown);
    EXPECT_EQ(copy.Speed(), -1);
    EXPECT_EQ(copy.Rank(), 2);

    TResentItem other;
    EXPECT_THROW(copy.Assign(other), EConvertError);
    EXPECT_EQ(copy.IP(), "9.9.9.9");
}

// After each setter the text follows the flag set last in this sequence. TypeAsString uses the
// replaceable texts while TypeAsStringEng stays English, and a default TProxyTypeTexts restores
// the defaults.
TEST(ProxyRecord, TypeTextsLaterTestWins) {
    TProxtData r;
    r.SetTranparent(tsTrue);
    EXPECT_EQ(r.TypeAsStringEng(), "transparent");
    EXPECT_EQ(r.TypeAsString(), "Transparent");
    r.SetAnonymous(tsTrue);
    EXPECT_EQ(r.TypeAsStringEng(), "anonymous");
    r.SetElite(tsTrue);
    EXPECT_EQ(r.TypeAsStringEng(), "elite");

    TProxyTypeTexts german{"Transparent", "Anonym", "Elite-DE"};
    SetProxyTypeTexts(german);
    EXPECT_EQ(r.TypeAsString(), "Elite-DE");
    EXPECT_EQ(r.TypeAsStringEng(), "elite");
    SetProxyTypeTexts(TProxyTypeTexts{});
}

// Each true POST check adds 10 points (the 5000 case gives 0.5 from 10 points), so 80 + 10 + 10
// gives 100. The rank is points / 20 cut toward zero to a quarter: 47.9 gives 2.395, then 2.25;
// -7.2 gives -0.36, then -0.25; -3.7 gives -0.185, then 0.
TEST(ProxyRecord, RankFromPoints) {
    struct Case {
        long double speed, ping;
        TTriState post, httpsPost;
        long double speedPerPoint, pingPerPoint;
        double rank;
    };
    // Scale: MaxPingPoints 30, MinSpeed 0, MinPing 0.
    const Case cases[] = {
        {47.9L, -1, tsFalse, tsFalse, 1, 1, 2.25},      // 47.9 points
        {80, -1, tsTrue, tsTrue, 1, 1, 5.0},            // 100 points
        {-1, 37.2L, tsUnknown, tsUnknown, 1, 1, -0.25}, // 30 - 37.2 = -7.2
        {-1, 33.7L, tsUnknown, tsUnknown, 1, 1, 0},     // -3.7
        {5000, -1, tsTrue, tsUnknown, 0, 1, 0.5},       // speed scale 0: no speed points
        {0, 0, tsUnknown, tsUnknown, 1, 1, 0},          // zero speed and ping: no points
        {-2, -1, tsUnknown, tsUnknown, 1, 1, 0},
        {-1, 10, tsUnknown, tsUnknown, 1, 0, 0}, // ping scale 0
    };
    for (const Case& c : cases) {
        TProxtData r;
        r.SetSpeed(c.speed);
        r.SetPing(c.ping);
        r.SetHttpPost(c.post);
        r.SetHttpsPost(c.httpsPost);
        r.MakeRank(50, 30, c.speedPerPoint, c.pingPerPoint, 0, 0);
        EXPECT_EQ(r.Rank(), c.rank) << double(c.speed) << " " << double(c.ping);
    }
}

// The speed text is speed / 1024 with two decimals and thousand separators, for example 1023487
// gives 999.499, shown as "999.50" and 271.36 gives 0.265, shown as "0.27". Values of -1 and below
// show "-" while -0.5 shows "0.00". Ping prints up to 15 significant digits.
TEST(ProxyRecord, SpeedAndPingTexts) {
    fmt::SetThousandSeparator(u',');
    struct Case {
        long double speed;
        const char* text;
    };
    for (const Case& c :
         {Case{1536, "1.50"}, Case{2097152, "2,048.00"}, Case{0, "0.00"}, Case{-2, "-"},
          Case{-1, "-"}, Case{1023487, "999.50"}, Case{1024.0L * 1234567.125L, "1,234,567.13"},
          // Ties after the four-decimal step go up, whatever the binary value holds.
          Case{271.36L, "0.27"}, Case{1.024L * 15, "0.02"}, Case{1.024L * 45, "0.05"},
          Case{10.24L * 1005, "10.05"}, Case{-0.5L, "0.00"}}) {
        TProxtData r;
        r.SetSpeed(c.speed);
        EXPECT_EQ(r.SpeedAsString(), c.text) << double(c.speed);
    }
    // With "." as the separator, thousands and decimals both use a dot; the comma is put back for
    // later tests.
    fmt::SetThousandSeparator(u'.');
    TProxtData fast;
    fast.SetSpeed(2097152);
    EXPECT_EQ(fast.SpeedAsString(), "2.048.00");
    fmt::SetThousandSeparator(u',');

    struct PingCase {
        long double ping;
        const char* text;
    };
    for (const PingCase& c : {PingCase{0.25L, "0.25"}, PingCase{3, "3"}, PingCase{-1, "-"},
                              PingCase{-5, "-"}, PingCase{1.0L / 3, "0.333333333333333"}}) {
        TProxtData r;
        r.SetPing(c.ping);
        EXPECT_EQ(r.PingAsString(), c.text);
    }
}

// A value outside the three states gives "?".
TEST(ProxyRecord, TriStateText) {
    EXPECT_EQ(TriStateToText(tsUnknown, "u", "t", "f"), "u");
    EXPECT_EQ(TriStateToText(tsTrue, "u", "t", "f"), "t");
    EXPECT_EQ(TriStateToText(tsFalse, "u", "t", "f"), "f");
    EXPECT_EQ(TriStateToText(TTriState(3), "u", "t", "f"), "?");
}

// The sort type is kept after sorting and reads back as the last one applied.
TEST(ProxyCollection, SortOrders) {
    TProxyCollection list;
    list.Add("germany", "DE", 2.5, "1.1.1.1", 8080);
    list.Add("Zambia", "ZM", 5, "2.2.2.2", 80);
    list.Add("Austria", "AT", 0, "3.3.3.3", 3128);

    list.Sort(stRating);
    EXPECT_EQ(list.Items(0)->Rank(), 5);
    EXPECT_EQ(list.Items(1)->Rank(), 2.5);
    list.Sort(stPort);
    EXPECT_EQ(list.Items(0)->Port(), 80);
    EXPECT_EQ(list.Items(2)->Port(), 8080);
    list.Sort(stCountry); // ordinal: capitals first
    EXPECT_EQ(list.Items(0)->Country(), "Austria");
    EXPECT_EQ(list.Items(1)->Country(), "Zambia");
    EXPECT_EQ(list.Items(2)->Country(), "germany");
    EXPECT_EQ(list.SortType(), stCountry);
}

TEST(ProxyCollection, DuplicatesAndCopies) {
    TProxyCollection list;
    list.Add("", "", 0, "1.2.3.4", 8080);
    EXPECT_FALSE(list.ContainsProxy("1.2.3.4", 8080)); // only while refusing duplicates
    list.SetNoDuplicates(true);
    EXPECT_TRUE(list.ContainsProxy("1.2.3.4", 8080));
    EXPECT_FALSE(list.ContainsProxy("1.2.3.4", 80));
    EXPECT_FALSE(list.ContainsProxy("01.2.3.4", 8080));

    TProxyCollection copy;
    copy.Assign(list);
    EXPECT_FALSE(copy.NoDuplicates());
    ASSERT_EQ(copy.Count(), 1);
    copy.Items(0)->SetPort(1);
    EXPECT_EQ(list.Items(0)->Port(), 8080);

    TProxtData* inserted = list.Insert(0);
    EXPECT_EQ(list.Items(0), inserted);
    EXPECT_EQ(inserted->Index(), 0);
    EXPECT_EQ(list.Items(1)->Index(), 1);
}

// Fresh records all share the empty key until their address is set; the duplicate index
// must count them, not probe past each one.
TEST(ProxyCollection, DuplicateIndexCountsRecordsSharingAKey) {
    TProxyCollection list;
    list.SetNoDuplicates(true);
    for (int i = 0; i < 200000; ++i)
        list.Add();
    EXPECT_TRUE(list.ContainsProxy("", 0));

    list.Items(0)->SetIP("1.2.3.4");
    list.Items(1)->SetIP("1.2.3.4");
    EXPECT_TRUE(list.ContainsProxy("1.2.3.4", 0));
    list.Delete(list.Items(0));
    EXPECT_TRUE(list.ContainsProxy("1.2.3.4", 0)); // the other record still has it
    list.Items(0)->SetPort(8080);
    EXPECT_FALSE(list.ContainsProxy("1.2.3.4", 0));
    EXPECT_TRUE(list.ContainsProxy("1.2.3.4", 8080));

    while (list.Count() > 1)
        list.DeleteAt(list.Count() - 1);
    EXPECT_FALSE(list.ContainsProxy("", 0));
    EXPECT_TRUE(list.ContainsProxy("1.2.3.4", 8080));
}
