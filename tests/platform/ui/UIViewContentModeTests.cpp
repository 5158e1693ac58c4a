#include "platform/ui/UIViewContentMode.h"

#include <gtest/gtest.h>

namespace {

TEST(UIViewContentMode, ContentIsPlacedInTheBoundsByTheMode)
{
    struct Case {
        UIViewContentMode mode;
        CGRect expected;
    };
    // Content of 40 x 20 in bounds of 100 x 100 at (10, 10).
    const Case cases[] = {
        { UIViewContentMode::ScaleToFill, CGRectMake(10, 10, 100, 100) },
        { UIViewContentMode::Redraw, CGRectMake(10, 10, 100, 100) },
        { UIViewContentMode::ScaleAspectFit, CGRectMake(10, 35, 100, 50) },
        { UIViewContentMode::ScaleAspectFill, CGRectMake(-40, 10, 200, 100) },
        { UIViewContentMode::Center, CGRectMake(40, 50, 40, 20) },
        { UIViewContentMode::Top, CGRectMake(40, 10, 40, 20) },
        { UIViewContentMode::Bottom, CGRectMake(40, 90, 40, 20) },
        { UIViewContentMode::Left, CGRectMake(10, 50, 40, 20) },
        { UIViewContentMode::Right, CGRectMake(70, 50, 40, 20) },
        { UIViewContentMode::TopLeft, CGRectMake(10, 10, 40, 20) },
        { UIViewContentMode::TopRight, CGRectMake(70, 10, 40, 20) },
        { UIViewContentMode::BottomLeft, CGRectMake(10, 90, 40, 20) },
        { UIViewContentMode::BottomRight, CGRectMake(70, 90, 40, 20) },
    };
    for (auto& testCase : cases)
        EXPECT_EQ(UIViewContentModeRect(testCase.mode, { 40, 20 }, CGRectMake(10, 10, 100, 100)), testCase.expected)
            << int(testCase.mode);
    EXPECT_EQ(
        UIViewContentModeRect(UIViewContentMode::Center, { 0, 5 }, CGRectMake(0, 0, 8, 8)), CGRectMake(0, 0, 8, 8));
}

}
