#include "platform/ui/UIPageViewController.h"

#include "platform/foundation/NSLog.h"
#include "platform/ui/UIPageControl.h"
#include "platform/ui/UIPageViewControllerDataSource.h"
#include "platform/ui/UIPageViewControllerDelegate.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UIScrollViewDelegate.h"
#include "platform/ui/UIView.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double dotsHeight = 37;

}

class UIPageViewController::PagerDelegate final : public UIScrollViewDelegate {
public:
    explicit PagerDelegate(UIPageViewController& controller)
        : m_controller(controller)
    {
    }

    void scrollViewWillBeginDragging(UIScrollView&) override { m_controller.m_hasRevealedNeighbour = false; }
    void scrollViewDidScroll(UIScrollView& pager) override
    {
        // Only a drag that showed part of a neighbour is a page turn the delegate hears about, done or not.
        double width = pager.bounds().size.width;
        double x = pager.contentOffset().x;
        if (!m_controller.m_isPlacing && ((x < width && m_controller.m_before) || (x > width && m_controller.m_after)))
            m_controller.m_hasRevealedNeighbour = true;
    }
    void scrollViewDidEndDraggingWillDecelerate(UIScrollView&, bool decelerate) override
    {
        if (!decelerate)
            m_controller.pagerDidSettle(true);
    }
    void scrollViewDidEndDecelerating(UIScrollView&) override { m_controller.pagerDidSettle(true); }
    void scrollViewDidEndScrollingAnimation(UIScrollView&) override { m_controller.pagerDidSettle(false); }

private:
    UIPageViewController& m_controller;
};

std::shared_ptr<UIPageViewController> UIPageViewController::make(
    UIPageViewControllerTransitionStyle style, UIPageViewControllerNavigationOrientation orientation)
{
    return std::shared_ptr<UIPageViewController>(new UIPageViewController(style, orientation));
}

UIPageViewController::UIPageViewController(
    UIPageViewControllerTransitionStyle style, UIPageViewControllerNavigationOrientation orientation)
    : m_transitionStyle(style)
    , m_orientation(orientation)
{
}

UIPageViewController::~UIPageViewController()
{
    if (m_scrollView)
        m_scrollView->setDelegate(nullptr);
}

void UIPageViewController::setDataSource(const std::shared_ptr<UIPageViewControllerDataSource>& dataSource)
{
    m_dataSource = dataSource;
    if (m_current) {
        askForNeighbours();
        placePages();
    }
}

std::vector<std::shared_ptr<UIViewController>> UIPageViewController::viewControllers() const
{
    if (!m_current)
        return {};
    return { m_current };
}

void UIPageViewController::loadView()
{
    auto view = UIView::make(UIScreen::mainScreen()->bounds());
    m_scrollView = UIScrollView::make(view->bounds());
    m_scrollView->setPagingEnabled(true);
    m_scrollView->setShowsHorizontalScrollIndicator(false);
    m_scrollView->setShowsVerticalScrollIndicator(false);
    m_scrollView->setScrollsToTop(false);
    m_pagerDelegate = std::make_shared<PagerDelegate>(*this);
    m_scrollView->setDelegate(m_pagerDelegate);
    view->addSubview(m_scrollView);
    m_pageControl = UIPageControl::make();
    m_pageControl->setHidden(true);
    m_pageControl->setUserInteractionEnabled(false);
    view->addSubview(m_pageControl);
    setView(view);
}

CGRect UIPageViewController::pageArea() const
{
    auto view = viewIfLoaded();
    if (!view)
        return CGRectZero;
    CGRect area = view->bounds();
    area.origin = CGPointZero;
    if (m_pageControl && !m_pageControl->isHidden())
        area.size.height = std::max(0.0, area.size.height - dotsHeight);
    return area;
}

void UIPageViewController::viewDidLayoutSubviews()
{
    UIViewController::viewDidLayoutSubviews();
    placePages();
}

void UIPageViewController::setViewControllers(const std::vector<std::shared_ptr<UIViewController>>& controllers,
    UIPageViewControllerNavigationDirection direction, bool animated, Completion completion)
{
    loadViewIfNeeded();
    if (controllers.empty() || !controllers.front()) {
        NSLog("UIPageViewController: no controller to show; the pages stay as they are");
        return;
    }
    if (m_incoming) {
        // A slide still running lands first.
        m_scrollView->stopScrolling();
        pagerDidSettle(false);
    }
    auto& next = controllers.front();
    bool isFirst = !m_current;
    // Without a width there is nothing to slide across, and the slide would never end.
    if (!animated || !m_current || next == m_current || pageArea().size.width <= 0) {
        becomeCurrent(next, false);
        askForNeighbours();
        if (auto source = m_dataSource.lock(); source && isFirst)
            m_pageControl->setCurrentPage(source->presentationIndexForPageViewController(*this));
        updateDots(0);
        placePages();
        if (completion)
            completion(true);
        return;
    }
    // The incoming page waits beside the current one on the side it comes from, then the pager slides to it.
    if (direction == UIPageViewControllerNavigationDirection::Forward)
        m_after = next;
    else
        m_before = next;
    m_incoming = next;
    m_incomingCompletion = std::move(completion);
    placePages();
    double width = pageArea().size.width;
    m_scrollView->setContentOffset(
        { direction == UIPageViewControllerNavigationDirection::Forward ? 2 * width : 0, 0 }, true);
}

