#include "platform/ui/UIGestureRecognizer.h"

#include "platform/ui/GestureArbiter.h"
#include "platform/ui/UITouch.h"
#include "platform/ui/UIView.h"
#include "platform/ui/UIWindow.h"

#include <algorithm>

UIGestureRecognizer::UIGestureRecognizer(Action action)
{
    ASSERT_MAIN_THREAD();
    GestureArbiter::installIfNeeded();
    if (action)
        m_actions.push_back(std::move(action));
}

UIGestureRecognizer::~UIGestureRecognizer()
{
    if (m_timer)
        NSRunLoop::main().cancelTimer(m_timer);
}

void UIGestureRecognizer::addTarget(Action action)
{
    if (action)
        m_actions.push_back(std::move(action));
}

void UIGestureRecognizer::setEnabled(bool enabled)
{
    if (m_isEnabled == enabled)
        return;
    m_isEnabled = enabled;
    if (!enabled)
        GestureArbiter::shared().recognizerWasDisabled(*this);
}

void UIGestureRecognizer::requireGestureRecognizerToFail(const std::shared_ptr<UIGestureRecognizer>& other)
{
    if (!other || other.get() == this)
        return;
    m_requiredToFail.push_back(other);
    GestureArbiter::shared().requirementWasAdded(*this);
}

void UIGestureRecognizer::setState(UIGestureRecognizerState state)
{
    GestureArbiter::shared().recognizerRequestsState(*this, state);
}

static CGPoint windowPointInView(CGPoint point, const UIWindow* window, const UIView* view)
{
    if (!view || view == window)
        return point;
    return view->convertPointFromView(point, window);
}

CGPoint UIGestureRecognizer::locationInView(const UIView* view) const
{
    auto count = numberOfTouches();
    if (!count)
        return CGPointZero;
    CGPoint sum;
    for (size_t i = 0; i < count; ++i) {
        auto point = locationOfTouch(i, view);
        sum.x += point.x;
        sum.y += point.y;
    }
    return { sum.x / double(count), sum.y / double(count) };
}

size_t UIGestureRecognizer::numberOfTouches() const
{
    auto active = activeTouches();
    return active.empty() ? m_lastLocations.size() : active.size();
}

CGPoint UIGestureRecognizer::locationOfTouch(size_t index, const UIView* view) const
{
    auto active = activeTouches();
    if (!active.empty())
        return index < active.size() ? active[index]->locationInView(view) : CGPointZero;
    if (index >= m_lastLocations.size())
        return CGPointZero;
    return windowPointInView(m_lastLocations[index], m_lastWindow.lock().get(), view);
}

UITouchSet UIGestureRecognizer::activeTouches() const
{
    UITouchSet touches;
    for (auto& weakTouch : m_activeTouches) {
        if (auto touch = weakTouch.lock())
            touches.push_back(std::move(touch));
    }
    return touches;
}

void UIGestureRecognizer::startTimer(NSTimeInterval delay, std::function<void()> fired)
{
    stopTimer();
    auto generation = m_timerGeneration;
    std::weak_ptr<UIGestureRecognizer> weakThis = weak_from_this();
    m_timer = NSRunLoop::main().scheduleAfter(delay, [weakThis, generation, fired = std::move(fired)] {
        auto recognizer = weakThis.lock();
        if (!recognizer || recognizer->m_timerGeneration != generation)
            return;
        recognizer->m_timer = {};
        GestureArbiter::shared().runTimer(*recognizer, fired);
    });
}

void UIGestureRecognizer::stopTimer()
{
    ++m_timerGeneration;
    if (m_timer)
        NSRunLoop::main().cancelTimer(m_timer);
    m_timer = {};
}

bool UIGestureRecognizer::isAttached() const
{
    auto view = m_view.lock();
    if (!view)
        return false;
    auto& recognizers = view->gestureRecognizers();
    return std::any_of(recognizers.begin(), recognizers.end(), [&](auto& r) { return r.get() == this; });
}

bool UIGestureRecognizer::isFinished() const
{
    return m_state == UIGestureRecognizerState::Ended || m_state == UIGestureRecognizerState::Cancelled
        || m_state == UIGestureRecognizerState::Failed;
}

static bool containsTouch(const std::vector<std::weak_ptr<UITouch>>& touches, const UITouch* touch)
{
    return std::any_of(touches.begin(), touches.end(), [&](auto& t) { return t.lock().get() == touch; });
}

bool UIGestureRecognizer::follows(const UITouch* touch) const { return containsTouch(m_followedTouches, touch); }

void UIGestureRecognizer::snapshotLocations(const std::vector<std::weak_ptr<UITouch>>& touches)
{
    m_lastLocations.clear();
    for (auto& weakTouch : touches) {
        if (auto touch = weakTouch.lock()) {
            m_lastLocations.push_back(touch->locationInWindow());
            m_lastWindow = touch->window();
        }
    }
}

// The arbiter hands over only touches that this recognizer follows (or that begin with it in their list); hooks run
// only while the gesture is still open, but the bookkeeping runs always, so that a finished recognizer knows when
// its last touch has lifted.
void UIGestureRecognizer::receive(UITouchPhase phase, const UITouchSet& touches, UIEvent* event)
{
    auto keepAlive = shared_from_this();
    if (phase == UITouchPhase::Began) {
        for (auto& touch : touches) {
            m_activeTouches.push_back(touch);
            m_followedTouches.push_back(touch);
        }
    }
    snapshotLocations(m_activeTouches);
    bool isOpen = m_isEnabled && !isFinished();
    if (isOpen) {
        switch (phase) {
        case UITouchPhase::Began:
            touchesBegan(touches, event);
            break;
        case UITouchPhase::Moved:
        case UITouchPhase::Stationary:
            touchesMoved(touches, event);
            break;
        case UITouchPhase::Ended:
            touchesEnded(touches, event);
            break;
        case UITouchPhase::Cancelled:
            touchesCancelled(touches, event);
            break;
        }
    }
    if (phase == UITouchPhase::Ended || phase == UITouchPhase::Cancelled) {
        std::erase_if(m_activeTouches, [&](auto& weakTouch) {
            auto touch = weakTouch.lock();
            return !touch || std::find(touches.begin(), touches.end(), touch) != touches.end();
        });
        if (!m_activeTouches.empty())
            snapshotLocations(m_activeTouches);
    }
}

void UIGestureRecognizer::resetToPossible()
{
    auto keepAlive = shared_from_this();
    reset();
    stopTimer();
    m_state = UIGestureRecognizerState::Possible;
    m_heldState.reset();
    m_activeTouches.clear();
    m_followedTouches.clear();
    m_lastLocations.clear();
}
