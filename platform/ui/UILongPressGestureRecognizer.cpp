#include "platform/ui/UILongPressGestureRecognizer.h"

#include <cmath>

std::shared_ptr<UILongPressGestureRecognizer> UILongPressGestureRecognizer::make(Action action)
{
    return std::shared_ptr<UILongPressGestureRecognizer>(new UILongPressGestureRecognizer(std::move(action)));
}

UILongPressGestureRecognizer::UILongPressGestureRecognizer(Action action)
    : UIGestureRecognizer(std::move(action))
{
}

void UILongPressGestureRecognizer::touchesBegan(const UITouchSet& touches, UIEvent*)
{
    if (state() != UIGestureRecognizerState::Possible)
        return;
    for (auto& touch : touches)
        m_touchDownLocations[touch.get()] = touch->locationInWindow();
    if (m_touchDownLocations.size() > size_t(m_numberOfTouchesRequired)) {
        setState(UIGestureRecognizerState::Failed);
        return;
    }
    // The clock runs from the moment all the required fingers are down.
    if (m_touchDownLocations.size() == size_t(m_numberOfTouchesRequired))
        startTimer(m_minimumPressDuration, [this] { setState(UIGestureRecognizerState::Began); });
}

void UILongPressGestureRecognizer::touchesMoved(const UITouchSet& touches, UIEvent*)
{
    if (state() != UIGestureRecognizerState::Possible) {
        setState(UIGestureRecognizerState::Changed);
        return;
    }
    for (auto& touch : touches) {
        auto start = m_touchDownLocations.find(touch.get());
        if (start == m_touchDownLocations.end())
            continue;
        auto moved
            = std::hypot(touch->locationInWindow().x - start->second.x, touch->locationInWindow().y - start->second.y);
        if (moved > m_allowableMovement) {
            setState(UIGestureRecognizerState::Failed);
            return;
        }
    }
}

void UILongPressGestureRecognizer::touchesEnded(const UITouchSet&, UIEvent*)
{
    setState(state() == UIGestureRecognizerState::Possible ? UIGestureRecognizerState::Failed
                                                           : UIGestureRecognizerState::Ended);
}

void UILongPressGestureRecognizer::touchesCancelled(const UITouchSet&, UIEvent*)
{
    setState(state() == UIGestureRecognizerState::Possible ? UIGestureRecognizerState::Failed
                                                           : UIGestureRecognizerState::Cancelled);
}

void UILongPressGestureRecognizer::reset() { m_touchDownLocations.clear(); }
