#include "tests/support/ui/UIHarness.h"

#include "platform/ui/UIControl.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UIScrollViewDelegate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace {

// Writes down the callbacks in order, one "scroll" or "zoom" for each run of DidScroll or DidZoom.
class RecordingDelegate : public UIScrollViewDelegate {
public:
    std::vector<std::string> calls;
    std::shared_ptr<UIView> zoomView;
    std::optional<CGPoint> rewrittenTarget;
    CGPoint proposedTarget;

    void scrollViewDidScroll(UIScrollView&) override { once("scroll"); }
    void scrollViewWillBeginDragging(UIScrollView&) override { calls.push_back("willBeginDragging"); }
    void scrollViewWillEndDraggingWithVelocity(UIScrollView&, CGPoint, CGPoint& target) override
    {
        calls.push_back("willEndDragging");
        proposedTarget = target;
        if (rewrittenTarget)
            target = *rewrittenTarget;
    }
    void scrollViewDidEndDraggingWillDecelerate(UIScrollView&, bool decelerate) override
    {
        calls.push_back(decelerate ? "didEndDragging(decelerate)" : "didEndDragging");
    }
    void scrollViewWillBeginDecelerating(UIScrollView&) override { calls.push_back("willBeginDecelerating"); }
    void scrollViewDidEndDecelerating(UIScrollView&) override { calls.push_back("didEndDecelerating"); }
    void scrollViewDidEndScrollingAnimation(UIScrollView&) override { calls.push_back("didEndScrollingAnimation"); }
    std::shared_ptr<UIView> viewForZoomingInScrollView(UIScrollView&) override { return zoomView; }
    void scrollViewWillBeginZoomingWithView(UIScrollView&, UIView*) override { calls.push_back("willBeginZooming"); }
    void scrollViewDidZoom(UIScrollView&) override { once("zoom"); }
    void scrollViewDidEndZoomingWithViewAtScale(UIScrollView&, UIView*, double) override
    {
        calls.push_back("didEndZooming");
    }

    // The calls without one kind (runs of the others again counted once), for sequences where only the zooms matter.
    std::vector<std::string> without(const std::string& name) const
    {
        std::vector<std::string> kept;
        for (auto& call : calls) {
            if (call != name && (kept.empty() || kept.back() != call))
                kept.push_back(call);
        }
        return kept;
    }

private:
    void once(const char* name)
    {
        if (calls.empty() || calls.back() != name)
            calls.push_back(name);
    }
};

using Calls = std::vector<std::string>;

class UIScrollViewTest : public UIHarnessTest {
protected:
    void SetUp() override
    {
        UIHarnessTest::SetUp();
        pager = UIScrollView::make({ 0, 0, 300, 400 });
        pager->setContentSize({ 900, 400 });
        pager->setPagingEnabled(true);
        pager->setDelegate(delegate);
        ui->rootView()->addSubview(pager);
        ui->drain();
    }

    std::shared_ptr<RecordingDelegate> delegate { std::make_shared<RecordingDelegate>() };
    std::shared_ptr<UIScrollView> pager;
};

TEST_F(UIScrollViewTest, FlickPagesOnceWithTheCallbacksInOrder)
{
    ui->drag({ 250, 200 }, { 100, 200 }, 10, 0.3);
    ui->advance(1);

    EXPECT_EQ(pager->contentOffset(), CGPointMake(300, 0));
    EXPECT_EQ(delegate->proposedTarget, CGPointMake(300, 0));
    EXPECT_EQ(delegate->calls,
        (Calls { "willBeginDragging", "scroll", "willEndDragging", "didEndDragging(decelerate)",
            "willBeginDecelerating", "scroll", "didEndDecelerating" }));
    EXPECT_FALSE(pager->isDecelerating());
    EXPECT_FALSE(pager->isDragging());
}

TEST_F(UIScrollViewTest, SlowDragSettlesBackOnTheNearestPageAndStillEndsDecelerating)
{
    ui->drag({ 250, 200 }, { 150, 200 }, 60, 3);
    ui->advance(1);

    EXPECT_EQ(pager->contentOffset(), CGPointZero);
    EXPECT_EQ(delegate->calls.back(), "didEndDecelerating");
}

TEST_F(UIScrollViewTest, TargetOffsetWrittenByTheDelegateIsWhereItSettles)
{
    delegate->rewrittenTarget = CGPointMake(600, 0);
    ui->drag({ 250, 200 }, { 100, 200 }, 10, 0.3);
    ui->advance(2);
    EXPECT_EQ(pager->contentOffset(), CGPointMake(600, 0));

    // Past the end is brought back to the content.
    delegate->rewrittenTarget = CGPointMake(5000, 0);
    ui->drag({ 250, 200 }, { 100, 200 }, 10, 0.3);
    ui->advance(2);
    EXPECT_EQ(pager->contentOffset(), CGPointMake(600, 0));
}

