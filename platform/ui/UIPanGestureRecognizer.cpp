#include "platform/ui/UIPanGestureRecognizer.h"

#include "platform/ui/UIView.h"
#include "platform/ui/UIWindow.h"

#include <cmath>

namespace {

// Fingers that move less than this are still taken for a tap or a press.
constexpr double panHysteresis = 10;

NSTimeInterval now() { return timeIntervalFromNanoseconds(NSRunLoop::main().now()); }

}

std::shared_ptr<UIPanGestureRecognizer> UIPanGestureRecognizer::make(Action action)
{
    return std::shared_ptr<UIPanGestureRecognizer>(new UIPanGestureRecognizer(std::move(action)));
}

UIPanGestureRecognizer::UIPanGestureRecognizer(Action action)
    : UIGestureRecognizer(std::move(action))
{
}

bool UIPanGestureRecognizer::isRunning() const
{
    return state() == UIGestureRecognizerState::Began || state() == UIGestureRecognizerState::Changed;
}

// Vectors go through the linear part of the conversion only: the difference of two converted points.
CGPoint UIPanGestureRecognizer::vectorFromWindow(CGPoint vector, const UIView* view) const
{
    auto window = m_window.lock();
    if (!view || view == window.get())
        return vector;
    auto origin = view->convertPointFromView(CGPointZero, window.get());
    auto end = view->convertPointFromView(vector, window.get());
    return { end.x - origin.x, end.y - origin.y };
}

CGPoint UIPanGestureRecognizer::vectorToWindow(CGPoint vector, const UIView* view) const
{
    auto window = m_window.lock();
    if (!view || view == window.get())
        return vector;
    auto origin = view->convertPointToView(CGPointZero, window.get());
    auto end = view->convertPointToView(vector, window.get());
    return { end.x - origin.x, end.y - origin.y };
}

CGPoint UIPanGestureRecognizer::translationInView(const UIView* view) const
{
    return vectorFromWindow(m_translation, view);
}

void UIPanGestureRecognizer::setTranslation(CGPoint translation, const UIView* view)
{
    auto newTranslation = vectorToWindow(translation, view);
    m_velocity.offset({ newTranslation.x - m_translation.x, newTranslation.y - m_translation.y });
    m_translation = newTranslation;
}

CGPoint UIPanGestureRecognizer::velocityInView(const UIView* view) const
{
    return vectorFromWindow(m_velocity.velocity(), view);
}

void UIPanGestureRecognizer::touchesBegan(const UITouchSet& touches, UIEvent*)
{
    if (!touches.empty())
        m_window = touches.front()->window();
    m_velocity.add(now(), m_translation);
    if (state() == UIGestureRecognizerState::Possible && activeTouches().size() > size_t(m_maximumNumberOfTouches))
        setState(UIGestureRecognizerState::Failed);
}

void UIPanGestureRecognizer::touchesMoved(const UITouchSet& touches, UIEvent*)
{
    auto fingers = activeTouches().size();
    if (!fingers)
        return;
    // The centroid's move while the other fingers stand still.
    CGPoint delta;
    for (auto& touch : touches) {
        delta.x += touch->locationInWindow().x - touch->previousLocationInWindow().x;
        delta.y += touch->locationInWindow().y - touch->previousLocationInWindow().y;
    }
    m_translation.x += delta.x / double(fingers);
    m_translation.y += delta.y / double(fingers);
    m_velocity.add(now(), m_translation);
    if (isRunning()) {
        setState(UIGestureRecognizerState::Changed);
        return;
    }
    bool hasFingers = fingers >= size_t(m_minimumNumberOfTouches) && fingers <= size_t(m_maximumNumberOfTouches);
    if (hasFingers && std::hypot(m_translation.x, m_translation.y) >= panHysteresis)
        setState(UIGestureRecognizerState::Began);
}

void UIPanGestureRecognizer::touchesEnded(const UITouchSet& touches, UIEvent*)
{
    m_velocity.add(now(), m_translation);
    auto remaining = activeTouches().size() - std::min(activeTouches().size(), touches.size());
    if (isRunning()) {
        if (remaining < size_t(m_minimumNumberOfTouches))
            setState(UIGestureRecognizerState::Ended);
    } else if (!remaining) {
        setState(UIGestureRecognizerState::Failed);
    }
}

void UIPanGestureRecognizer::touchesCancelled(const UITouchSet&, UIEvent*)
{
    setState(isRunning() ? UIGestureRecognizerState::Cancelled : UIGestureRecognizerState::Failed);
}

void UIPanGestureRecognizer::reset()
{
    m_translation = CGPointZero;
    m_velocity.clear();
}
