#pragma once

#include <cstdint>
#include <memory>

class ScrollViewDelegate;
class UIScrollView;

// A screen that shows a row of full-width pages in a horizontal pager and leaves the paging bookkeeping to its
// ScrollViewDelegate. Main thread only.
class PagedViewController {
public:
    virtual ~PagedViewController() = default;

    // Prepare the page without blocking the interface.
    virtual void loadPageInBackground(int64_t page) = 0;
    // Drop the page and what it holds.
    virtual void purgePage(int64_t page) = 0;
    // The pager is at rest and the former current page is out of view.
    virtual void didFinishHidingPreviousPage(int64_t page) = 0;
    virtual int64_t currentPage() const = 0;
    virtual void setCurrentPage(int64_t) = 0;
    // The paging scroll view whose pages the helper counts.
    virtual std::shared_ptr<UIScrollView> scrollView() const = 0;
    virtual std::shared_ptr<ScrollViewDelegate> scrollViewDelegate() const = 0;
    // Told right after the current page was set; a controller that does not care keeps this empty body.
    virtual void pageChanged(int64_t) { }
};
