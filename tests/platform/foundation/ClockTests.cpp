#include "platform/foundation/Clock.h"

#include <gtest/gtest.h>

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
