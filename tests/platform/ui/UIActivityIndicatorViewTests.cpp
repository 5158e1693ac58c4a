#include "platform/ui/UIActivityIndicatorView.h"

#include "tests/support/MainRunLoopTest.h"

#include <gtest/gtest.h>

namespace {

using UIActivityIndicatorViewTest = MainRunLoopTest;

TEST_F(UIActivityIndicatorViewTest, StylesGiveTheSizeAndTheColour)
{
    auto large = UIActivityIndicatorView::make(UIActivityIndicatorViewStyle::WhiteLarge);
    EXPECT_EQ(large->frame().size, CGSizeMake(37, 37));
    EXPECT_EQ(large->color(), UIColor::whiteColor());
    large->setActivityIndicatorViewStyle(UIActivityIndicatorViewStyle::Gray);
    EXPECT_EQ(large->frame().size, CGSizeMake(20, 20));
    EXPECT_EQ(large->color(), UIColor::grayColor());
    EXPECT_EQ(large->intrinsicContentSize(), CGSizeMake(20, 20));
}

TEST_F(UIActivityIndicatorViewTest, ShowsOnlyWhileAnimatingAndStepsOnTheRunLoopClock)
{
    auto spinner = UIActivityIndicatorView::make(UIActivityIndicatorViewStyle::Gray);
    EXPECT_TRUE(spinner->isHidden());
    spinner->startAnimating();
    EXPECT_FALSE(spinner->isHidden());
    EXPECT_TRUE(spinner->isAnimating());
    loop.runFor(0.5);
    EXPECT_EQ(spinner->brightestSpoke(), 6);
    spinner->stopAnimating();
    EXPECT_TRUE(spinner->isHidden());
    loop.runFor(0.5);
    EXPECT_EQ(spinner->brightestSpoke(), 6);

    spinner->setHidesWhenStopped(false);
    EXPECT_FALSE(spinner->isHidden());
}

TEST_F(UIActivityIndicatorViewTest, ARunningSpinnerMayGoAway)
{
    std::weak_ptr<UIActivityIndicatorView> weakSpinner;
    {
        auto spinner = UIActivityIndicatorView::make();
        spinner->startAnimating();
        weakSpinner = spinner;
    }
    EXPECT_TRUE(weakSpinner.expired());
    loop.runFor(1);
}

}
