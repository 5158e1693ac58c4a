#include "platform/ui/UIEvent.h"

#include "platform/ui/UITouch.h"
#include "platform/ui/UIView.h"
#include "platform/ui/UIWindow.h"

#include <algorithm>

std::shared_ptr<UIEvent> UIEvent::make(UIEventType type, UIEventSubtype subtype, NSTimeInterval timestamp)
{
    std::shared_ptr<UIEvent> event(new UIEvent);
    event->m_type = type;
    event->m_subtype = subtype;
    event->m_timestamp = timestamp;
    return event;
}

UITouchSet UIEvent::touchesForView(const UIView* view) const
{
    UITouchSet result;
    for (auto& touch : m_touches) {
        if (touch->view().get() == view)
            result.push_back(touch);
    }
    return result;
}

UITouchSet UIEvent::touchesForWindow(const UIWindow* window) const
{
    UITouchSet result;
    for (auto& touch : m_touches) {
        if (touch->window().get() == window)
            result.push_back(touch);
    }
    return result;
}

UITouchSet UIEvent::touchesForGestureRecognizer(const UIGestureRecognizer* recognizer) const
{
    UITouchSet result;
    for (auto& touch : m_touches) {
        auto& recognizers = touch->gestureRecognizers();
        if (std::any_of(recognizers.begin(), recognizers.end(), [&](auto& r) { return r.get() == recognizer; }))
            result.push_back(touch);
    }
    return result;
}
