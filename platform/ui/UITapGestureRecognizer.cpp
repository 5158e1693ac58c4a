#include "platform/ui/UITapGestureRecognizer.h"

#include <cmath>

namespace {

// The taps of a double tap land within this distance of the first (in points), wherever each finger then moves.
constexpr double tapSeriesDistance = 45;

double distance(CGPoint a, CGPoint b) { return std::hypot(a.x - b.x, a.y - b.y); }

}

std::shared_ptr<UITapGestureRecognizer> UITapGestureRecognizer::make(Action action)
{
    return std::shared_ptr<UITapGestureRecognizer>(new UITapGestureRecognizer(std::move(action)));
}

UITapGestureRecognizer::UITapGestureRecognizer(Action action)
    : UIGestureRecognizer(std::move(action))
{
}

void UITapGestureRecognizer::touchesBegan(const UITouchSet& touches, UIEvent*)
{
    stopTimer();
    for (auto& touch : touches) {
        auto location = touch->locationInWindow();
        if (m_tapsDone > 0 && distance(location, m_firstTapLocation) > tapSeriesDistance) {
            setState(UIGestureRecognizerState::Failed);
            return;
        }
        m_touchDownLocations[touch.get()] = location;
    }
    m_fingersDown += touches.size();
    m_mostFingersDown = std::max(m_mostFingersDown, m_fingersDown);
    if (m_mostFingersDown > size_t(m_numberOfTouchesRequired))
        setState(UIGestureRecognizerState::Failed);
}

void UITapGestureRecognizer::touchesMoved(const UITouchSet& touches, UIEvent*)
{
    for (auto& touch : touches) {
        auto start = m_touchDownLocations.find(touch.get());
        if (start != m_touchDownLocations.end()
            && distance(touch->locationInWindow(), start->second) > m_allowableMovement) {
            setState(UIGestureRecognizerState::Failed);
            return;
        }
    }
}

void UITapGestureRecognizer::touchesEnded(const UITouchSet& touches, UIEvent* event)
{
    touchesMoved(touches, event);
    if (state() != UIGestureRecognizerState::Possible)
        return;
    m_fingersDown -= std::min(m_fingersDown, touches.size());
    if (m_fingersDown)
        return;
    if (m_mostFingersDown != size_t(m_numberOfTouchesRequired)) {
        setState(UIGestureRecognizerState::Failed);
        return;
    }
    if (!m_tapsDone)
        m_firstTapLocation = locationInView(nullptr);
    ++m_tapsDone;
    m_touchDownLocations.clear();
    m_mostFingersDown = 0;
    if (m_tapsDone >= m_numberOfTapsRequired) {
        setState(UIGestureRecognizerState::Recognized);
        return;
    }
    startTimer(m_maximumIntervalBetweenTaps, [this] { setState(UIGestureRecognizerState::Failed); });
}

void UITapGestureRecognizer::touchesCancelled(const UITouchSet&, UIEvent*)
{
    setState(UIGestureRecognizerState::Failed);
}

void UITapGestureRecognizer::reset()
{
    m_tapsDone = 0;
    m_touchDownLocations.clear();
    m_fingersDown = 0;
    m_mostFingersDown = 0;
}
