#include "platform/graphics/UIColor.h"

#include <gtest/gtest.h>

namespace {

TEST(UIColor, HueSaturationBrightnessRoundTripAndBrightnessIsTheLargestComponent)
{
    struct Case {
        UIColor color;
        double hue, saturation, brightness;
    };
    const Case cases[] = {
        { UIColor::colorWithRed(1, 0, 0), 0, 1, 1 },
        { UIColor::colorWithRed(0, 0.5, 0), 1.0 / 3, 1, 0.5 },
        { UIColor::colorWithRed(0.2, 0.4, 0.8), 0.6111111111111112, 0.75, 0.8 },
        { UIColor::colorWithWhite(0.3), 0, 0, 0.3 },
    };
    for (const Case& c : cases) {
        double hue, saturation, brightness, alpha;
        c.color.getHue(&hue, &saturation, &brightness, &alpha);
        EXPECT_NEAR(hue, c.hue, 1e-9);
        EXPECT_NEAR(saturation, c.saturation, 1e-9);
        EXPECT_NEAR(brightness, c.brightness, 1e-9);
        EXPECT_NEAR(c.color.brightness(), c.brightness, 1e-9);
        UIColor back = UIColor::colorWithHue(hue, saturation, brightness, alpha);
        EXPECT_NEAR(back.red, c.color.red, 1e-9);
        EXPECT_NEAR(back.green, c.color.green, 1e-9);
        EXPECT_NEAR(back.blue, c.color.blue, 1e-9);
    }
}

}
