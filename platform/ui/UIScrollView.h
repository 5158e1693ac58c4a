#pragma once

#include "platform/foundation/NSRunLoop.h"
#include "platform/graphics/UIEdgeInsets.h"
#include "platform/ui/UIView.h"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class UIPanGestureRecognizer;
class UIPinchGestureRecognizer;
class UIScrollViewDelegate;

enum class UIScrollViewContentInsetAdjustmentBehavior {
    Automatic,
    ScrollableAxes,
    Never,
    Always,
};

// A view that shows part of a larger content (contentSize) and moves it under the finger. The content offset is the
// bounds origin; the offsets it can rest at run from -contentInset.left/top to contentSize + insets - bounds size.
// Its own pan and pinch recognizers drive it; deceleration, paging settles and animated scrolls and zooms run on the
// main run loop's clock (frames every 1/60 s), so tests move them in virtual time. Main thread only.
class UIScrollView : public UIView {
public:
    static std::shared_ptr<UIScrollView> make(CGRect frame = CGRectZero);
    ~UIScrollView() override;

    // Weak.
    std::shared_ptr<UIScrollViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<UIScrollViewDelegate>& delegate) { m_delegate = delegate; }

    CGSize contentSize() const { return m_contentSize; }
    void setContentSize(CGSize);
    CGPoint contentOffset() const { return bounds().origin; }
    void setContentOffset(CGPoint);
    // Animated: moves there in 0.3 s and then tells DidEndScrollingAnimation; a drag or another change stops it.
    void setContentOffset(CGPoint, bool animated);
    // Observers of the offset hear the new value after every change, in the order added, before the delegate's
    // DidScroll; for code that follows a scroll view it is not the delegate of. The token removes the observer.
    using ContentOffsetObserver = std::function<void(CGPoint)>;
    uint64_t addContentOffsetObserver(ContentOffsetObserver);
    void removeContentOffsetObserver(uint64_t token);
    UIEdgeInsets contentInset() const { return m_contentInset; }
    void setContentInset(UIEdgeInsets);
    // The scroll view never adds insets of its own (safe area, bars): the adjusted inset is the content inset.
    UIEdgeInsets adjustedContentInset() const { return m_contentInset; }
    UIScrollViewContentInsetAdjustmentBehavior contentInsetAdjustmentBehavior() const { return m_insetAdjustment; }
    void setContentInsetAdjustmentBehavior(UIScrollViewContentInsetAdjustmentBehavior behavior)
    {
        m_insetAdjustment = behavior;
    }
    UIEdgeInsets scrollIndicatorInsets() const { return m_scrollIndicatorInsets; }
    void setScrollIndicatorInsets(UIEdgeInsets insets) { m_scrollIndicatorInsets = insets; }
    bool showsHorizontalScrollIndicator() const { return m_showsHorizontalIndicator; }
    void setShowsHorizontalScrollIndicator(bool shows) { m_showsHorizontalIndicator = shows; }
    bool showsVerticalScrollIndicator() const { return m_showsVerticalIndicator; }
    void setShowsVerticalScrollIndicator(bool shows) { m_showsVerticalIndicator = shows; }

    // The smallest and largest offsets the content rests at.
    CGPoint minimumContentOffset() const;
    CGPoint maximumContentOffset() const;

    bool isScrollEnabled() const { return m_isScrollEnabled; }
    void setScrollEnabled(bool);
    // Pages are the bounds size: a drag settles on the page it was released nearest to, or on the next one in the
    // direction of a flick, never more than one page from where it began.
    bool isPagingEnabled() const { return m_isPagingEnabled; }
    void setPagingEnabled(bool enabled) { m_isPagingEnabled = enabled; }
    // YES: a drag goes past the edges (at half speed) and springs back. NO: it stops at them.
    bool bounces() const { return m_bounces; }
    void setBounces(bool bounces) { m_bounces = bounces; }
    // Scroll (and bounce) along the axis even when the content fits.
    bool alwaysBounceVertical() const { return m_alwaysBounceVertical; }
    void setAlwaysBounceVertical(bool always) { m_alwaysBounceVertical = always; }
    bool alwaysBounceHorizontal() const { return m_alwaysBounceHorizontal; }
    void setAlwaysBounceHorizontal(bool always) { m_alwaysBounceHorizontal = always; }
    // NO by default: a drag starting more along one axis may still move along both.
    bool isDirectionalLockEnabled() const { return m_isDirectionalLockEnabled; }
    void setDirectionalLockEnabled(bool enabled) { m_isDirectionalLockEnabled = enabled; }
    bool scrollsToTop() const { return m_scrollsToTop; }
    void setScrollsToTop(bool scrolls) { m_scrollsToTop = scrolls; }
    // The share of velocity kept per millisecond while decelerating.
    static constexpr double decelerationRateNormal = 0.998;
    static constexpr double decelerationRateFast = 0.99;
    double decelerationRate() const { return m_decelerationRate; }
    void setDecelerationRate(double);

    bool isTracking() const { return m_isTracking; }
    bool isDragging() const { return m_isDragging; }
    bool isDecelerating() const { return m_isDecelerating; }
    bool isZooming() const { return m_isZooming; }
    bool isZoomBouncing() const { return false; }

    // Zooming scales the delegate's viewForZoomingInScrollView (its transform) and makes the content size its frame's
    // size. Zooming is off while the two scales are equal (1 and 1 by default).
    double zoomScale() const { return m_zoomScale; }
    void setZoomScale(double);
    // Animated: over 0.3 s, with DidZoom on every frame and DidEndZooming at the end.
    void setZoomScale(double, bool animated);
    double minimumZoomScale() const { return m_minimumZoomScale; }
    void setMinimumZoomScale(double);
    double maximumZoomScale() const { return m_maximumZoomScale; }
    void setMaximumZoomScale(double);
    bool bouncesZoom() const { return m_bouncesZoom; }
    void setBouncesZoom(bool bounces) { m_bouncesZoom = bounces; }
    // Zooms so that the rectangle (in the zooming view's own coordinates) fills the bounds as far as the scale
    // limits allow, centred.
    void zoomToRect(CGRect, bool animated);

    // Scrolls the least distance that shows the rectangle (content coordinates), as far as the content allows.
    void scrollRectToVisible(CGRect, bool animated);
    // What a status-bar tap does: to the top, animated, when scrollsToTop and the delegate agree.
    void scrollToTop();
    // Stops a deceleration, a settle or an animated scroll where it is.
    void stopScrolling();

    // YES (the default): touches reach the content only once the pan has failed, so a drag that starts on the
    // content never touches it.
    bool delaysContentTouches() const;
    void setDelaysContentTouches(bool);
    // YES (the default): a drag may start on content that tracks the touch, when touchesShouldCancelInContentView()
    // allows it; NO: a drag starting on content other than the scroll view itself never scrolls.
    bool canCancelContentTouches() const { return m_canCancelContentTouches; }
    void setCanCancelContentTouches(bool can) { m_canCancelContentTouches = can; }

    UIPanGestureRecognizer& panGestureRecognizer() const { return *m_pan; }
    // Null until zooming is first possible.
    UIPinchGestureRecognizer* pinchGestureRecognizer() const { return m_pinch.get(); }

    // Asked before a drag starts on the view (a subview of the scroll view) the touch began in: NO keeps the touch
    // with the content. The base class answers NO for controls, YES for other views.
    virtual bool touchesShouldCancelInContentView(UIView&);

