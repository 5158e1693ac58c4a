#include "platform/ui/UISwipeGestureRecognizer.h"

#include "platform/ui/UIView.h"

#include <array>
#include <cmath>

std::shared_ptr<UISwipeGestureRecognizer> UISwipeGestureRecognizer::make(Action action)
{
    return std::shared_ptr<UISwipeGestureRecognizer>(new UISwipeGestureRecognizer(std::move(action)));
}

UISwipeGestureRecognizer::UISwipeGestureRecognizer(Action action)
    : UIGestureRecognizer(std::move(action))
{
}

void UISwipeGestureRecognizer::touchesBegan(const UITouchSet&, UIEvent*)
{
    if (!m_isTiming) {
        m_isTiming = true;
        startTimer(maximumDuration, [this] { setState(UIGestureRecognizerState::Failed); });
    }
    auto fingers = activeTouches().size();
    if (fingers > size_t(m_numberOfTouchesRequired))
        setState(UIGestureRecognizerState::Failed);
    else if (fingers == size_t(m_numberOfTouchesRequired))
        m_start = locationInView(view().get());
}

void UISwipeGestureRecognizer::touchesMoved(const UITouchSet&, UIEvent*)
{
    if (!m_start || activeTouches().size() != size_t(m_numberOfTouchesRequired))
        return;
    auto location = locationInView(view().get());
    double dx = location.x - m_start->x;
    double dy = location.y - m_start->y;
    struct Stroke {
        UISwipeGestureRecognizerDirection direction;
        double along;
        double across;
    };
    const std::array strokes {
        Stroke { UISwipeGestureRecognizerDirectionRight, dx, std::abs(dy) },
        Stroke { UISwipeGestureRecognizerDirectionLeft, -dx, std::abs(dy) },
        Stroke { UISwipeGestureRecognizerDirectionUp, -dy, std::abs(dx) },
        Stroke { UISwipeGestureRecognizerDirectionDown, dy, std::abs(dx) },
    };
    for (auto& stroke : strokes) {
        if ((m_direction & stroke.direction) && stroke.along >= minimumDistance && stroke.across <= stroke.along / 2) {
            setState(UIGestureRecognizerState::Recognized);
            return;
        }
    }
    if (std::max(std::abs(dx), std::abs(dy)) >= minimumDistance)
        setState(UIGestureRecognizerState::Failed);
}

void UISwipeGestureRecognizer::touchesEnded(const UITouchSet&, UIEvent*) { setState(UIGestureRecognizerState::Failed); }

void UISwipeGestureRecognizer::touchesCancelled(const UITouchSet&, UIEvent*)
{
    setState(UIGestureRecognizerState::Failed);
}

void UISwipeGestureRecognizer::reset()
{
    m_isTiming = false;
    m_start.reset();
}
