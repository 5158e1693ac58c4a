#pragma once

#include "platform/ui/UIViewController.h"

#include <functional>
#include <memory>
#include <vector>

class UIPageControl;
class UIPageViewControllerDataSource;
class UIPageViewControllerDelegate;
class UIScrollView;

enum class UIPageViewControllerTransitionStyle {
    PageCurl,
    Scroll,
};

enum class UIPageViewControllerNavigationOrientation {
    Horizontal,
    Vertical,
};

enum class UIPageViewControllerNavigationDirection {
    Forward,
    Reverse,
};

// Pages through controllers one at a time, side by side in a paging scroll view: the current page is its child, and
// the pages before and after it, as the data source gives them, wait beside it. A drag settles on a neighbour (which
// becomes the current page, with appearance callbacks) or back. Only the scroll style and horizontal paging are laid
// out; the others are kept for callers that read them. With a presentation count from the data source, page dots
// show under the pages. Main thread only.
class UIPageViewController : public UIViewController {
public:
    using Completion = std::function<void(bool finished)>;

    static std::shared_ptr<UIPageViewController> make(
        UIPageViewControllerTransitionStyle = UIPageViewControllerTransitionStyle::Scroll,
        UIPageViewControllerNavigationOrientation = UIPageViewControllerNavigationOrientation::Horizontal);
    ~UIPageViewController() override;

    UIPageViewControllerTransitionStyle transitionStyle() const { return m_transitionStyle; }
    UIPageViewControllerNavigationOrientation navigationOrientation() const { return m_orientation; }

    // Weak.
    std::shared_ptr<UIPageViewControllerDataSource> dataSource() const { return m_dataSource.lock(); }
    void setDataSource(const std::shared_ptr<UIPageViewControllerDataSource>&);
    std::shared_ptr<UIPageViewControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<UIPageViewControllerDelegate>& delegate) { m_delegate = delegate; }

    // The current page (one controller), or none.
    std::vector<std::shared_ptr<UIViewController>> viewControllers() const;
    // Shows the first controller as the current page; the rest are ignored (one page at a time). Animated: it
    // slides in from the side the direction says, in 0.3 s. The completion runs once it shows.
    void setViewControllers(const std::vector<std::shared_ptr<UIViewController>>&,
        UIPageViewControllerNavigationDirection, bool animated, Completion = nullptr);

    // The pager and the dots (null until the view loads), for appearance and tests.
    std::shared_ptr<UIScrollView> scrollView() const { return m_scrollView; }
    std::shared_ptr<UIPageControl> pageControl() const { return m_pageControl; }

    void loadView() override;
    void viewDidLayoutSubviews() override;

protected:
    UIPageViewController(UIPageViewControllerTransitionStyle, UIPageViewControllerNavigationOrientation);

private:
    class PagerDelegate;
    friend class PagerDelegate;

    void becomeCurrent(const std::shared_ptr<UIViewController>&, bool animated);
    void askForNeighbours();
    void placePages();
    void pagerDidSettle(bool afterUserDrag);
    CGRect pageArea() const;
    void updateDots(int64_t step);

    UIPageViewControllerTransitionStyle m_transitionStyle;
    UIPageViewControllerNavigationOrientation m_orientation;
    std::weak_ptr<UIPageViewControllerDataSource> m_dataSource;
    std::weak_ptr<UIPageViewControllerDelegate> m_delegate;
    std::shared_ptr<UIScrollView> m_scrollView;
    std::shared_ptr<PagerDelegate> m_pagerDelegate;
    std::shared_ptr<UIPageControl> m_pageControl;
    std::shared_ptr<UIViewController> m_current;
    std::shared_ptr<UIViewController> m_before;
    std::shared_ptr<UIViewController> m_after;
    // The page an animated setViewControllers slides to, and what to run when it is there.
    std::shared_ptr<UIViewController> m_incoming;
    Completion m_incomingCompletion;
    bool m_isPlacing { false };
    bool m_hasRevealedNeighbour { false };
};
