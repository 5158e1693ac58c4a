#include "app/CGSizeGeometry.h"

#include <gtest/gtest.h>

namespace {

TEST(CGSizeGeometry, ResizeFitsInsideTheBoundsEnlargingOrShrinking)
{
    struct Case {
        CGSize size;
        CGSize bounds;
        CGSize expected;
    };
    const Case cases[] = {
        { { 100, 50 }, { 300, 300 }, { 300, 150 } },
        { { 50, 100 }, { 300, 300 }, { 150, 300 } },
        { { 400, 400 }, { 200, 100 }, { 100, 100 } },
    };
    for (const Case& c : cases) {
        CGSize fitted = CGSizeResize(c.size, c.bounds);
        EXPECT_DOUBLE_EQ(fitted.width, c.expected.width) << c.size.width << " x " << c.size.height;
        EXPECT_DOUBLE_EQ(fitted.height, c.expected.height) << c.size.width << " x " << c.size.height;
    }
}

}
