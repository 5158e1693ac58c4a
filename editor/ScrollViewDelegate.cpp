/*
 * Works out from scroll offsets when the pager has reached another page. Monitoring is off while a
 * finger drags and on once it lifts, so the scrolling that follows can lead to changePage, which
 * announces the new page, has its neighbours loaded and purged, and turns monitoring off again. It
 * also stores a block about the old page, which runs when deceleration or a scrolling animation
 * ends.
 */
#include "editor/ScrollViewDelegate.h"

#include "editor/PagedViewController.h"
#include "platform/ui/UIScrollView.h"

#include <cmath>

std::shared_ptr<ScrollViewDelegate> ScrollViewDelegate::make(const std::shared_ptr<PagedViewController>& controller)
{
    std::shared_ptr<ScrollViewDelegate> delegate(new ScrollViewDelegate);
    delegate->m_controller = controller;
    return delegate;
}

void ScrollViewDelegate::runPendingBlock()
{
    // Moved out first: the block may start another change that installs a new one.
    auto block = std::move(m_blockToRunOnDidEndDecelerating);
    m_blockToRunOnDidEndDecelerating = nullptr;
    if (block)
        block();
}

void ScrollViewDelegate::scrollViewDidEndDecelerating(UIScrollView&) { runPendingBlock(); }

void ScrollViewDelegate::scrollViewDidEndScrollingAnimation(UIScrollView&) { runPendingBlock(); }

void ScrollViewDelegate::scrollViewDidScroll(UIScrollView& scrollView)
{
    if (!m_monitorPageChange)
        return;
    auto controller = m_controller.lock();
    if (!controller)
        return;
    // With a width of 320, an offset of 159 gives floor(638 / 640) = 0 and an offset of 160 gives
    // page 1.
    double width = scrollView.bounds().size.width;
    if (!(width > 0))
        return;
    // The nearest page; a page exactly half in view counts as the next one.
    double page = std::floor((width + 2 * scrollView.contentOffset().x) / (2 * width));
    if (!std::isfinite(page))
        return;
    auto index = static_cast<int64_t>(page);
    // Bouncing far before the first page gives -1, which the bounds reject. The current page is
    // left out because changePage would work it out as both ahead and behind, and purge it.
    if (isPageInBounds(index) && index != controller->currentPage())
        changePage(index);
}

void ScrollViewDelegate::scrollViewWillBeginDragging(UIScrollView&) { m_monitorPageChange = false; }

void ScrollViewDelegate::scrollViewDidEndDraggingWillDecelerate(UIScrollView&, bool) { m_monitorPageChange = true; }

void ScrollViewDelegate::changePage(int64_t page)
{
    auto controller = m_controller.lock();
    if (!controller)
        return;
    // Read before the setter runs: the page ahead, the page behind and the pending block all
    // depend on the old value.
    int64_t old = controller->currentPage();
    controller->setCurrentPage(page);
    controller->pageChanged(page);
    // Going from 2 to 3 prepares 4 and drops 1; going back from 3 to 2 prepares 1 and drops 4.
    int64_t ahead = 2 * page - old;
    if (isPageInBounds(ahead))
        controller->loadPageInBackground(ahead);
    int64_t behind = 2 * old - page;
    if (isPageInBounds(behind))
        controller->purgePage(behind);
    std::weak_ptr<ScrollViewDelegate> weakSelf = weak_from_this();
    m_blockToRunOnDidEndDecelerating = [weakSelf, old] {
        auto self = weakSelf.lock();
        if (!self)
            return;
        if (auto controller = self->controller())
            controller->didFinishHidingPreviousPage(old);
    };
    // The rest of this movement changes no further page; the end of the next drag turns monitoring
    // on again.
    m_monitorPageChange = false;
}

int64_t ScrollViewDelegate::numberOfPages() const
{
    auto controller = m_controller.lock();
    auto scrollView = controller ? controller->scrollView() : nullptr;
    if (!scrollView)
        return 0;
    auto contentWidth = static_cast<double>(static_cast<int64_t>(scrollView->contentSize().width));
    double width = scrollView->bounds().size.width;
    // Before its first layout the pager has no width: no pages rather than a division by zero.
    if (!(width > 0) || !(contentWidth > 0))
        return 0;
    // A part page is not counted: 900 points of content at a width of 320 give 2.
    return static_cast<int64_t>(contentWidth / width);
}

bool ScrollViewDelegate::isPageInBounds(int64_t page) const { return page >= 0 && page < numberOfPages(); }
