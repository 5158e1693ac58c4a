/*
 * Recomputes the enclosing scroll view's maximum zoom from the picture's and the screen's sizes
 * whenever the picture is set.
 */
#include "editor/InsideScrollViewImageView.h"

#include "app/CGSizeGeometry.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIScrollView.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double minimumOfMaximumZoom = 3.0;

// A picture without size gives quotients of 0/0 or x/0; they must not decide the zoom (an infinite maximum would
// let a pinch blow the page up without end).
double largerOfFinite(double a, double b)
{
    // When neither value is finite, b is returned as it is; callers therefore need a later
    // comparison with a finite number.
    if (!std::isfinite(a))
        return b;
    if (!std::isfinite(b))
        return a;
    return std::max(a, b);
}

}

std::shared_ptr<InsideScrollViewImageView> InsideScrollViewImageView::make(CGRect frame)
{
    return finishMaking(new InsideScrollViewImageView(frame));
}

void InsideScrollViewImageView::setImage(std::shared_ptr<const UIImage> image)
{
    UIImageView::setImage(std::move(image));
    updateScrollViewMaximumZoomScale();
}

void InsideScrollViewImageView::updateScrollViewMaximumZoomScale()
{
    // A picture set before the view joins its page has no effect on the limit, so this must be
    // called again afterwards.
    auto page = std::dynamic_pointer_cast<UIScrollView>(superview());
    if (!page)
        return;
    auto screen = UIScreen::mainScreen();
    double scale = screen->scale();
    CGSize screenPixels = CGSizeMake(screen->bounds().size.width * scale, screen->bounds().size.height * scale);
    CGSize pictureSize = image() ? image()->size() : CGSizeMake(0, 0);
    CGSize fitted = CGSizeResize(pictureSize, screenPixels);
    // On a 1000 by 2000 pixel screen a 4000 by 500 picture fits as 1000 by 125: fill is 2000 / 125
    // = 16, b is 4, and the limit becomes 16.
    double fill = largerOfFinite(screenPixels.width / fitted.width, screenPixels.height / fitted.height);
    double a = largerOfFinite(fill, minimumOfMaximumZoom);
    double b = largerOfFinite(pictureSize.width / screenPixels.width, pictureSize.height / screenPixels.height);
    page->setMaximumZoomScale(largerOfFinite(a, b));
}
