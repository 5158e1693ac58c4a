#include "platform/ui/WebViewProgressView.h"

#include "platform/ui/CALayer.h"
#include "tests/support/MainRunLoopTest.h"

#include <gtest/gtest.h>

namespace {

class WebViewProgressViewTest : public MainRunLoopTest {
protected:
    double shownWidth() const { return bar->progressBarView()->layer().presentationState().bounds.size.width; }
    double shownAlpha() const { return bar->progressBarView()->layer().presentationState().opacity; }

    std::shared_ptr<WebViewProgressView> bar { WebViewProgressView::make(CGRectMake(0, 0, 200, 2.5)) };
};

TEST_F(WebViewProgressViewTest, TheBarIsTheProgressShareOfTheWidthInTheBarColourAndTakesNoTouches)
{
    EXPECT_FALSE(bar->isUserInteractionEnabled());
    EXPECT_EQ(bar->progressBarView()->backgroundColor(), UIColor::colorWithRGB255(22, 126, 251));
    bar->setProgress(0.25f);
    EXPECT_EQ(bar->progress(), 0.25f);
    EXPECT_EQ(bar->progressBarView()->frame(), CGRectMake(0, 0, 50, 2.5));
    EXPECT_DOUBLE_EQ(shownWidth(), 50);

    auto container = UIView::make(CGRectMake(0, 0, 200, 10));
    container->addSubview(bar);
    container->setFrame(CGRectMake(0, 0, 400, 10));
    EXPECT_DOUBLE_EQ(bar->progressBarView()->frame().size.width, 100);
}

TEST_F(WebViewProgressViewTest, AnimatedProgressMovesTheBarOverItsDuration)
{
    bar->setProgress(0.5f, true);
    EXPECT_DOUBLE_EQ(bar->progressBarView()->frame().size.width, 100);
    loop.runFor(WebViewProgressView::barAnimationDuration / 2);
    EXPECT_GT(shownWidth(), 0);
    EXPECT_LT(shownWidth(), 100);
    loop.runFor(WebViewProgressView::barAnimationDuration);
    EXPECT_DOUBLE_EQ(shownWidth(), 100);
}

TEST_F(WebViewProgressViewTest, AFullBarFadesOutAfterADelayThenEmptiesAndComesBackForLessProgress)
{
    bar->setProgress(1, true);
    loop.runFor(WebViewProgressView::barAnimationDuration / 3);
    EXPECT_DOUBLE_EQ(shownAlpha(), 1);
    loop.runFor(1);
    EXPECT_DOUBLE_EQ(shownAlpha(), 0);
    EXPECT_EQ(bar->progressBarView()->frame().size.width, 0);

    bar->setProgress(0.3f);
    EXPECT_DOUBLE_EQ(shownAlpha(), 1);
    EXPECT_DOUBLE_EQ(shownWidth(), 200 * double(0.3f));
}

TEST_F(WebViewProgressViewTest, AFadeCutShortByNewProgressLeavesTheBarThere)
{
    bar->setProgress(1, true);
    loop.runFor(0.2);
    bar->setProgress(0.5f, true);
    loop.runFor(1);
    EXPECT_DOUBLE_EQ(shownAlpha(), 1);
    EXPECT_DOUBLE_EQ(shownWidth(), 100);
}

}