protected:
    explicit UIScrollView(CGRect frame);
    void didMake() override;

    // After every change of the content offset, before the delegate hears DidScroll: where lists lay out the rows
    // that came into view.
    virtual void contentOffsetDidChange() { }
    // After every change of the content inset, with the one before.
    virtual void contentInsetDidChange(UIEdgeInsets) { }

private:
    class RecognizerDelegate;
    friend class RecognizerDelegate;
    enum class Motion { None, Decelerating, Animating, Zooming };

    void moveContent(CGPoint);
    bool canScrollHorizontally() const;
    bool canScrollVertically() const;
    CGPoint clampedOffset(CGPoint) const;
    bool panShouldBegin();
    void panDidChange();
    void pinchDidChange();
    void ensurePinch();
    std::shared_ptr<UIView> zoomingView();
    void applyZoomScale(double scale, std::shared_ptr<UIView>&);
    CGPoint targetOfRelease(CGPoint velocityPerSecond) const;
    void startMotion(Motion, CGPoint targetOffset, double targetScale, NSTimeInterval duration);
    void motionFrame();
    void finishMotion(bool tellsDelegate);

    std::weak_ptr<UIScrollViewDelegate> m_delegate;
    std::vector<std::pair<uint64_t, std::shared_ptr<ContentOffsetObserver>>> m_offsetObservers;
    uint64_t m_lastObserverToken { 0 };
    std::shared_ptr<RecognizerDelegate> m_recognizerDelegate;
    std::shared_ptr<UIPanGestureRecognizer> m_pan;
    std::shared_ptr<UIPinchGestureRecognizer> m_pinch;
    std::weak_ptr<UIView> m_touchedContent;

    CGSize m_contentSize;
    UIEdgeInsets m_contentInset;
    UIEdgeInsets m_scrollIndicatorInsets;
    UIScrollViewContentInsetAdjustmentBehavior m_insetAdjustment {
        UIScrollViewContentInsetAdjustmentBehavior::Automatic
    };
    bool m_showsHorizontalIndicator { true };
    bool m_showsVerticalIndicator { true };
    bool m_isScrollEnabled { true };
    bool m_isPagingEnabled { false };
    bool m_bounces { true };
    bool m_alwaysBounceVertical { false };
    bool m_alwaysBounceHorizontal { false };
    bool m_isDirectionalLockEnabled { false };
    bool m_scrollsToTop { true };
    bool m_canCancelContentTouches { true };
    bool m_bouncesZoom { true };
    double m_decelerationRate { decelerationRateNormal };

    bool m_isTracking { false };
    bool m_isDragging { false };
    bool m_isDecelerating { false };
    bool m_isZooming { false };

    double m_zoomScale { 1 };
    double m_minimumZoomScale { 1 };
    double m_maximumZoomScale { 1 };

    CGPoint m_dragStartOffset;
    double m_pinchStartScale { 1 };
    // The point of the zooming view's own coordinates under the fingers when the pinch began.
    CGPoint m_pinchAnchor;

    // The running motion: from where to where over which span of the clock.
    Motion m_motion { Motion::None };
    CGPoint m_motionFromOffset;
    CGPoint m_motionToOffset;
    double m_motionFromScale { 1 };
    double m_motionToScale { 1 };
    NSTimeInterval m_motionStart { 0 };
    NSTimeInterval m_motionDuration { 0 };
    NSRunLoop::TimerToken m_frameTimer;
};
