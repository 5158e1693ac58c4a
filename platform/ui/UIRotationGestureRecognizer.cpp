#include "platform/ui/UIRotationGestureRecognizer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double rotationHysteresis = 0.1;

NSTimeInterval now() { return timeIntervalFromNanoseconds(NSRunLoop::main().now()); }

UITouchSet withoutTouches(UITouchSet touches, const UITouchSet& lifted)
{
    std::erase_if(touches, [&](auto& t) { return std::find(lifted.begin(), lifted.end(), t) != lifted.end(); });
    return touches;
}

// Into (-pi, pi], so that crossing the negative x axis is a small turn, not a full one.
double normalizedAngle(double angle)
{
    while (angle > std::numbers::pi)
        angle -= 2 * std::numbers::pi;
    while (angle <= -std::numbers::pi)
        angle += 2 * std::numbers::pi;
    return angle;
}

}

std::shared_ptr<UIRotationGestureRecognizer> UIRotationGestureRecognizer::make(Action action)
{
    return std::shared_ptr<UIRotationGestureRecognizer>(new UIRotationGestureRecognizer(std::move(action)));
}

UIRotationGestureRecognizer::UIRotationGestureRecognizer(Action action)
    : UIGestureRecognizer(std::move(action))
{
}

bool UIRotationGestureRecognizer::isRunning() const
{
    return state() == UIGestureRecognizerState::Began || state() == UIGestureRecognizerState::Changed;
}

std::optional<double> UIRotationGestureRecognizer::angleOf(const UITouchSet& touches)
{
    if (touches.size() < 2)
        return std::nullopt;
    auto a = touches[0]->locationInWindow();
    auto b = touches[1]->locationInWindow();
    if (a == b)
        return std::nullopt;
    return std::atan2(b.y - a.y, b.x - a.x);
}

void UIRotationGestureRecognizer::setRotation(double rotation)
{
    if (!std::isfinite(rotation))
        return;
    m_velocity.offset({ rotation - m_rotation, 0 });
    m_rotation = rotation;
}

void UIRotationGestureRecognizer::touchesBegan(const UITouchSet&, UIEvent*)
{
    m_lastAngle = angleOf(activeTouches());
    m_velocity.add(now(), { m_rotation, 0 });
}

void UIRotationGestureRecognizer::touchesMoved(const UITouchSet&, UIEvent*)
{
    auto angle = angleOf(activeTouches());
    if (!angle || !m_lastAngle) {
        m_lastAngle = angle;
        return;
    }
    auto turn = normalizedAngle(*angle - *m_lastAngle);
    m_lastAngle = angle;
    m_rotation += turn;
    m_turned += turn;
    m_velocity.add(now(), { m_rotation, 0 });
    if (isRunning())
        setState(UIGestureRecognizerState::Changed);
    else if (std::abs(m_turned) >= rotationHysteresis)
        setState(UIGestureRecognizerState::Began);
}

void UIRotationGestureRecognizer::touchesEnded(const UITouchSet& touches, UIEvent*)
{
    auto remaining = withoutTouches(activeTouches(), touches);
    m_velocity.add(now(), { m_rotation, 0 });
    if (isRunning() && remaining.size() < 2)
        setState(UIGestureRecognizerState::Ended);
    else if (!isRunning() && remaining.empty())
        setState(UIGestureRecognizerState::Failed);
    else
        m_lastAngle = angleOf(remaining);
}

void UIRotationGestureRecognizer::touchesCancelled(const UITouchSet&, UIEvent*)
{
    setState(isRunning() ? UIGestureRecognizerState::Cancelled : UIGestureRecognizerState::Failed);
}

void UIRotationGestureRecognizer::reset()
{
    m_rotation = 0;
    m_lastAngle.reset();
    m_turned = 0;
    m_velocity.clear();
}
