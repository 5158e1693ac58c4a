#include "app/NSLayoutConstraintHairline.h"

#include "platform/ui/UIScreen.h"
#include "platform/ui/UIView.h"

#include <gtest/gtest.h>

namespace {

TEST(NSLayoutConstraintHairline, AConstantOfOnePointBecomesOneDevicePixelWithItsSign)
{
    struct Case {
        double constant;
        double scale;
        double expected;
    };
    const Case cases[] = {
        { -1, 3, -1.0 / 3 },
        { 1, 2, 0.5 },
        { 1 + 1e-8, 3, (1 + 1e-8) / 3 },
        { 2, 3, 2 },
        { 0.5, 3, 0.5 },
        { 0, 3, 0 },
    };
    auto screen = UIScreen::mainScreen();
    double savedScale = screen->scale();
    auto view = UIView::make();
    for (const Case& c : cases) {
        screen->setScale(c.scale);
        auto hairline = NSLayoutConstraintHairline::make(view, NSLayoutAttribute::Height, NSLayoutRelation::Equal,
            nullptr, NSLayoutAttribute::NotAnAttribute, 1, c.constant);
        ASSERT_NE(hairline, nullptr);
        hairline->awakeFromNib();
        EXPECT_DOUBLE_EQ(hairline->constant(), c.expected) << c.constant << " at scale " << c.scale;
    }
    screen->setScale(savedScale);
    EXPECT_EQ(NSLayoutConstraintHairline::make(nullptr, NSLayoutAttribute::Height, NSLayoutRelation::Equal, nullptr,
                  NSLayoutAttribute::NotAnAttribute, 1, 1),
        nullptr);
}

}
