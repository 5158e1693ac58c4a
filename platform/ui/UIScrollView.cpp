#include "platform/ui/UIScrollView.h"

#include "platform/foundation/NSLog.h"
#include "platform/ui/UIControl.h"
#include "platform/ui/UIGestureRecognizerDelegate.h"
#include "platform/ui/UIPanGestureRecognizer.h"
#include "platform/ui/UIPinchGestureRecognizer.h"
#include "platform/ui/UIScrollViewDelegate.h"
#include "platform/ui/UITouch.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr NSTimeInterval frameInterval = 1.0 / 60;
constexpr NSTimeInterval animationDuration = 0.3;
// Below this speed (points per second) a released page stays on the nearest page instead of turning.
constexpr double pageFlickSpeed = 200;

NSTimeInterval now() { return timeIntervalFromNanoseconds(NSRunLoop::main().now()); }

double easeInOut(double p) { return p < 0.5 ? 2 * p * p : 1 - 2 * (1 - p) * (1 - p); }

}

// The scroll view's answers to its own recognizers. Owned by the scroll view, as recognizer delegates are weak.
class UIScrollView::RecognizerDelegate final : public UIGestureRecognizerDelegate {
public:
    explicit RecognizerDelegate(UIScrollView& scrollView)
        : m_scrollView(scrollView)
    {
    }

    bool gestureRecognizerShouldBegin(UIGestureRecognizer& recognizer) override
    {
        if (&recognizer == m_scrollView.m_pan.get())
            return m_scrollView.panShouldBegin();
        return m_scrollView.zoomingView() && m_scrollView.m_minimumZoomScale < m_scrollView.m_maximumZoomScale;
    }

    bool gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(
        UIGestureRecognizer& first, UIGestureRecognizer& second) override
    {
        // Its own pan and pinch run together; other scroll views' recognizers compete with them.
        auto isOwn = [this](UIGestureRecognizer& r) {
            return &r == m_scrollView.m_pan.get() || &r == m_scrollView.m_pinch.get();
        };
        return isOwn(first) && isOwn(second);
    }

    bool gestureRecognizerShouldReceiveTouch(UIGestureRecognizer& recognizer, UITouch& touch) override
    {
        if (&recognizer == m_scrollView.m_pan.get() && recognizer.numberOfTouches() == 0)
            m_scrollView.m_touchedContent = touch.view();
        return true;
    }

private:
    UIScrollView& m_scrollView;
};

std::shared_ptr<UIScrollView> UIScrollView::make(CGRect frame) { return finishMaking(new UIScrollView(frame)); }

UIScrollView::UIScrollView(CGRect frame)
    : UIView(frame)
{
    setClipsToBounds(true);
}

UIScrollView::~UIScrollView()
{
    if (m_frameTimer)
        NSRunLoop::main().cancelTimer(m_frameTimer);
}

void UIScrollView::didMake()
{
    UIView::didMake();
    m_recognizerDelegate = std::make_shared<RecognizerDelegate>(*this);
    std::weak_ptr<UIView> weakSelf = std::static_pointer_cast<UIView>(shared_from_this());
    m_pan = UIPanGestureRecognizer::make([weakSelf](UIGestureRecognizer&) {
        if (auto self = std::static_pointer_cast<UIScrollView>(weakSelf.lock()))
            self->panDidChange();
    });
    m_pan->setDelegate(m_recognizerDelegate);
    m_pan->setDelaysTouchesBegan(true);
    addGestureRecognizer(m_pan);
}

void UIScrollView::setContentSize(CGSize size)
{
    if (!std::isfinite(size.width) || !std::isfinite(size.height)) {
        NSLog("UIScrollView: content size that is not finite ignored");
        return;
    }
    m_contentSize = { std::max(0.0, size.width), std::max(0.0, size.height) };
}

void UIScrollView::setContentOffset(CGPoint offset) { setContentOffset(offset, false); }