TEST_F(UIScrollViewTest, VerticalSwipeGoesToTheNestedListNotThePager)
{
    auto list = UIScrollView::make({ 0, 0, 300, 400 });
    list->setContentSize({ 300, 2000 });
    pager->addSubview(list);

    ui->drag({ 150, 300 }, { 150, 100 }, 10, 0.3);
    ui->advance(5);
    EXPECT_EQ(pager->contentOffset(), CGPointZero);
    EXPECT_GT(list->contentOffset().y, 150);
    EXPECT_TRUE(delegate->calls.empty());

    double listOffset = list->contentOffset().y;
    ui->drag({ 250, 200 }, { 100, 200 }, 10, 0.3);
    ui->advance(1);
    EXPECT_EQ(pager->contentOffset(), CGPointMake(300, 0));
    EXPECT_EQ(list->contentOffset().y, listOffset);
}

TEST_F(UIScrollViewTest, DecelerationRunsInVirtualTimeAndStopsInsideTheContent)
{
    auto list = UIScrollView::make({ 0, 0, 300, 400 });
    list->setContentSize({ 300, 1500 });
    list->setDelegate(delegate);
    pager->removeFromSuperview();
    ui->rootView()->addSubview(list);

    ui->swipe({ 150, 350 }, { 150, 50 }, 0.1);
    ASSERT_TRUE(list->isDecelerating());
    double released = list->contentOffset().y;
    ui->advance(0.2);
    EXPECT_GT(list->contentOffset().y, released);
    EXPECT_TRUE(list->isDecelerating());

    // A finger down stops it in place.
    ui->touchDown(1, { 150, 200 });
    ui->touchMove(1, { 150, 180 });
    ui->touchMove(1, { 150, 160 });
    EXPECT_FALSE(list->isDecelerating());
    double caught = list->contentOffset().y;
    EXPECT_LT(caught, 1100);
    ui->touchUp(1, { 150, 160 });
    EXPECT_GE(list->contentOffset().y, caught);
    EXPECT_EQ(delegate->calls.back(), "didEndDragging");

    ui->swipe({ 150, 350 }, { 150, 50 }, 0.1);
    ui->advance(5);
    EXPECT_FALSE(list->isDecelerating());
    EXPECT_EQ(list->contentOffset().y, 1100);
    EXPECT_EQ(delegate->calls.back(), "didEndDecelerating");
}

TEST_F(UIScrollViewTest, WithoutBouncesADragStopsAtTheEdge)
{
    pager->setBounces(false);
    ui->drag({ 50, 200 }, { 250, 200 }, 10, 0.3);
    EXPECT_EQ(pager->contentOffset(), CGPointZero);
    EXPECT_EQ(delegate->calls, (Calls { "willBeginDragging", "willEndDragging", "didEndDragging" }));
}

TEST_F(UIScrollViewTest, AnimatedOffsetEndsWithScrollingAnimation)
{
    pager->setContentOffset({ 600, 0 }, true);
    EXPECT_EQ(pager->contentOffset(), CGPointZero);
    ui->advance(0.5);
    EXPECT_EQ(pager->contentOffset(), CGPointMake(600, 0));
    EXPECT_EQ(delegate->calls, (Calls { "scroll", "didEndScrollingAnimation" }));
}

TEST_F(UIScrollViewTest, MotionStoppedOrRestartedFromDidScrollRunsNoStaleFrames)
{
    // Stopped by whoever follows the offset: it stays where it stopped and no end is reported.
    uint64_t stopper = pager->addContentOffsetObserver([&](CGPoint) { pager->stopScrolling(); });
    pager->setContentOffset({ 600, 0 }, true);
    ui->advance(0.1);
    CGPoint stopped = pager->contentOffset();
    EXPECT_GT(stopped.x, 0);
    pager->removeContentOffsetObserver(stopper);
    ui->advance(1);
    EXPECT_EQ(pager->contentOffset(), stopped);
    EXPECT_EQ(delegate->calls, (Calls { "scroll" }));

    // Replaced by another animation: only the new one lands and ends, once.
    delegate->calls.clear();
    bool redirected = false;
    uint64_t redirector = pager->addContentOffsetObserver([&](CGPoint) {
        if (!std::exchange(redirected, true))
            pager->setContentOffset({ 300, 0 }, true);
    });
    pager->setContentOffset({ 0, 0 }, true);
    ui->advance(1);
    pager->removeContentOffsetObserver(redirector);
    EXPECT_EQ(pager->contentOffset(), CGPointMake(300, 0));
    EXPECT_EQ(delegate->calls, (Calls { "scroll", "didEndScrollingAnimation" }));
}

TEST_F(UIScrollViewTest, NonFiniteDecelerationRateIsIgnored)
{
    auto list = UIScrollView::make({ 0, 0, 300, 400 });
    list->setContentSize({ 300, 4000 });
    ui->rootView()->addSubview(list);
    list->setDecelerationRate(std::nan(""));
    EXPECT_EQ(list->decelerationRate(), UIScrollView::decelerationRateNormal);

    ui->drag({ 150, 350 }, { 150, 150 }, 10, 0.1);
    ui->advance(4);
    EXPECT_TRUE(std::isfinite(list->contentOffset().y));
    EXPECT_GT(list->contentOffset().y, 200);
    EXPECT_FALSE(list->isDecelerating());
}

