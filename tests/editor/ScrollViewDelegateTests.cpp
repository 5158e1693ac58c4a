/*
 * Checks how a paging helper turns a pager's scroll callbacks into page changes on its controller.
 * A lifted finger switches monitoring on, the next scroll decides the page, and changing the page
 * switches monitoring off again. The change sets the controller's current page, loads one page
 * ahead and purges one behind; the report about the former page waits until the pager comes to
 * rest. The controllers here write each call into one list, so both the calls and their order can
 * be compared. Most tests call the helper by hand, and the last one swipes a pager in a window.
 */
#include "editor/PagedViewController.h"
#include "editor/ScrollViewDelegate.h"
#include "platform/ui/UIScrollView.h"
#include "tests/support/ui/UIHarness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A controller over a pager of `pages` pages of 100 points that writes down what it is told.
class RecordingController : public PagedViewController {
public:
    // The content is `pages` times as wide as the pager, because the helper derives the page count
    // from these two widths. The delegate is not attached yet, so this setup reaches no helper.
    explicit RecordingController(int64_t pages, double width = 100)
        : pager(UIScrollView::make(CGRectMake(0, 0, width, 100)))
    {
        pager->setPagingEnabled(true);
        pager->setContentSize(CGSizeMake(width * pages, 100));
    }

    // The three kinds of call share one list, which is what lets a test see that a load comes
    // before a purge.
    void loadPageInBackground(int64_t page) override { calls.push_back("load " + std::to_string(page)); }
    void purgePage(int64_t page) override { calls.push_back("purge " + std::to_string(page)); }
    void didFinishHidingPreviousPage(int64_t page) override { calls.push_back("hid " + std::to_string(page)); }
    int64_t currentPage() const override { return current; }
    void setCurrentPage(int64_t page) override { current = page; }
    std::shared_ptr<UIScrollView> scrollView() const override { return pager; }
    std::shared_ptr<ScrollViewDelegate> scrollViewDelegate() const override { return helper; }

    std::shared_ptr<UIScrollView> pager;
    // Null until makeController() fills it in. The controller owns its helper, so a test that
    // wants to see the helper released has to clear this field.
    std::shared_ptr<ScrollViewDelegate> helper;
    int64_t current { 0 };
    std::vector<std::string> calls;
};

// pageChanged() is overridden only here. RecordingController leaves it at its default, which is
// why the other tests expect no "changed" entry.
class TellingController : public RecordingController {
public:
    using RecordingController::RecordingController;
    void pageChanged(int64_t page) override { calls.push_back("changed " + std::to_string(page)); }
};

template <typename Controller = RecordingController>
std::shared_ptr<Controller> makeController(int64_t pages, double width = 100)
{
    auto controller = std::make_shared<Controller>(pages, width);
    // The helper is made from a shared pointer to the controller, so it cannot be created inside
    // the controller's constructor.
    controller->helper = ScrollViewDelegate::make(controller);
    controller->pager->setDelegate(controller->helper);
    return controller;
}

// What the pager tells its delegate when a finger lifts at `offset` and it settles there.
void endDragAt(RecordingController& controller, double offset)
{
    auto& helper = *controller.helper;
    // The order matters. The move while the finger is down must not count, the lift starts the
    // monitoring, and only the next scroll decides the page.
    helper.scrollViewWillBeginDragging(*controller.pager);
    controller.pager->setContentOffset(CGPointMake(offset, 0));
    helper.scrollViewDidEndDraggingWillDecelerate(*controller.pager, true);
    // The extra half point gives the helper a scroll to judge after the lift. It is too small to
    // change the page: 100.5 is still page 1.
    controller.pager->setContentOffset(CGPointMake(offset + 0.5, 0));
}

using Calls = std::vector<std::string>;

}

TEST(ScrollViewDelegateTest, StartsIdleAndCountsPagesByThePagerWidth)
{
    auto controller = makeController(5);
    EXPECT_FALSE(controller->helper->monitorPageChange());
    EXPECT_FALSE(controller->helper->blockToRunOnDidEndDecelerating());
    EXPECT_EQ(controller->helper->controller(), controller);
    // 500 points of content over a width of 100 make pages 0 to 4.
    EXPECT_EQ(controller->helper->numberOfPages(), 5);
    EXPECT_TRUE(controller->helper->isPageInBounds(0));
    EXPECT_TRUE(controller->helper->isPageInBounds(4));
    EXPECT_FALSE(controller->helper->isPageInBounds(5));
    EXPECT_FALSE(controller->helper->isPageInBounds(-1));
}

