#pragma once

#include "platform/foundation/Clock.h"
#include "platform/ui/Forward.h"
#include "platform/ui/UIResponder.h"

#include <memory>

enum class UIEventType {
    Touches,
    Motion,
};

// What happened at one moment: for touches, every finger on the window with its phase now (those that did not
// change are Stationary); for motion, the kind of motion. Main thread only.
class UIEvent {
public:
    static std::shared_ptr<UIEvent> make(
        UIEventType, UIEventSubtype = UIEventSubtype::None, NSTimeInterval timestamp = 0);

    UIEventType type() const { return m_type; }
    UIEventSubtype subtype() const { return m_subtype; }
    NSTimeInterval timestamp() const { return m_timestamp; }

    const UITouchSet& allTouches() const { return m_touches; }
    // The touches whose view is this one.
    UITouchSet touchesForView(const UIView*) const;
    UITouchSet touchesForWindow(const UIWindow*) const;
    // The touches that this recognizer sees.
    UITouchSet touchesForGestureRecognizer(const UIGestureRecognizer*) const;

    // For the window and for tests.
    void setTouches(UITouchSet touches) { m_touches = std::move(touches); }
    void setTimestamp(NSTimeInterval timestamp) { m_timestamp = timestamp; }

private:
    UIEvent() = default;

    UIEventType m_type { UIEventType::Touches };
    UIEventSubtype m_subtype { UIEventSubtype::None };
    NSTimeInterval m_timestamp { 0 };
    UITouchSet m_touches;
};
