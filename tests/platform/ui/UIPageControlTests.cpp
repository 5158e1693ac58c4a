#include "platform/ui/UIPageControl.h"

#include "platform/ui/UIWindow.h"
#include "tests/support/MainRunLoopTest.h"

#include <gtest/gtest.h>

namespace {

using UIPageControlTest = MainRunLoopTest;

TEST_F(UIPageControlTest, TheCurrentPageStaysWithinThePages)
{
    auto pages = UIPageControl::make();
    pages->setCurrentPage(3);
    EXPECT_EQ(pages->currentPage(), 0);
    pages->setNumberOfPages(4);
    pages->setCurrentPage(3);
    pages->setNumberOfPages(2);
    EXPECT_EQ(pages->currentPage(), 1);
    pages->setCurrentPage(-5);
    EXPECT_EQ(pages->currentPage(), 0);
    pages->setNumberOfPages(-1);
    EXPECT_EQ(pages->numberOfPages(), 0);
    EXPECT_EQ(pages->sizeForNumberOfPages(3), CGSizeMake(48, 37));
}

TEST_F(UIPageControlTest, DotsShowTheCurrentPageAndHideForASinglePageWhenAsked)
{
    auto pages = UIPageControl::make(CGRectMake(0, 0, 100, 37));
    pages->setNumberOfPages(3);
    pages->setCurrentPage(1);
    pages->setCurrentPageIndicatorTintColor(UIColor::redColor());
    pages->layoutIfNeeded();
    auto dots = pages->dotViews();
    ASSERT_EQ(dots.size(), 3u);
    EXPECT_EQ(dots[1]->backgroundColor(), UIColor::redColor());
    EXPECT_EQ(dots[0]->backgroundColor(), pages->pageIndicatorTintColor());
    EXPECT_DOUBLE_EQ(dots[1]->center().x, 50);
    EXPECT_DOUBLE_EQ(dots[2]->center().x - dots[1]->center().x, UIPageControl::pageWidth);

    pages->setHidesForSinglePage(true);
    EXPECT_EQ(pages->dotViews().size(), 3u);
    pages->setNumberOfPages(1);
    EXPECT_TRUE(pages->dotViews().empty());
}

TEST_F(UIPageControlTest, ATapOnEitherHalfStepsOnePageAndReportsOnlyAChange)
{
    auto window = UIWindow::make(CGRectMake(0, 0, 200, 100));
    window->makeKeyAndVisible();
    auto pages = UIPageControl::make(CGRectMake(0, 0, 200, 37));
    window->addSubview(pages);
    pages->setNumberOfPages(2);
    int changes = 0;
    pages->addTarget([&](UIControl&, UIEvent*) { ++changes; }, UIControlEventValueChanged);
    auto tap = [&](double x) {
        clock->advance(std::chrono::seconds(1));
        window->handleTouches({ { 1, UITouchPhase::Began, { x, 10 } } });
        window->handleTouches({ { 1, UITouchPhase::Ended, { x, 10 } } });
    };
    tap(150);
    EXPECT_EQ(pages->currentPage(), 1);
    tap(150);
    EXPECT_EQ(pages->currentPage(), 1);
    tap(20);
    EXPECT_EQ(pages->currentPage(), 0);
    EXPECT_EQ(changes, 2);
}

}
