#pragma once

#include "platform/graphics/CGRect.h"
#include "platform/ui/UIScrollViewDelegate.h"

#include <memory>

class UIGestureRecognizer;

// The delegate of every zoomable page of an editor: the picture view (the page's first subview) zooms, stays centred
// and fitted while it does, and a double tap zooms in towards the tap or back out. Holds no state. Main thread only.
class ScrollViewZoomingDelegate : public UIScrollViewDelegate {
public:
    static std::shared_ptr<ScrollViewZoomingDelegate> make();

    std::shared_ptr<UIView> viewForZoomingInScrollView(UIScrollView&) override;
    void scrollViewDidEndZoomingWithViewAtScale(UIScrollView&, UIView*, double scale) override;
    void scrollViewDidZoom(UIScrollView&) override;

    void adjustImageViewInScrollView(UIScrollView&, bool animated);
    void centerImageViewInScrollView(UIScrollView&, bool animated);
    // Called by the editor's double-tap handler with the current page.
    void scrollViewDoubleTapped(UIScrollView&, const UIGestureRecognizer&);
    CGRect zoomRectForScrollView(UIScrollView&, CGPoint center);

protected:
    ScrollViewZoomingDelegate() = default;
};
