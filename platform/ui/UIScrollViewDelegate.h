#pragma once

#include "platform/graphics/CGPoint.h"
#include "platform/ui/Forward.h"

#include <memory>

class UIScrollView;

// What a scroll view tells and asks the object that follows it. Every operation has the answer a scroll view
// without a delegate gets. Main thread.
//
// The order of one drag: WillBeginDragging, DidScroll..., WillEndDragging (the target offset may be rewritten),
// DidEndDragging(decelerate), and when it decelerates WillBeginDecelerating, DidScroll..., DidEndDecelerating. A
// paging scroll view that settles on a page always ends with DidEndDecelerating. Animated offset changes end with
// DidEndScrollingAnimation; pinches go WillBeginZooming, DidZoom..., DidEndZooming.
class UIScrollViewDelegate {
public:
    virtual ~UIScrollViewDelegate() = default;

    virtual void scrollViewDidScroll(UIScrollView&) { }
    virtual void scrollViewWillBeginDragging(UIScrollView&) { }
    // The velocity is in points per millisecond, positive towards larger offsets.
    virtual void scrollViewWillEndDraggingWithVelocity(UIScrollView&, CGPoint, CGPoint& targetContentOffset)
    {
        (void)targetContentOffset;
    }
    virtual void scrollViewDidEndDraggingWillDecelerate(UIScrollView&, bool) { }
    virtual void scrollViewWillBeginDecelerating(UIScrollView&) { }
    virtual void scrollViewDidEndDecelerating(UIScrollView&) { }
    virtual void scrollViewDidEndScrollingAnimation(UIScrollView&) { }

    // The view that zooms; none (the default) turns zooming off.
    virtual std::shared_ptr<UIView> viewForZoomingInScrollView(UIScrollView&) { return nullptr; }
    virtual void scrollViewWillBeginZoomingWithView(UIScrollView&, UIView*) { }
    virtual void scrollViewDidZoom(UIScrollView&) { }
    virtual void scrollViewDidEndZoomingWithViewAtScale(UIScrollView&, UIView*, double) { }

    virtual bool scrollViewShouldScrollToTop(UIScrollView&) { return true; }
    virtual void scrollViewDidScrollToTop(UIScrollView&) { }
};