void UIScrollView::setContentOffset(CGPoint offset, bool animated)
{
    if (!std::isfinite(offset.x) || !std::isfinite(offset.y)) {
        NSLog("UIScrollView: content offset that is not finite ignored");
        return;
    }
    if (m_motion == Motion::Animating || m_motion == Motion::Decelerating)
        finishMotion(false);
    if (animated && offset != contentOffset()) {
        startMotion(Motion::Animating, offset, m_zoomScale, animationDuration);
        return;
    }
    moveContent(offset);
}

void UIScrollView::moveContent(CGPoint offset)
{
    CGRect rect = bounds();
    if (rect.origin == offset)
        return;
    rect.origin = offset;
    setBounds(rect);
    contentOffsetDidChange();
    if (!m_offsetObservers.empty()) {
        // A copy, as observers may remove themselves or others while they are told.
        auto observers = m_offsetObservers;
        for (auto& [token, observer] : observers) {
            bool isStillAdded = std::any_of(m_offsetObservers.begin(), m_offsetObservers.end(),
                [token = token](const auto& entry) { return entry.first == token; });
            if (isStillAdded)
                (*observer)(offset);
        }
    }
    if (auto delegate = m_delegate.lock())
        delegate->scrollViewDidScroll(*this);
}

uint64_t UIScrollView::addContentOffsetObserver(ContentOffsetObserver observer)
{
    m_offsetObservers.emplace_back(++m_lastObserverToken, std::make_shared<ContentOffsetObserver>(std::move(observer)));
    return m_lastObserverToken;
}

void UIScrollView::removeContentOffsetObserver(uint64_t token)
{
    std::erase_if(m_offsetObservers, [token](const auto& entry) { return entry.first == token; });
}

void UIScrollView::setContentInset(UIEdgeInsets insets)
{
    if (insets == m_contentInset)
        return;
    UIEdgeInsets old = m_contentInset;
    m_contentInset = insets;
    contentInsetDidChange(old);
}

CGPoint UIScrollView::minimumContentOffset() const { return { -m_contentInset.left, -m_contentInset.top }; }

CGPoint UIScrollView::maximumContentOffset() const
{
    CGSize size = bounds().size;
    CGPoint minimum = minimumContentOffset();
    return { std::max(minimum.x, m_contentSize.width + m_contentInset.right - size.width),
        std::max(minimum.y, m_contentSize.height + m_contentInset.bottom - size.height) };
}

CGPoint UIScrollView::clampedOffset(CGPoint offset) const
{
    CGPoint minimum = minimumContentOffset();
    CGPoint maximum = maximumContentOffset();
    return { std::clamp(offset.x, minimum.x, maximum.x), std::clamp(offset.y, minimum.y, maximum.y) };
}

bool UIScrollView::canScrollHorizontally() const
{
    return m_alwaysBounceHorizontal || maximumContentOffset().x > minimumContentOffset().x;
}

bool UIScrollView::canScrollVertically() const
{
    return m_alwaysBounceVertical || maximumContentOffset().y > minimumContentOffset().y;
}

void UIScrollView::setScrollEnabled(bool enabled)
{
    m_isScrollEnabled = enabled;
    m_pan->setEnabled(enabled);
}

void UIScrollView::setDecelerationRate(double rate)
{
    if (!std::isfinite(rate)) {
        NSLog("UIScrollView: deceleration rate that is not finite ignored");
        return;
    }
    m_decelerationRate = std::clamp(rate, 0.5, 0.9999);
}

bool UIScrollView::delaysContentTouches() const { return m_pan->delaysTouchesBegan(); }
void UIScrollView::setDelaysContentTouches(bool delays) { m_pan->setDelaysTouchesBegan(delays); }

bool UIScrollView::touchesShouldCancelInContentView(UIView& view) { return !dynamic_cast<UIControl*>(&view); }