TEST_F(UIScrollViewTest, OffsetObserversHearEveryChangeUntilRemoved)
{
    std::vector<CGPoint> heard;
    uint64_t token = pager->addContentOffsetObserver([&](CGPoint offset) { heard.push_back(offset); });
    uint64_t selfRemoving = 0;
    selfRemoving = pager->addContentOffsetObserver([&](CGPoint) { pager->removeContentOffsetObserver(selfRemoving); });
    pager->setContentOffset({ 300, 0 });
    pager->setContentOffset({ 300, 0 });
    pager->removeContentOffsetObserver(token);
    pager->setContentOffset({ 600, 0 });
    EXPECT_EQ(heard, (std::vector<CGPoint> { { 300, 0 } }));
}

TEST_F(UIScrollViewTest, DragStartingOnAControlStaysWithItUnlessTheSubclassLetsGo)
{
    class LettingGo : public UIScrollView {
    public:
        static std::shared_ptr<LettingGo> make(CGRect frame) { return finishMaking(new LettingGo(frame)); }
        bool touchesShouldCancelInContentView(UIView&) override { return true; }

    protected:
        using UIScrollView::UIScrollView;
    };
    auto button = UIControl::make({ 0, 0, 300, 400 });
    pager->addSubview(button);
    ui->drag({ 250, 200 }, { 100, 200 }, 10, 0.3);
    ui->advance(1);
    EXPECT_EQ(pager->contentOffset(), CGPointZero);

    auto letting = LettingGo::make({ 0, 0, 300, 400 });
    letting->setContentSize({ 900, 400 });
    pager->removeFromSuperview();
    ui->rootView()->addSubview(letting);
    letting->addSubview(UIControl::make({ 0, 0, 300, 400 }));
    ui->drag({ 250, 200 }, { 100, 200 }, 10, 0.3);
    ui->advance(1);
    EXPECT_GT(letting->contentOffset().x, 100);
}

class UIScrollViewZoomTest : public UIScrollViewTest {
protected:
    void SetUp() override
    {
        UIScrollViewTest::SetUp();
        pager->setPagingEnabled(false);
        pager->setContentSize({ 300, 400 });
        delegate->zoomView = UIView::make({ 0, 0, 300, 400 });
        pager->addSubview(delegate->zoomView);
        pager->setMinimumZoomScale(1);
        pager->setMaximumZoomScale(4);
    }
};

TEST_F(UIScrollViewZoomTest, ZoomScaleIsClampedAndScalesTheContent)
{
    pager->setZoomScale(2);
    EXPECT_EQ(pager->zoomScale(), 2);
    EXPECT_EQ(pager->contentSize(), CGSizeMake(600, 800));
    EXPECT_EQ(delegate->zoomView->frame(), CGRectMake(0, 0, 600, 800));
    // The centre of what was shown stays in the centre.
    EXPECT_EQ(pager->contentOffset(), CGPointMake(150, 200));

    pager->setZoomScale(10);
    EXPECT_EQ(pager->zoomScale(), 4);
    pager->setZoomScale(0.1);
    EXPECT_EQ(pager->zoomScale(), 1);
    EXPECT_EQ(pager->contentOffset(), CGPointZero);
}

TEST_F(UIScrollViewZoomTest, ZoomToRectFillsTheBoundsWithIt)
{
    pager->zoomToRect({ 150, 200, 100, 100 }, false);
    // 300 / 100 and 400 / 100: the smaller scale shows all of the rectangle.
    EXPECT_EQ(pager->zoomScale(), 3);
    EXPECT_EQ(pager->contentOffset(), CGPointMake(600 - 150, 750 - 200));
}

TEST_F(UIScrollViewZoomTest, AnimatedZoomReportsEachFrameThenTheEnd)
{
    pager->setZoomScale(2, true);
    EXPECT_EQ(pager->zoomScale(), 1);
    ui->advance(0.5);
    EXPECT_EQ(pager->zoomScale(), 2);
    EXPECT_EQ(delegate->without("scroll"), (Calls { "zoom", "didEndZooming" }));
}

TEST_F(UIScrollViewZoomTest, PinchZoomsWithBeginAndEndAroundTheChanges)
{
    ui->pinch({ 150, 200 }, 60, 180);
    EXPECT_GT(pager->zoomScale(), 2);
    EXPECT_FALSE(pager->isZooming());
    EXPECT_EQ(delegate->without("scroll"), (Calls { "willBeginZooming", "zoom", "didEndZooming" }));
}

TEST_F(UIScrollViewZoomTest, NoZoomingViewMeansNoZoom)
{
    delegate->zoomView = nullptr;
    ui->pinch({ 150, 200 }, 60, 180);
    EXPECT_EQ(pager->zoomScale(), 1);
    EXPECT_TRUE(delegate->without("scroll").empty() || delegate->without("scroll").front() != "willBeginZooming");
}

}
