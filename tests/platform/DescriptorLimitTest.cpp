/*
 * Tests RaiseDescriptorLimit against this process's real RLIMIT_NOFILE. The fixture lowers the
 * soft limit to 256, each step checks both the returned value and the limit read back, and
 * TearDown restores the saved limits.
 */
#include "platform/DescriptorLimit.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

namespace {

// Starts from a low soft limit and puts the old one back afterwards.
class DescriptorLimitTest : public ::testing::Test {
protected:
    rlimit saved{};

    void SetUp() override {
        ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
        // The steps need room above 512 and a finite cap to clamp to, so other systems skip the
        // test.
        if (saved.rlim_max == RLIM_INFINITY || saved.rlim_max < 1024)
            GTEST_SKIP() << "needs a finite hard limit of at least 1024 open files";
        rlimit low = saved;
        low.rlim_cur = 256;
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    }

    void TearDown() override { setrlimit(RLIMIT_NOFILE, &saved); }

    static long Soft() {
        rlimit limit{};
        getrlimit(RLIMIT_NOFILE, &limit);
        return long(limit.rlim_cur);
    }
};

TEST_F(DescriptorLimitTest, RaisesTheSoftLimitUpToTheHardOneAndNeverLowersIt) {
    const long hard = long(saved.rlim_max);
    const struct {
        long wanted;
        long soft;
    } steps[] = {
        {512, 512},       // raised
        {300, 512},       // never lowered
        {hard + 1, hard}, // no further than the hard limit
    };
    // Steps run in order: 300 comes after the limit is already 512, so it shows the limit is not
    // lowered.
    for (const auto& step : steps) {
        EXPECT_EQ(RaiseDescriptorLimit(step.wanted), step.soft) << step.wanted;
        EXPECT_EQ(Soft(), step.soft) << step.wanted;
    }
}

} // namespace