bool UIScrollView::panShouldBegin()
{
    if (!m_isScrollEnabled)
        return false;
    bool horizontal = canScrollHorizontally();
    bool vertical = canScrollVertically();
    if (!horizontal && !vertical)
        return false;
    // A scroll view that moves along one axis leaves drags along the other to whoever is around it (a pager and
    // the vertical lists on its pages).
    CGPoint moved = m_pan->translationInView(this);
    if (horizontal && !vertical && std::abs(moved.y) > std::abs(moved.x))
        return false;
    if (vertical && !horizontal && std::abs(moved.x) > std::abs(moved.y))
        return false;
    auto content = m_touchedContent.lock();
    if (content && content.get() != this && content->isDescendantOfView(this)) {
        if (!m_canCancelContentTouches || !touchesShouldCancelInContentView(*content))
            return false;
    }
    return true;
}

void UIScrollView::panDidChange()
{
    auto delegate = m_delegate.lock();
    switch (m_pan->state()) {
    case UIGestureRecognizerState::Began: {
        // A finger on the content stops it where it is; the motion it interrupts never reports its end.
        if (m_motion != Motion::None && m_motion != Motion::Zooming)
            finishMotion(false);
        m_isTracking = true;
        m_isDragging = true;
        m_dragStartOffset = contentOffset();
        m_pan->setTranslation(CGPointZero, this);
        if (delegate)
            delegate->scrollViewWillBeginDragging(*this);
        return;
    }
    case UIGestureRecognizerState::Changed: {
        if (m_isZooming)
            return;
        CGPoint moved = m_pan->translationInView(this);
        CGPoint wanted = m_dragStartOffset;
        if (canScrollHorizontally())
            wanted.x -= moved.x;
        if (canScrollVertically())
            wanted.y -= moved.y;
        CGPoint clamped = clampedOffset(wanted);
        if (m_bounces) {
            // Past an edge the content follows the finger at half speed.
            wanted.x = clamped.x + (wanted.x - clamped.x) / 2;
            wanted.y = clamped.y + (wanted.y - clamped.y) / 2;
        } else
            wanted = clamped;
        moveContent(wanted);
        return;
    }
    case UIGestureRecognizerState::Ended:
    case UIGestureRecognizerState::Cancelled: {
        CGPoint velocity
            = m_pan->state() == UIGestureRecognizerState::Ended ? m_pan->velocityInView(this) : CGPointZero;
        velocity = { canScrollHorizontally() ? -velocity.x : 0, canScrollVertically() ? -velocity.y : 0 };
        CGPoint target = targetOfRelease(velocity);
        if (delegate) {
            delegate->scrollViewWillEndDraggingWithVelocity(*this, { velocity.x / 1000, velocity.y / 1000 }, target);
            if (!std::isfinite(target.x) || !std::isfinite(target.y))
                target = contentOffset();
            target = clampedOffset(target);
        }
        m_isTracking = false;
        m_isDragging = false;
        bool decelerates = target != contentOffset();
        if (delegate)
            delegate->scrollViewDidEndDraggingWillDecelerate(*this, decelerates);
        if (!decelerates)
            return;
        if (auto again = m_delegate.lock())
            again->scrollViewWillBeginDecelerating(*this);
        double distance = std::hypot(target.x - contentOffset().x, target.y - contentOffset().y);
        double rate = m_isPagingEnabled ? decelerationRateFast : m_decelerationRate;
        // Time for an exponential slow-down at the rate to come within half a point of the target.
        NSTimeInterval duration = std::log(0.5 / std::max(distance, 1.0)) / std::log(rate) / 1000;
        startMotion(Motion::Decelerating, target, m_zoomScale, std::clamp(duration, 0.15, 3.0));
        return;
    }
    default:
        return;
    }
}

