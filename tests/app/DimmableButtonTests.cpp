#include "app/DimmableButton.h"

#include <gtest/gtest.h>

namespace {

TEST(DimmableButton, KeepsItsFullTintWhenItsSuperviewIsDimmed)
{
    auto screen = UIView::make(CGRectMake(0, 0, 300, 300));
    auto dimmable = DimmableButton::make(UIButtonType::System);
    auto plain = UIButton::buttonWithType(UIButtonType::System);
    screen->addSubview(dimmable);
    screen->addSubview(plain);
    UIColor full = dimmable->tintColor();

    screen->setTintAdjustmentMode(UIViewTintAdjustmentMode::Dimmed);
    EXPECT_EQ(plain->effectiveTintAdjustmentMode(), UIViewTintAdjustmentMode::Dimmed);
    EXPECT_EQ(dimmable->tintAdjustmentMode(), UIViewTintAdjustmentMode::Normal);
    EXPECT_EQ(dimmable->tintColor(), full);
    EXPECT_EQ(dimmable->currentTitleColor(), full);
    EXPECT_NE(plain->tintColor(), full);
}

}