TEST(ScrollViewDelegateTest, PageChangeLoadsAheadPurgesBehindAndReportsTheFormerPageAtRest)
{
    struct Case {
        const char* name;
        int64_t pages;
        int64_t from;
        int64_t to;
        Calls calls;
    };
    // With step = to - from, the page loaded is to + step and the page purged is from - step, each
    // only if it exists. From 2 to 3 that is 4 and 1; the jump from 3 to 1 gives -1 and 5, both
    // outside.
    const Case cases[] = {
        { "first to second of three: page -1 is out", 3, 0, 1, { "load 2" } },
        { "last to middle of three: page 3 is out", 3, 2, 1, { "load 0" } },
        { "middle of five, forwards", 5, 2, 3, { "load 4", "purge 1" } },
        { "middle of five, backwards", 5, 2, 1, { "load 0", "purge 3" } },
        { "jump from 0 to 3 of five: pages 6 and -3 are out", 5, 0, 3, {} },
        { "jump from 3 to 1 of five", 5, 3, 1, {} },
        { "jump from 1 to 2 of four", 4, 1, 2, { "load 3", "purge 0" } },
    };
    for (const auto& test : cases) {
        auto controller = makeController(test.pages);
        controller->current = test.from;
        // Switched on by hand so the check below can show that the page change itself switches it
        // off.
        controller->helper->setMonitorPageChange(true);
        controller->helper->changePage(test.to);
        EXPECT_EQ(controller->current, test.to) << test.name;
        EXPECT_EQ(controller->calls, test.calls) << test.name;
        EXPECT_FALSE(controller->helper->monitorPageChange()) << test.name;

        controller->calls.clear();
        // The former page is reported only now. The comparison above has already shown that the
        // change alone did not report it.
        controller->helper->scrollViewDidEndDecelerating(*controller->pager);
        EXPECT_EQ(controller->calls, Calls { "hid " + std::to_string(test.from) }) << test.name;
        // Coming to rest can be announced by either callback, so both are tried after the action
        // has run.
        controller->helper->scrollViewDidEndDecelerating(*controller->pager);
        controller->helper->scrollViewDidEndScrollingAnimation(*controller->pager);
        EXPECT_EQ(controller->calls.size(), 1u) << test.name << ": the pending action runs once";
    }
}

TEST(ScrollViewDelegateTest, PageIsDetectedOnlyAfterTheFingerLiftsAndAHalfVisiblePageCountsAsTheNext)
{
    struct Case {
        double offset;
        int64_t page;
    };
    // With 100-point pages: 49.9 is still page 0, exactly half-way is page 1; bounced out to 250 is page 3, which
    // does not exist, so nothing changes.
    const Case cases[] = { { 49.9, 0 }, { 50, 1 }, { 120, 1 }, { 150, 2 }, { 250, 0 }, { -80, 0 } };
    for (const auto& test : cases) {
        auto controller = makeController(3);
        auto& helper = *controller->helper;
        helper.scrollViewWillBeginDragging(*controller->pager);
        // While the finger is down the pager passes from 10 points below the offset to 10 above
        // it. For 50 that is 40 and then 60, so a page boundary is crossed without effect.
        controller->pager->setContentOffset(CGPointMake(test.offset - 10, 0));
        controller->pager->setContentOffset(CGPointMake(test.offset + 10, 0));
        EXPECT_EQ(controller->current, 0) << "nothing while the finger moves the pager";
        // No deceleration follows this lift, yet the next scroll must still be judged.
        helper.scrollViewDidEndDraggingWillDecelerate(*controller->pager, false);
        // The pager stood 10 points further on, so this is a real scroll. At -80 it is pulled out
        // before the first page, which leaves page 0 current.
        controller->pager->setContentOffset(CGPointMake(test.offset, 0));
        EXPECT_EQ(controller->current, test.page) << test.offset;
    }
}

