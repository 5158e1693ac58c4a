#include "platform/graphics/AVMakeRectWithAspectRatioInsideRect.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(AVMakeRectWithAspectRatioInsideRect, FitsTheProportionsCentredInTheBounds)
{
    struct Case {
        const char* name;
        CGSize ratio;
        CGRect bounds;
        CGRect expected;
    } cases[] = {
        { "wider than the bounds", { 400, 300 }, CGRectMake(16, 24, 343, 619), CGRectMake(16, 204.875, 343, 257.25) },
        { "taller than the bounds", { 300, 600 }, CGRectMake(0, 0, 200, 200), CGRectMake(50, 0, 100, 200) },
        { "enlarged", { 2, 1 }, CGRectMake(10, 10, 100, 100), CGRectMake(10, 35, 100, 50) },
        { "negative sizes read standardised", { -2, 1 }, CGRectMake(110, 110, -100, -100),
            CGRectMake(10, 35, 100, 50) },
        { "a strip", { 20000, 100 }, CGRectMake(16, 24, 343, 619), CGRectMake(16, 332.6425, 343, 1.715) },
    };
    for (auto& c : cases) {
        CGRect r = AVMakeRectWithAspectRatioInsideRect(c.ratio, c.bounds);
        EXPECT_NEAR(r.origin.x, c.expected.origin.x, 1e-9) << c.name;
        EXPECT_NEAR(r.origin.y, c.expected.origin.y, 1e-9) << c.name;
        EXPECT_NEAR(r.size.width, c.expected.size.width, 1e-9) << c.name;
        EXPECT_NEAR(r.size.height, c.expected.size.height, 1e-9) << c.name;
    }
}

TEST(AVMakeRectWithAspectRatioInsideRect, NoProportionsGiveTheEmptyCentreNeverNumbersThatAreNone)
{
    for (CGSize ratio : { CGSizeMake(0, 0), CGSizeMake(10, 0), CGSizeMake(NAN, 5), CGSizeMake(INFINITY, 5) })
        EXPECT_EQ(AVMakeRectWithAspectRatioInsideRect(ratio, CGRectMake(0, 0, 100, 50)), CGRectMake(50, 25, 0, 0));
    EXPECT_EQ(AVMakeRectWithAspectRatioInsideRect({ 4, 3 }, CGRectMake(10, 10, 0, 0)), CGRectMake(10, 10, 0, 0));
    EXPECT_EQ(AVMakeRectWithAspectRatioInsideRect({ 4, 3 }, CGRectNull), CGRectZero);
}
