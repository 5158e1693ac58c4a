/*
 * Lays out a page's picture during a zoom, at its end and before a double tap zooms in. At a scale
 * of 1 the picture view fills the page; at other scales its frame and the content size take the
 * picture's fitted size, with margins where that is smaller than the page. The end of a zoom also
 * sets how the page and the pager around it bounce.
 */
#include "editor/ScrollViewZoomingDelegate.h"

#include "app/CGSizeGeometry.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/UIGestureRecognizer.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UIViewAnimation.h"

#include <cfloat>
#include <cmath>

namespace {

constexpr double zoomTolerance = 0.0001;

UIImageView* pictureViewOf(UIScrollView& page)
{
    if (page.subviews().empty())
        return nullptr;
    // Null when the first subview is not an image view. The pointer is not an owner; the page's
    // list of subviews keeps the view alive.
    return dynamic_cast<UIImageView*>(page.subviews().front().get());
}

}

std::shared_ptr<ScrollViewZoomingDelegate> ScrollViewZoomingDelegate::make()
{
    return std::shared_ptr<ScrollViewZoomingDelegate>(new ScrollViewZoomingDelegate);
}

std::shared_ptr<UIView> ScrollViewZoomingDelegate::viewForZoomingInScrollView(UIScrollView& page)
{
    if (page.subviews().empty())
        return nullptr;
    return page.subviews().front();
}

void ScrollViewZoomingDelegate::scrollViewDidEndZoomingWithViewAtScale(UIScrollView& page, UIView*, double scale)
{
    adjustImageViewInScrollView(page, true);
    page.setAlwaysBounceVertical(std::fabs(scale - page.maximumZoomScale()) < zoomTolerance);
    // The pager may only bounce sideways while the page is at its natural size, or a pan at the picture's edge
    // would drag the neighbouring page in.
    if (auto pager = std::dynamic_pointer_cast<UIScrollView>(page.superview()))
        pager->setAlwaysBounceHorizontal(std::fabs(scale - 1) < zoomTolerance);
}

void ScrollViewZoomingDelegate::scrollViewDidZoom(UIScrollView& page) { adjustImageViewInScrollView(page, false); }

void ScrollViewZoomingDelegate::adjustImageViewInScrollView(UIScrollView& page, bool animated)
{
    // The animated flag has no effect at this scale: the frame and the content size are set at
    // once.
    if (std::fabs(page.zoomScale() - 1) < FLT_EPSILON) {
        CGSize size = page.bounds().size;
        if (auto pictureView = viewForZoomingInScrollView(page))
            pictureView->setFrame(CGRectMake(0, 0, size.width, size.height));
        page.setContentSize(size);
        return;
    }
    centerImageViewInScrollView(page, animated);
}

void ScrollViewZoomingDelegate::centerImageViewInScrollView(UIScrollView& page, bool animated)
{
    auto* pictureView = pictureViewOf(page);
    if (!pictureView || !pictureView->image())
        return;
    CGSize fitted = CGSizeResize(pictureView->image()->size(), pictureView->frame().size);
    CGRect pageFrame = page.frame();
    // A page 320 wide with a fitted width of 200 gets a margin of 60; a fitted width of 500 would
    // give -90, which becomes 0.
    double insetX = std::max((pageFrame.size.width - fitted.width) / 2, 0.0);
    double insetY = std::max((pageFrame.size.height - fitted.height) / 2, 0.0);
    // std::max returns its first argument when that is NaN, so a NaN size still shows in the
    // insets and no frame is set from it.
    if (std::isnan(fitted.width) || std::isnan(fitted.height) || std::isnan(insetX) || std::isnan(insetY))
        return;
    // The animation block runs at once; only the changes it makes play out over time.
    auto place = [&] {
        page.setContentSize(fitted);
        pictureView->setFrame(CGRectMake(insetX, insetY, fitted.width, fitted.height));
    };
    if (animated)
        UIViewAnimation::animateWithDuration(0.2, place);
    else
        place();
}

void ScrollViewZoomingDelegate::scrollViewDoubleTapped(UIScrollView& page, const UIGestureRecognizer& gesture)
{
    if (page.zoomScale() > page.minimumZoomScale()) {
        page.setZoomScale(page.minimumZoomScale(), true);
        return;
    }
    // Reached only at or below the minimum scale, so being at the maximum too means there is no
    // range to zoom through.
    if (std::fabs(page.zoomScale() - page.maximumZoomScale()) < FLT_EPSILON)
        return;
    // The picture is placed without animation first, because the tap is then converted through the
    // picture view's position.
    centerImageViewInScrollView(page, false);
    CGPoint location = gesture.locationInView(&page);
    page.zoomToRect(zoomRectForScrollView(page, location), true);
}

CGRect ScrollViewZoomingDelegate::zoomRectForScrollView(UIScrollView& page, CGPoint center)
{
    CGPoint pictureCenter = center;
    if (auto pictureView = viewForZoomingInScrollView(page))
        pictureCenter = pictureView->convertPointFromView(center, &page);
    CGRect pageFrame = page.frame();
    // The rectangle is in the picture view's own coordinates, and its size is what fills the page
    // at the maximum scale. For a 320 x 480 page and a maximum of 4 it is 80 x 120, so a converted
    // tap at (100, 100) gives an origin of (60, 40).
    double width = pageFrame.size.width / page.maximumZoomScale();
    double height = pageFrame.size.height / page.maximumZoomScale();
    return CGRectMake(pictureCenter.x - width / 2, pictureCenter.y - height / 2, width, height);
}