TEST(ScrollViewDelegateTest, DragEndingOnItsStartingPageReportsNothing)
{
    auto controller = makeController(3);
    endDragAt(*controller, 30);
    controller->helper->scrollViewDidEndDecelerating(*controller->pager);
    EXPECT_EQ(controller->current, 0);
    EXPECT_TRUE(controller->calls.empty());
    // No action was stored, so a later stop has nothing to report either.
    EXPECT_FALSE(controller->helper->blockToRunOnDidEndDecelerating());
}

TEST(ScrollViewDelegateTest, OneChangePerDragAndTheLatestPendingFormerPageWins)
{
    auto controller = makeController(5);
    endDragAt(*controller, 100);
    EXPECT_EQ(controller->current, 1);
    // The pager keeps moving after the change: monitoring is off, so no second change from this drag.
    controller->pager->setContentOffset(CGPointMake(200, 0));
    EXPECT_EQ(controller->current, 1);

    // A second drag before the first came to rest replaces the pending report.
    endDragAt(*controller, 200);
    EXPECT_EQ(controller->current, 2);
    // Both drags have recorded loads and purges by now; clearing them leaves just the report made
    // at rest.
    controller->calls.clear();
    controller->helper->scrollViewDidEndDecelerating(*controller->pager);
    // Page 0 is never reported as hidden, because its report was still waiting when the second
    // drag replaced it.
    EXPECT_EQ(controller->calls, Calls { "hid 1" });
}

TEST(ScrollViewDelegateTest, ControllerThatListensHearsOfTheChangeBeforeTheLoad)
{
    auto controller = makeController<TellingController>(3);
    endDragAt(*controller, 100);
    // The inner parentheses are needed: the preprocessor would otherwise take the comma between
    // the braces as separating macro arguments.
    EXPECT_EQ(controller->calls, (Calls { "changed 1", "load 2" }));
}

TEST(ScrollViewDelegateTest, PagerWithoutWidthOrContentHasNoPagesAndReportsNothing)
{
    for (double width : { 100.0, 0.0 }) {
        // Width 100 gets no pages and so no content; width 0 gets three pages, whose content is 3
        // x 0 = 0 wide. The second case would divide by zero when counting pages.
        auto controller = makeController(width ? 0 : 3, width);
        EXPECT_EQ(controller->helper->numberOfPages(), 0);
        EXPECT_FALSE(controller->helper->isPageInBounds(0));
        endDragAt(*controller, 100);
        EXPECT_EQ(controller->current, 0);
        EXPECT_TRUE(controller->calls.empty());
    }
}

TEST(ScrollViewDelegateTest, GoneControllerIsNotCalledAndThePendingActionDoesNotKeepTheHelper)
{
    auto controller = makeController(3);
    std::weak_ptr<ScrollViewDelegate> weakHelper = controller->helper;
    // Leaves an action waiting that was created while the controller still existed.
    controller->helper->changePage(1);
    // A second owner keeps the helper alive while the controller lets go of it and disappears.
    auto helper = controller->helper;
    controller->helper = nullptr;
    controller.reset();
    helper->changePage(2);
    // The controller's pager may be gone as well, so a fresh one is passed. The waiting action now
    // runs without a controller and must do nothing.
    helper->scrollViewDidEndDecelerating(*UIScrollView::make());
    // This gives up the test's last reference. Anything else still holding the helper, such as an
    // action that captured it, would keep the weak pointer from expiring.
    helper.reset();
    EXPECT_TRUE(weakHelper.expired());
}

// Adds nothing of its own; it gives the test below a suite name along with the harness's window,
// touches and clock.
class ScrollViewDelegateSwipeTest : public UIHarnessTest { };

TEST_F(ScrollViewDelegateSwipeTest, SwipeOnARealPagerChangesThePageOnceAndReportsTheFormerPageAtRest)
{
    auto controller = makeController(3, 300);
    controller->pager->setFrame(CGRectMake(0, 100, 300, 300));
    ui->rootView()->addSubview(controller->pager);
    // The finger travels 200 of the 300 points, more than half a page, and the touches fall inside
    // the pager's frame.
    ui->swipe(CGPointMake(250, 250), CGPointMake(50, 250));
    // Gives the pager time to settle, as the report about page 0 is sent only at rest.
    ui->advance(2);
    EXPECT_EQ(controller->pager->contentOffset().x, 300);
    EXPECT_EQ(controller->current, 1);
    // Page -1 does not exist, so there is no purge between the load and the report.
    EXPECT_EQ(controller->calls, (Calls { "load 2", "hid 0" }));
}