void UIPageViewController::becomeCurrent(const std::shared_ptr<UIViewController>& next, bool animated)
{
    auto old = m_current;
    if (old == next)
        return;
    bool isShown = isAppearing();
    if (old) {
        if (isShown)
            old->beginAppearanceTransition(false, animated);
        old->willMoveToParentViewController(nullptr);
        old->removeFromParentViewController();
    }
    m_current = next;
    addChildViewController(next);
    if (isShown)
        next->beginAppearanceTransition(true, animated);
    placePages();
    if (old && isShown)
        old->endAppearanceTransition();
    if (isShown)
        next->endAppearanceTransition();
    next->didMoveToParentViewController(this);
}

void UIPageViewController::askForNeighbours()
{
    m_before = nullptr;
    m_after = nullptr;
    auto source = m_dataSource.lock();
    if (!source || !m_current)
        return;
    m_before = source->pageViewControllerViewControllerBeforeViewController(*this, *m_current);
    m_after = source->pageViewControllerViewControllerAfterViewController(*this, *m_current);
}

void UIPageViewController::updateDots(int64_t step)
{
    auto source = m_dataSource.lock();
    int64_t count = source ? source->presentationCountForPageViewController(*this) : 0;
    bool wasHidden = m_pageControl->isHidden();
    m_pageControl->setHidden(count <= 0);
    m_pageControl->setNumberOfPages(std::max<int64_t>(0, count));
    if (count > 0)
        m_pageControl->setCurrentPage(std::clamp<int64_t>(m_pageControl->currentPage() + step, 0, count - 1));
    if (wasHidden != m_pageControl->isHidden())
        placePages();
}

void UIPageViewController::placePages()
{
    auto view = viewIfLoaded();
    if (!view || m_isPlacing)
        return;
    m_isPlacing = true;
    CGRect area = pageArea();
    double width = area.size.width;
    m_scrollView->setFrame(area);
    m_pageControl->setFrame({ { 0, area.size.height }, { area.size.width, dotsHeight } });
    m_scrollView->setContentSize({ 3 * width, area.size.height });
    // A missing neighbour takes its page out of reach, so paging stops at the ends.
    m_scrollView->setContentInset({ 0, m_before ? 0 : -width, 0, m_after ? 0 : -width });
    std::vector<UIView*> shown;
    auto place = [&](const std::shared_ptr<UIViewController>& controller, double x) {
        if (!controller)
            return;
        auto page = controller->view();
        page->setFrame({ { x, 0 }, area.size });
        if (page->superview().get() != m_scrollView.get())
            m_scrollView->addSubview(page);
        shown.push_back(page.get());
    };
    place(m_before, 0);
    place(m_current, width);
    place(m_after, 2 * width);
    for (auto& subview : std::vector(m_scrollView->subviews())) {
        if (std::find(shown.begin(), shown.end(), subview.get()) == shown.end())
            subview->removeFromSuperview();
    }
    if (!m_incoming)
        m_scrollView->setContentOffset({ width, 0 });
    m_isPlacing = false;
}

void UIPageViewController::pagerDidSettle(bool afterUserDrag)
{
    double width = pageArea().size.width;
    int64_t page = width > 0 ? std::llround(m_scrollView->contentOffset().x / width) : 1;
    // A slide by code lands on its page even when cut short (or the pages lost their width); a drag decides itself.
    if (m_incoming && !afterUserDrag)
        page = m_incoming == m_before ? 0 : m_incoming == m_after ? 2 : page;
    else if (width <= 0)
        return;
    std::vector<std::shared_ptr<UIViewController>> previous = viewControllers();
    int64_t step = 0;
    if (page == 0 && m_before) {
        becomeCurrent(m_before, true);
        step = -1;
    } else if (page == 2 && m_after) {
        becomeCurrent(m_after, true);
        step = 1;
    }
    bool wasIncoming = m_incoming != nullptr;
    m_incoming = nullptr;
    askForNeighbours();
    if (afterUserDrag)
        updateDots(step);
    placePages();
    if (wasIncoming) {
        auto completion = std::move(m_incomingCompletion);
        m_incomingCompletion = nullptr;
        if (completion)
            completion(true);
        return;
    }
    if (!afterUserDrag || !m_hasRevealedNeighbour)
        return;
    m_hasRevealedNeighbour = false;
    if (auto delegate = m_delegate.lock())
        delegate->pageViewControllerDidFinishAnimating(*this, true, previous, step != 0);
}
