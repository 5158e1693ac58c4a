#include "platform/foundation/Clock.h"

#include <gtest/gtest.h>
#include <limits>

using namespace std::chrono_literals;

TEST(Clock, IntervalsBecomeWholeNanosecondsByTruncation)
{
    struct Case {
        NSTimeInterval seconds;
        std::chrono::nanoseconds nanoseconds;
    };
    // 1.005 s is 1004999999.99999... ns in binary floating point, 9.999999e-7 s is 999.9999 ns.
    for (auto [seconds, nanoseconds] : { Case { 0.5, 500ms }, Case { 1.005, 1004999999ns }, Case { 9.999999e-7, 999ns },
             Case { 0, 0ns }, Case { -0.25, -250ms } })
        EXPECT_EQ(nanosecondsFromTimeInterval(seconds), nanoseconds) << seconds;
    EXPECT_EQ(timeIntervalFromNanoseconds(1500ms), 1.5);
}

TEST(Clock, IntervalsBeyondTheRangeSaturateSoTheyMeanNever)
{
    // A century of nanoseconds, and far from the int64 limit so that now() plus it cannot wrap.
    constexpr auto century = std::chrono::hours(24 * 365 * 100);
    constexpr auto limit = std::chrono::nanoseconds::max();
    for (NSTimeInterval seconds : { 1e12, 1e300, std::numeric_limits<double>::infinity() }) {
        auto nanoseconds = nanosecondsFromTimeInterval(seconds);
        EXPECT_GT(nanoseconds, century) << seconds;
        EXPECT_LE(nanoseconds, limit / 2) << seconds;
        EXPECT_LT(nanosecondsFromTimeInterval(-seconds), -century) << seconds;
        EXPECT_GE(nanosecondsFromTimeInterval(-seconds), -limit / 2) << seconds;
    }
    EXPECT_EQ(nanosecondsFromTimeInterval(std::numeric_limits<double>::quiet_NaN()), 0ns);
}

TEST(Clock, ManualClockMovesOnlyWhenTold)
{
    ManualClock clock(10s);
    EXPECT_EQ(clock.now(), 10s);
    EXPECT_EQ(clock.now(), 10s);
    clock.advance(250ms);
    EXPECT_EQ(clock.now(), 10250ms);
    clock.setNow(3s);
    EXPECT_EQ(clock.now(), 3s);
}

TEST(Clock, MonotonicClockNeverGoesBack)
{
    MonotonicClock clock;
    auto earlier = clock.now();
    EXPECT_GE(clock.now(), earlier);
}
