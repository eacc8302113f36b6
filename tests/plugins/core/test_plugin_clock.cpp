// The module clock and timer periods that tests steer.
#include "plugins/common/PluginClock.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using namespace std::chrono;

// Steers the plug-ins' time source through free functions that set a start time, a rate and a
// timer divisor. These settings outlast the test that makes them, so TearDown restores the real
// clock each time; otherwise a standing clock or shortened periods would leak into the next test.
class PluginClock : public ::testing::Test {
protected:
    void TearDown() override { RestorePluginClock(); }
};

TEST_F(PluginClock, FollowsTheSystemClockByDefault)
{
    const auto before = system_clock::now();
    const auto now = PluginUtcNow();
    const auto after = system_clock::now();
    EXPECT_LE(before, now);
    EXPECT_LE(now, after);
    EXPECT_EQ(PluginTimerPeriod(milliseconds(3600000)), milliseconds(3600000));
}

TEST_F(PluginClock, StandingTestClockGivesTheChosenTime)
{
    // 2024-02-29 23:59:59 UTC
    const std::int64_t start = 1709251199LL * 1000000;
    // The start is in microseconds since 1970 and the second argument is the rate; at rate 0 the
    // sleep below must not move the time by even one microsecond.
    SetPluginTestClock(start, 0.0);
    std::this_thread::sleep_for(milliseconds(5));
    EXPECT_EQ(duration_cast<microseconds>(PluginUtcNow().time_since_epoch()).count(), start);
}

TEST_F(PluginClock, FastTestClockRunsAhead)
{
    const std::int64_t start = 1700000000LL * 1000000;
    SetPluginTestClock(start, 3600.0); // an hour per second
    std::this_thread::sleep_for(milliseconds(20));
    const auto elapsed = PluginUtcNow() - system_clock::time_point(microseconds(start));
    // 20 ms x 3600 is 72 s, so 60 s leaves some slack. There is no upper bound because a sleep may
    // last longer than asked.
    EXPECT_GE(elapsed, seconds(60)); // at least 20 ms x 3600
}

TEST_F(PluginClock, DivisorShortensPeriodsToAtLeastOneMillisecond)
{
    SetPluginTimerDivisor(3600.0);
    EXPECT_EQ(PluginTimerPeriod(milliseconds(3600000)), milliseconds(1000));
    // 500 ms / 3600 is about 0.14 ms, which is raised to 1 ms so that the period does not become
    // zero.
    EXPECT_EQ(PluginTimerPeriod(milliseconds(500)), milliseconds(1));
    SetPluginTimerDivisor(0.5); // below 1 means nominal
    EXPECT_EQ(PluginTimerPeriod(milliseconds(500)), milliseconds(500));
}

TEST_F(PluginClock, RestoreGoesBackToTheSystemClock)
{
    SetPluginTestClock(0, 0.0);
    SetPluginTimerDivisor(10);
    RestorePluginClock();
    // The test clock stood at 1970, so a time more than 50 years of 365 days later can only come
    // from the system clock.
    EXPECT_GT(PluginUtcNow().time_since_epoch(), hours(24 * 365 * 50));
    EXPECT_EQ(PluginTimerPeriod(milliseconds(100)), milliseconds(100));
}

} // namespace
