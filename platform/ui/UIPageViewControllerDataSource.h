#pragma once

#include <cstdint>
#include <memory>

class UIPageViewController;
class UIViewController;

// The pages around a page, asked for whenever the page view controller needs them. Main thread.
class UIPageViewControllerDataSource {
public:
    virtual ~UIPageViewControllerDataSource() = default;

    // None: the page is the first (last), and paging stops there.
    virtual std::shared_ptr<UIViewController> pageViewControllerViewControllerBeforeViewController(
        UIPageViewController&, UIViewController&)
        = 0;
    virtual std::shared_ptr<UIViewController> pageViewControllerViewControllerAfterViewController(
        UIPageViewController&, UIViewController&)
        = 0;
    // A count above 0 shows the page dots with that many pages; the index is the current dot when the pages are
    // first set.
    virtual int64_t presentationCountForPageViewController(UIPageViewController&) { return 0; }
    virtual int64_t presentationIndexForPageViewController(UIPageViewController&) { return 0; }
};
