/*
 * Tests the proxy usage history, a list of "ip=days" strings where days counts decimal days since
 * 1899-12-30. RememberProxyUse records an IP's first use, and a later use does not refresh it.
 * IsInHistory hides an IP for the given hours and drops expired or unreadable entries only when
 * they are looked up.
 */
#include "app/UsageHistory.h"

#include <gtest/gtest.h>

namespace {

const QDateTime kNoon(QDate(2026, 12, 12), QTime(12, 0));

TEST(UsageHistory, FirstUseIsStoredAsDecimalDays) {
    EXPECT_DOUBLE_EQ(DateTimeToDays(QDateTime(QDate(1899, 12, 30), QTime(0, 0))), 0.0);
    // 18:00 is three quarters of a day, hence the .75.
    EXPECT_DOUBLE_EQ(DateTimeToDays(QDateTime(QDate(2012, 12, 12), QTime(18, 0))), 41255.75);
    QStringList history;
    RememberProxyUse(history, "10.0.0.1", kNoon);
    RememberProxyUse(history, "10.0.0.1", kNoon.addSecs(3600)); // not refreshed
    EXPECT_EQ(history, QStringList({"10.0.0.1=46368.5"}));
}

TEST(UsageHistory, EntriesHideForTheirHoursThenExpireWhenLookedUp) {
    QStringList history{"10.0.0.1=46368.5", "10.0.0.2=", "10.0.0.3=junk", "10.0.0.4=46368.25"};
    const struct {
        const char* ip;
        bool keep;
        QDateTime now;
        bool hidden;
    } cases[] = {
        {"10.0.0.1", false, kNoon, false},                   // history off: never hidden
        {"10.0.0.1", true, kNoon.addSecs(23 * 3600), true},  // 23 h of 24
        {"10.0.0.2", true, kNoon, false},                    // empty value
        {"10.0.0.9", true, kNoon, false},                    // never used
        {"10.0.0.3", true, kNoon, false},                    // unreadable: dropped
        {"10.0.0.1", true, kNoon.addSecs(24 * 3600), false}, // expired: dropped
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsInHistory(history, c.keep, 24, c.ip, c.now), c.hidden) << c.ip;
    EXPECT_EQ(history, QStringList({"10.0.0.2=", "10.0.0.4=46368.25"}));
}

} // namespace
