#include "model/ProxyFilter.h"
#include "model/RecentItems.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

// A null criteria or record leaves the default filter or record unchanged.
struct Case {
    const char* what;
    std::function<void(TProxyFilter&)> criteria;
    std::function<void(TProxtData&)> record;
    bool passes;
};

TProxtData Record(std::function<void(TProxtData&)> change) {
    TProxtData r;
    r.SetIP("1.2.3.4");
    r.SetPort(8080);
    r.SetCountryCode("US");
    if (change) change(r);
    return r;
}

} // namespace

TEST(ProxyFilter, Criteria) {
    // The helpers capture string literals by pointer, which stay valid for the whole test.
    auto country = [](const char* c) { return [c](TProxyFilter& f) { f.SetCountry(c); }; };
    auto code = [](const char* c) { return [c](TProxtData& r) { r.SetCountryCode(c); }; };
    auto port = [](const char* p) { return [p](TProxyFilter& f) { f.SetPort(p); }; };
    auto ping = [](long double p) { return [p](TProxtData& r) { r.SetPing(p); }; };
    auto speed = [](long double s) { return [s](TProxtData& r) { r.SetSpeed(s); }; };
    auto maxPing = [](TProxyFilter& f) { f.SetMaxPing(15); };
    auto miniSpeed = [](TProxyFilter& f) { f.SetMiniSpeed(10); };
    auto type = [](const char* t) { return [t](TProxyFilter& f) { f.SetProxyType(t); }; };
    auto elite = [](TProxtData& r) { r.SetElite(tsTrue); };
    auto anonymous = [](TProxtData& r) { r.SetAnonymous(tsTrue); };
    auto transparent = [](TProxtData& r) { r.SetTranparent(tsTrue); };
    auto noBotnets = [](TProxyFilter& f) { f.SetBotNetProxy(tsFalse); };

    // The country list ignores the case of the record's code and rejects an empty code, while
    // "ANY" or an empty list accept every code. The port is compared as text, so "08080" fails.
    // The ping must be strictly below the maximum, and unknown negative pings pass. MiniSpeed 10
    // rejects 10240 but accepts 10241, so the speed is compared against 10 * 1024 and must exceed
    // it; negative speeds pass. Unknown botnet or type values are never rejected.
    const Case cases[] = {
        {"defaults, no code", nullptr, code(""), true},
        {"defaults, tested", nullptr,
         [](TProxtData& r) {
             r.SetTested(true);
             r.SetBotnet(tsTrue);
         },
         true},
        {"country list US", country("US,CA"), code("US"), true},
        {"country list lower code", country("US,CA"), code("ca"), true},
        {"country list rejects DE", country("US,CA"), code("DE"), false},
        {"country list rejects empty code", country("US,CA"), code(""), false},
        {"country ANY", country("ANY"), code("DE"), true},
        {"country empty", country(""), code("DE"), true},
        {"port match", port("8080"), nullptr, true},
        {"port mismatch", port("80"), nullptr, false},
        {"port leading zero", port("08080"), nullptr, false},
        {"ping exactly max", maxPing, ping(15), false},
        {"ping below max", maxPing, ping(14.9L), true},
        {"ping unknown", maxPing, ping(-1), true},
        {"speed exactly min", miniSpeed, speed(10240), false},
        {"speed above min", miniSpeed, speed(10241), true},
        {"speed unusable", miniSpeed, speed(-2), true},
        {"botnet rejected", noBotnets, [](TProxtData& r) { r.SetBotnet(tsTrue); }, false},
        {"botnet unknown", noBotnets, nullptr, true},
        {"https required", [](TProxyFilter& f) { f.SetHttpsPost(tsTrue); },
         [](TProxtData& r) { r.SetHttpsPost(tsFalse); }, false},
        {"post required", [](TProxyFilter& f) { f.SetHttpPost(tsTrue); },
         [](TProxtData& r) { r.SetHttpPost(tsTrue); }, true},
        {"type elite accepts elite", type("elite"), elite, true},
        {"type elite accepts untyped", type("elite"), nullptr, true},
        {"type elite rejects anonymous", type("elite"), anonymous, false},
        {"anonymous or elite, anonymous", type("anonymous or elite"), anonymous, true},
        {"anonymous or elite, transparent", type("anonymous or elite"), transparent, false},
        {"type ANY", type("ANY"), transparent, true},
    };
    for (const Case& c : cases) {
        TProxyFilter filter;
        if (c.criteria) c.criteria(filter);
        TProxtData r = Record(c.record);
        EXPECT_EQ(filter.FilterOK(&r), c.passes) << c.what;
    }
}

TEST(ProxyFilter, OnlyProxyRecordsPass) {
    TProxyFilter filter;
    TResentItem site;
    // A recent-site item is not a proxy record, so it never passes.
    EXPECT_FALSE(filter.FilterOK(&site));
}

TEST(ProxyFilter, AssignCopiesEveryCriterion) {
    TProxyFilter source;
    source.SetActive(false);
    source.SetCountry("DE");
    source.SetPort("80");
    source.SetProxyType("elite");
    source.SetBotNetProxy(tsFalse);
    source.SetHttpsPost(tsTrue);
    source.SetHttpPost(tsFalse);
    source.SetMaxPing(3);
    source.SetMiniSpeed(7);
    TProxyFilter copy;
    copy.Assign(source);
    // Assign also copies the Active flag, not just the criteria.
    EXPECT_FALSE(copy.Active());
    EXPECT_EQ(copy.Country(), "DE");
    EXPECT_EQ(copy.Port(), "80");
    EXPECT_EQ(copy.ProxyType(), "elite");
    EXPECT_EQ(copy.BotNetProxy(), tsFalse);
    EXPECT_EQ(copy.HttpsPost(), tsTrue);
    EXPECT_EQ(copy.HttpPost(), tsFalse);
    EXPECT_EQ(copy.MaxPing(), 3);
    EXPECT_EQ(copy.MiniSpeed(), 7);
}

TEST(ProxyFilter, InactiveCursorYieldsRejectedRecords) {
    TProxyCollection list;
    list.Add("", "US", 0, "1.1.1.1", 80);
    list.Add("", "DE", 0, "2.2.2.2", 80);
    TProxyFilter filter;
    filter.SetCountry("US");
    filter.LinkCollection(&list);
    // Active, the cursor skips the DE record.
    EXPECT_EQ(filter.First(), list.Items(0));
    EXPECT_EQ(filter.Next(), nullptr);
    filter.SetActive(false);
    EXPECT_EQ(filter.First(), list.Items(0));
    // Inactive, it yields the DE record that the country criterion would reject.
    EXPECT_EQ(filter.Next(), list.Items(1));
}