CGPoint UIScrollView::targetOfRelease(CGPoint velocity) const
{
    CGPoint offset = contentOffset();
    if (!m_isPagingEnabled) {
        // Where an exponential slow-down at the rate per millisecond ends.
        double glide = m_decelerationRate / (1 - m_decelerationRate) / 1000;
        return clampedOffset({ offset.x + velocity.x * glide, offset.y + velocity.y * glide });
    }
    auto page = [](double offset, double start, double pageSize, double speed, double origin, double last) {
        if (pageSize <= 0)
            return offset;
        double position = (offset - origin) / pageSize;
        double startPage = std::round((start - origin) / pageSize);
        double chosen = speed > pageFlickSpeed ? std::floor(position) + 1
            : speed < -pageFlickSpeed          ? std::ceil(position) - 1
                                               : std::round(position);
        chosen = std::clamp(chosen, startPage - 1, startPage + 1);
        return std::clamp(origin + chosen * pageSize, origin, std::max(origin, last));
    };
    CGSize size = bounds().size;
    CGPoint minimum = minimumContentOffset();
    CGPoint maximum = maximumContentOffset();
    // The last page may be shorter than a page; it ends at the maximum offset.
    auto lastPage = [](double minimum, double maximum, double pageSize) {
        return pageSize <= 0 ? minimum : minimum + std::ceil((maximum - minimum) / pageSize - 1e-9) * pageSize;
    };
    CGPoint target { page(offset.x, m_dragStartOffset.x, size.width, velocity.x, minimum.x,
                         lastPage(minimum.x, maximum.x, size.width)),
        page(offset.y, m_dragStartOffset.y, size.height, velocity.y, minimum.y,
            lastPage(minimum.y, maximum.y, size.height)) };
    return clampedOffset(target);
}

void UIScrollView::stopScrolling()
{
    if (m_motion == Motion::Decelerating || m_motion == Motion::Animating)
        finishMotion(false);
}

void UIScrollView::scrollRectToVisible(CGRect rect, bool animated)
{
    CGRect visible = bounds();
    CGPoint offset = visible.origin;
    if (rect.origin.x < visible.origin.x)
        offset.x = rect.origin.x;
    else if (rect.origin.x + rect.size.width > visible.origin.x + visible.size.width)
        offset.x = std::min(rect.origin.x, rect.origin.x + rect.size.width - visible.size.width);
    if (rect.origin.y < visible.origin.y)
        offset.y = rect.origin.y;
    else if (rect.origin.y + rect.size.height > visible.origin.y + visible.size.height)
        offset.y = std::min(rect.origin.y, rect.origin.y + rect.size.height - visible.size.height);
    setContentOffset(clampedOffset(offset), animated);
}

void UIScrollView::scrollToTop()
{
    auto delegate = m_delegate.lock();
    if (!m_scrollsToTop || (delegate && !delegate->scrollViewShouldScrollToTop(*this)))
        return;
    setContentOffset({ contentOffset().x, minimumContentOffset().y }, true);
    if (delegate)
        delegate->scrollViewDidScrollToTop(*this);
}

std::shared_ptr<UIView> UIScrollView::zoomingView()
{
    auto delegate = m_delegate.lock();
    return delegate ? delegate->viewForZoomingInScrollView(*this) : nullptr;
}

void UIScrollView::setMinimumZoomScale(double scale)
{
    if (!(scale > 0) || !std::isfinite(scale)) {
        NSLog("UIScrollView: minimum zoom scale %f ignored", scale);
        return;
    }
    m_minimumZoomScale = scale;
    if (m_minimumZoomScale < m_maximumZoomScale)
        ensurePinch();
}

void UIScrollView::setMaximumZoomScale(double scale)
{
    if (!(scale > 0) || !std::isfinite(scale)) {
        NSLog("UIScrollView: maximum zoom scale %f ignored", scale);
        return;
    }
    m_maximumZoomScale = scale;
    if (m_minimumZoomScale < m_maximumZoomScale)
        ensurePinch();
}

void UIScrollView::ensurePinch()
{
    if (m_pinch)
        return;
    std::weak_ptr<UIView> weakSelf = std::static_pointer_cast<UIView>(shared_from_this());
    m_pinch = UIPinchGestureRecognizer::make([weakSelf](UIGestureRecognizer&) {
        if (auto self = std::static_pointer_cast<UIScrollView>(weakSelf.lock()))
            self->pinchDidChange();
    });
    m_pinch->setDelegate(m_recognizerDelegate);
    addGestureRecognizer(m_pinch);
}

