#include "tests/support/ui/UIHarness.h"

#include "platform/ui/UIPageControl.h"
#include "platform/ui/UIPageViewController.h"
#include "platform/ui/UIPageViewControllerDataSource.h"
#include "platform/ui/UIPageViewControllerDelegate.h"
#include "platform/ui/UIScrollView.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <vector>

namespace {

// Three pages, each a controller whose view is tagged with its number; a new controller each time one is asked for.
class Pages : public UIPageViewControllerDataSource, public UIPageViewControllerDelegate {
public:
    int64_t count { 3 };
    std::vector<bool> finished;

    std::shared_ptr<UIViewController> page(int64_t index)
    {
        if (index < 0 || index >= count)
            return nullptr;
        auto controller = UIViewController::make();
        controller->view()->setTag(index);
        return controller;
    }
    std::shared_ptr<UIViewController> pageViewControllerViewControllerBeforeViewController(
        UIPageViewController&, UIViewController& current) override
    {
        return page(current.view()->tag() - 1);
    }
    std::shared_ptr<UIViewController> pageViewControllerViewControllerAfterViewController(
        UIPageViewController&, UIViewController& current) override
    {
        return page(current.view()->tag() + 1);
    }
    int64_t presentationCountForPageViewController(UIPageViewController&) override { return count; }
    void pageViewControllerDidFinishAnimating(
        UIPageViewController&, bool, const std::vector<std::shared_ptr<UIViewController>>&, bool completed) override
    {
        finished.push_back(completed);
    }
};

class UIPageViewControllerTest : public UIHarnessTest {
protected:
    void SetUp() override
    {
        UIHarnessTest::SetUp();
        controller = UIPageViewController::make();
        controller->setDataSource(pages);
        controller->setDelegate(pages);
        controller->view()->setFrame(ui->rootView()->bounds());
        ui->rootView()->addSubview(controller->view());
        controller->setViewControllers({ pages->page(0) }, UIPageViewControllerNavigationDirection::Forward, false);
        ui->drain();
    }

    int64_t currentPage() const { return controller->viewControllers().at(0)->view()->tag(); }

    std::shared_ptr<Pages> pages { std::make_shared<Pages>() };
    std::shared_ptr<UIPageViewController> controller;
};

TEST_F(UIPageViewControllerTest, ShowsTheFirstPageAsItsChildWithDots)
{
    EXPECT_EQ(currentPage(), 0);
    EXPECT_EQ(controller->childViewControllers(), controller->viewControllers());
    EXPECT_FALSE(controller->pageControl()->isHidden());
    EXPECT_EQ(controller->pageControl()->numberOfPages(), 3);
    EXPECT_EQ(controller->pageControl()->currentPage(), 0);
    EXPECT_EQ(controller->scrollView()->frame().size.height, 667 - 37);
}

TEST_F(UIPageViewControllerTest, SwipesPageForwardAndBackAndStopAtTheEnds)
{
    ui->swipe({ 300, 300 }, { 50, 300 });
    ui->advance(1);
    EXPECT_EQ(currentPage(), 1);
    EXPECT_EQ(controller->pageControl()->currentPage(), 1);
    ui->swipe({ 300, 300 }, { 50, 300 });
    ui->advance(1);
    ui->swipe({ 300, 300 }, { 50, 300 });
    ui->advance(1);
    EXPECT_EQ(currentPage(), 2);
    EXPECT_EQ(controller->pageControl()->currentPage(), 2);

    ui->swipe({ 50, 300 }, { 300, 300 });
    ui->advance(1);
    EXPECT_EQ(currentPage(), 1);
    EXPECT_EQ(pages->finished, (std::vector<bool> { true, true, true }));
    EXPECT_EQ(controller->childViewControllers().size(), 1u);
}

TEST_F(UIPageViewControllerTest, AnimatedSetSlidesInAndThenCompletes)
{
    bool done = false;
    auto target = pages->page(2);
    controller->setViewControllers(
        { target }, UIPageViewControllerNavigationDirection::Forward, true, [&](bool finished) { done = finished; });
    EXPECT_FALSE(done);
    ui->advance(0.5);
    EXPECT_TRUE(done);
    EXPECT_EQ(controller->viewControllers().at(0), target);
    EXPECT_EQ(controller->scrollView()->contentOffset().x, 375);
    // Not the user's paging: the delegate hears nothing.
    EXPECT_TRUE(pages->finished.empty());

    controller->setViewControllers({}, UIPageViewControllerNavigationDirection::Reverse, false);
    EXPECT_EQ(controller->viewControllers().at(0), target);
}

TEST_F(UIPageViewControllerTest, AnimatedSetCutShortBySecondLandsOnItsPageFirst)
{
    auto first = pages->page(1);
    auto second = pages->page(2);
    std::optional<bool> firstDone;
    controller->setViewControllers({ first }, UIPageViewControllerNavigationDirection::Forward, true,
        [&](bool finished) { firstDone = finished; });
    ui->advance(0.05);
    controller->setViewControllers({ second }, UIPageViewControllerNavigationDirection::Forward, true);

    EXPECT_EQ(firstDone, true);
    EXPECT_EQ(controller->viewControllers().at(0), first);
    ui->advance(1);
    EXPECT_EQ(controller->viewControllers().at(0), second);
    EXPECT_EQ(controller->childViewControllers().size(), 1u);
}

TEST_F(UIPageViewControllerTest, AnimatedSetWithoutWidthCompletesAtOnce)
{
    controller->view()->setFrame(CGRectZero);
    ui->drain();
    std::optional<bool> done;
    auto target = pages->page(2);
    controller->setViewControllers(
        { target }, UIPageViewControllerNavigationDirection::Forward, true, [&](bool finished) { done = finished; });
    ui->advance(1);
    EXPECT_EQ(done, true);
    EXPECT_EQ(controller->viewControllers().at(0), target);

    controller->view()->setFrame(ui->rootView()->bounds());
    ui->drain();
    EXPECT_EQ(controller->scrollView()->contentOffset().x, 375);
}

TEST_F(UIPageViewControllerTest, WithoutPagesItShowsNothingAndDragsGoNowhere)
{
    auto empty = UIPageViewController::make();
    empty->setDataSource(pages);
    empty->view()->setFrame(ui->rootView()->bounds());
    ui->rootView()->addSubview(empty->view());
    bool completed = false;
    empty->setViewControllers({}, UIPageViewControllerNavigationDirection::Forward, false);
    empty->setViewControllers(
        { nullptr }, UIPageViewControllerNavigationDirection::Forward, true, [&](bool) { completed = true; });
    ui->drain();
    ui->swipe({ 300, 300 }, { 50, 300 });
    ui->advance(1);

    EXPECT_TRUE(empty->viewControllers().empty());
    EXPECT_TRUE(empty->childViewControllers().empty());
    EXPECT_FALSE(completed);
    EXPECT_EQ(empty->scrollView()->contentOffset().x, 375);
    EXPECT_TRUE(empty->pageControl()->isHidden());
}

}
