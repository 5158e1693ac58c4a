#include "platform/ui/UIPinchGestureRecognizer.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double pinchHysteresis = 10;

NSTimeInterval now() { return timeIntervalFromNanoseconds(NSRunLoop::main().now()); }

UITouchSet withoutTouches(UITouchSet touches, const UITouchSet& lifted)
{
    std::erase_if(touches, [&](auto& t) { return std::find(lifted.begin(), lifted.end(), t) != lifted.end(); });
    return touches;
}

}

std::shared_ptr<UIPinchGestureRecognizer> UIPinchGestureRecognizer::make(Action action)
{
    return std::shared_ptr<UIPinchGestureRecognizer>(new UIPinchGestureRecognizer(std::move(action)));
}

UIPinchGestureRecognizer::UIPinchGestureRecognizer(Action action)
    : UIGestureRecognizer(std::move(action))
{
}

bool UIPinchGestureRecognizer::isRunning() const
{
    return state() == UIGestureRecognizerState::Began || state() == UIGestureRecognizerState::Changed;
}

double UIPinchGestureRecognizer::spanOf(const UITouchSet& touches)
{
    if (touches.size() < 2)
        return 0;
    auto a = touches[0]->locationInWindow();
    auto b = touches[1]->locationInWindow();
    return std::hypot(b.x - a.x, b.y - a.y);
}

void UIPinchGestureRecognizer::setScale(double scale)
{
    if (!std::isfinite(scale))
        return;
    m_velocity.offset({ scale - m_scale, 0 });
    m_scale = scale;
}

// When the pair of fingers changes, the scale carries on from the new pair's distance.
void UIPinchGestureRecognizer::followPair(const UITouchSet& fingersDown) { m_lastSpan = spanOf(fingersDown); }

void UIPinchGestureRecognizer::touchesBegan(const UITouchSet&, UIEvent*)
{
    followPair(activeTouches());
    m_velocity.add(now(), { m_scale, 0 });
}

void UIPinchGestureRecognizer::touchesMoved(const UITouchSet&, UIEvent*)
{
    auto span = spanOf(activeTouches());
    if (span <= 0 || m_lastSpan <= 0) {
        m_lastSpan = span;
        return;
    }
    m_scale *= span / m_lastSpan;
    m_spanChange += span - m_lastSpan;
    m_lastSpan = span;
    m_velocity.add(now(), { m_scale, 0 });
    if (isRunning())
        setState(UIGestureRecognizerState::Changed);
    else if (std::abs(m_spanChange) >= pinchHysteresis)
        setState(UIGestureRecognizerState::Began);
}

void UIPinchGestureRecognizer::touchesEnded(const UITouchSet& touches, UIEvent*)
{
    auto remaining = withoutTouches(activeTouches(), touches);
    m_velocity.add(now(), { m_scale, 0 });
    if (isRunning() && remaining.size() < 2)
        setState(UIGestureRecognizerState::Ended);
    else if (!isRunning() && remaining.empty())
        setState(UIGestureRecognizerState::Failed);
    else
        followPair(remaining);
}

void UIPinchGestureRecognizer::touchesCancelled(const UITouchSet&, UIEvent*)
{
    setState(isRunning() ? UIGestureRecognizerState::Cancelled : UIGestureRecognizerState::Failed);
}

void UIPinchGestureRecognizer::reset()
{
    m_scale = 1;
    m_lastSpan = 0;
    m_spanChange = 0;
    m_velocity.clear();
}
