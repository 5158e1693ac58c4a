#include "platform/web/UIWebViewScrollView.h"

#include "platform/ui/UIScrollViewDelegate.h"

#include <algorithm>
#include <cmath>

std::shared_ptr<UIWebViewScrollView> UIWebViewScrollView::make(CGRect frame)
{
    return finishMaking(new UIWebViewScrollView(frame));
}

UIWebViewScrollView::UIWebViewScrollView(CGRect frame)
    : UIScrollView(frame)
{
}

void UIWebViewScrollView::followPage(CGPoint pageScroll, CGSize pageSize, double zoom)
{
    if (!std::isfinite(zoom) || zoom <= 0)
        zoom = 1;
    m_isFollowingPage = true;
    if (zoom != zoomScale()) {
        setMinimumZoomScale(std::min(minimumZoomScale(), zoom));
        setMaximumZoomScale(std::max(maximumZoomScale(), zoom));
        setZoomScale(zoom);
        if (auto scrollDelegate = delegate())
            scrollDelegate->scrollViewDidZoom(*this);
    }
    // Whole points: a page fitted to the view's width must not turn out a hair wider and take the pager's drags.
    setContentSize(CGSizeMake(std::round(pageSize.width * zoom), std::round(pageSize.height * zoom)));
    UIEdgeInsets insets = contentInset();
    setContentOffset(CGPointMake(pageScroll.x * zoom - insets.left, pageScroll.y * zoom - insets.top));
    m_isFollowingPage = false;
}

void UIWebViewScrollView::contentOffsetDidChange()
{
    if (m_isFollowingPage || !m_pageScroller)
        return;
    UIEdgeInsets insets = contentInset();
    double zoom = zoomScale() > 0 ? zoomScale() : 1;
    CGPoint offset = contentOffset();
    m_pageScroller(CGPointMake((offset.x + insets.left) / zoom, (offset.y + insets.top) / zoom));
}