void UIScrollView::applyZoomScale(double scale, std::shared_ptr<UIView>& view)
{
    m_zoomScale = scale;
    if (!view)
        return;
    view->setTransform(CGAffineTransformMakeScale(scale, scale));
    CGRect frame = view->frame();
    frame.origin = CGPointZero;
    view->setFrame(frame);
    m_contentSize = frame.size;
}

void UIScrollView::setZoomScale(double scale) { setZoomScale(scale, false); }

void UIScrollView::setZoomScale(double scale, bool animated)
{
    if (!std::isfinite(scale))
        return;
    scale = std::clamp(scale, m_minimumZoomScale, std::max(m_minimumZoomScale, m_maximumZoomScale));
    auto view = zoomingView();
    if (!view) {
        m_zoomScale = scale;
        return;
    }
    // The point of the content at the centre of the bounds stays there.
    CGSize size = bounds().size;
    CGPoint center { (contentOffset().x + size.width / 2) / m_zoomScale,
        (contentOffset().y + size.height / 2) / m_zoomScale };
    CGPoint offset { center.x * scale - size.width / 2, center.y * scale - size.height / 2 };
    if (m_motion != Motion::None)
        finishMotion(false);
    if (animated) {
        double oldScale = m_zoomScale;
        applyZoomScale(scale, view);
        CGPoint target = clampedOffset(offset);
        applyZoomScale(oldScale, view);
        startMotion(Motion::Zooming, target, scale, animationDuration);
        return;
    }
    if (scale == m_zoomScale)
        return;
    applyZoomScale(scale, view);
    moveContent(clampedOffset(offset));
    if (auto delegate = m_delegate.lock())
        delegate->scrollViewDidZoom(*this);
}

void UIScrollView::zoomToRect(CGRect rect, bool animated)
{
    auto view = zoomingView();
    if (!view || rect.size.width <= 0 || rect.size.height <= 0)
        return;
    CGSize size = bounds().size;
    double scale = std::min(size.width / rect.size.width, size.height / rect.size.height);
    scale = std::clamp(scale, m_minimumZoomScale, std::max(m_minimumZoomScale, m_maximumZoomScale));
    CGPoint center { rect.origin.x + rect.size.width / 2, rect.origin.y + rect.size.height / 2 };
    double oldScale = m_zoomScale;
    if (m_motion != Motion::None)
        finishMotion(false);
    applyZoomScale(scale, view);
    CGPoint target = clampedOffset({ center.x * scale - size.width / 2, center.y * scale - size.height / 2 });
    if (animated) {
        applyZoomScale(oldScale, view);
        startMotion(Motion::Zooming, target, scale, animationDuration);
        return;
    }
    moveContent(target);
    if (auto delegate = m_delegate.lock())
        delegate->scrollViewDidZoom(*this);
}

void UIScrollView::pinchDidChange()
{
    auto view = zoomingView();
    auto delegate = m_delegate.lock();
    switch (m_pinch->state()) {
    case UIGestureRecognizerState::Began:
        if (m_motion != Motion::None)
            finishMotion(false);
        m_isZooming = true;
        m_pinchStartScale = m_zoomScale;
        if (view)
            m_pinchAnchor = m_pinch->locationInView(view.get());
        if (delegate)
            delegate->scrollViewWillBeginZoomingWithView(*this, view.get());
        [[fallthrough]];
    case UIGestureRecognizerState::Changed: {
        if (!view)
            return;
        double scale = std::clamp(
            m_pinchStartScale * m_pinch->scale(), m_minimumZoomScale, std::max(m_minimumZoomScale, m_maximumZoomScale));
        // The fingers' place in the visible area, kept over the same point of the content.
        CGPoint inBounds = m_pinch->locationInView(this);
        inBounds = { inBounds.x - contentOffset().x, inBounds.y - contentOffset().y };
        applyZoomScale(scale, view);
        moveContent(clampedOffset({ m_pinchAnchor.x * scale - inBounds.x, m_pinchAnchor.y * scale - inBounds.y }));
        if (auto again = m_delegate.lock())
            again->scrollViewDidZoom(*this);
        return;
    }
    case UIGestureRecognizerState::Ended:
    case UIGestureRecognizerState::Cancelled:
        m_isZooming = false;
        if (delegate)
            delegate->scrollViewDidEndZoomingWithViewAtScale(*this, view.get(), m_zoomScale);
        return;
    default:
        return;
    }
}

void UIScrollView::startMotion(Motion motion, CGPoint targetOffset, double targetScale, NSTimeInterval duration)
{
    m_motion = motion;
    m_isDecelerating = motion == Motion::Decelerating;
    m_motionFromOffset = contentOffset();
    m_motionToOffset = targetOffset;
    m_motionFromScale = m_zoomScale;
    m_motionToScale = targetScale;
    m_motionStart = now();
    m_motionDuration = duration;
    std::weak_ptr<UIView> weakSelf = std::static_pointer_cast<UIView>(shared_from_this());
    m_frameTimer = NSRunLoop::main().scheduleAfter(frameInterval, [weakSelf] {
        if (auto self = std::static_pointer_cast<UIScrollView>(weakSelf.lock()))
            self->motionFrame();
    });
}

void UIScrollView::motionFrame()
{
    m_frameTimer = {};
    if (m_motion == Motion::None)
        return;
    double progress = m_motionDuration > 0 ? std::min(1.0, (now() - m_motionStart) / m_motionDuration) : 1;
    if (progress >= 1) {
        finishMotion(true);
        return;
    }
    double eased;
    if (m_motion == Motion::Decelerating) {
        // An exponential slow-down, scaled to arrive at the end of the duration.
        double rate = m_isPagingEnabled ? decelerationRateFast : m_decelerationRate;
        double total = 1 - std::pow(rate, m_motionDuration * 1000);
        eased = total > 0 ? (1 - std::pow(rate, progress * m_motionDuration * 1000)) / total : progress;
    } else
        eased = easeInOut(progress);
    auto mix = [eased](double from, double to) { return from + (to - from) * eased; };
    if (m_motion == Motion::Zooming) {
        auto view = zoomingView();
        applyZoomScale(mix(m_motionFromScale, m_motionToScale), view);
    }
    Motion motion = m_motion;
    moveContent({ mix(m_motionFromOffset.x, m_motionToOffset.x), mix(m_motionFromOffset.y, m_motionToOffset.y) });
    if (motion == Motion::Zooming && m_motion == motion && !m_frameTimer) {
        if (auto delegate = m_delegate.lock())
            delegate->scrollViewDidZoom(*this);
    }
    // Whoever heard of the frame may have stopped the motion or started another, with its own frames.
    if (m_motion != motion || m_frameTimer)
        return;
    std::weak_ptr<UIView> weakSelf = std::static_pointer_cast<UIView>(shared_from_this());
    m_frameTimer = NSRunLoop::main().scheduleAfter(frameInterval, [weakSelf] {
        if (auto self = std::static_pointer_cast<UIScrollView>(weakSelf.lock()))
            self->motionFrame();
    });
}

// Lands on the target (when tellsDelegate; otherwise stops where it is) and tells how the motion ended.
void UIScrollView::finishMotion(bool tellsDelegate)
{
    Motion motion = m_motion;
    if (m_frameTimer)
        NSRunLoop::main().cancelTimer(m_frameTimer);
    m_frameTimer = {};
    m_motion = Motion::None;
    bool wasDecelerating = m_isDecelerating;
    m_isDecelerating = false;
    if (!tellsDelegate)
        return;
    if (motion == Motion::Zooming) {
        auto view = zoomingView();
        applyZoomScale(m_motionToScale, view);
    }
    moveContent(m_motionToOffset);
    auto delegate = m_delegate.lock();
    if (!delegate)
        return;
    if (motion == Motion::Zooming) {
        delegate->scrollViewDidZoom(*this);
        delegate->scrollViewDidEndZoomingWithViewAtScale(*this, zoomingView().get(), m_zoomScale);
    } else if (wasDecelerating)
        delegate->scrollViewDidEndDecelerating(*this);
    else
        delegate->scrollViewDidEndScrollingAnimation(*this);
}
