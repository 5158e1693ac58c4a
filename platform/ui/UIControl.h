#pragma once

#include "platform/ui/UIView.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// What a control reports to its actions. The touch events follow one finger from touch-down to lift-off.
enum UIControlEvents : uint32_t {
    UIControlEventTouchDown = 1 << 0,
    // A touch-down that is the second or later tap of a quick series (sent after TouchDown).
    UIControlEventTouchDownRepeat = 1 << 1,
    UIControlEventTouchDragInside = 1 << 2,
    UIControlEventTouchDragOutside = 1 << 3,
    UIControlEventTouchDragEnter = 1 << 4,
    UIControlEventTouchDragExit = 1 << 5,
    UIControlEventTouchUpInside = 1 << 6,
    UIControlEventTouchUpOutside = 1 << 7,
    UIControlEventTouchCancel = 1 << 8,
    UIControlEventValueChanged = 1 << 12,
    UIControlEventAllTouchEvents = 0x0FFF,
    UIControlEventAllEvents = 0xFFFFFFFF,
};

inline constexpr UIControlEvents operator|(UIControlEvents a, UIControlEvents b)
{
    return UIControlEvents(uint32_t(a) | uint32_t(b));
}

// A control's state as a set of flags; Normal is the empty set. Per-state appearance (UIButton) is looked up by it.
enum UIControlState : uint32_t {
    UIControlStateNormal = 0,
    UIControlStateHighlighted = 1 << 0,
    UIControlStateDisabled = 1 << 1,
    UIControlStateSelected = 1 << 2,
};

inline constexpr UIControlState operator|(UIControlState a, UIControlState b)
{
    return UIControlState(uint32_t(a) | uint32_t(b));
}

enum class UIControlContentHorizontalAlignment {
    Center,
    Left,
    Right,
    Fill,
};

enum class UIControlContentVerticalAlignment {
    Center,
    Top,
    Bottom,
    Fill,
};

// A view that turns touches into events and carries the enabled, selected and highlighted states. Actions are
// functions registered for a set of events; they run in registration order, on the main thread, with the control
// and the event that caused them (null for events sent by code). Main thread only.
//
// Tracking follows the first finger that begins on the control. The finger counts as inside while it is within
// the bounds widened by UIControlTrackingMargin on every side, so a finger that wanders a little off a small
// button still ends inside it. While tracking, the control is highlighted exactly while the finger is inside.
class UIControl : public UIView {
public:
    using Action = std::function<void(UIControl& sender, UIEvent* event)>;
    // Told of every change request of "enabled", "selected" or "highlighted" with the value before and after, also
    // when they are equal, as key-value observers are; observers that care compare them.
    using StateObserver = std::function<void(const std::string& key, bool oldValue, bool newValue)>;

    // Names a registered action or observer, so that it can be removed. The empty token names none.
    struct Token {
        uint64_t id { 0 };
        explicit operator bool() const { return id != 0; }
    };

    static std::shared_ptr<UIControl> make(CGRect frame = CGRectZero);

    bool isEnabled() const { return m_isEnabled; }
    virtual void setEnabled(bool);
    bool isSelected() const { return m_isSelected; }
    virtual void setSelected(bool);
    bool isHighlighted() const { return m_isHighlighted; }
    virtual void setHighlighted(bool);
    UIControlState state() const;

    UIControlContentHorizontalAlignment contentHorizontalAlignment() const { return m_contentHorizontalAlignment; }
    void setContentHorizontalAlignment(UIControlContentHorizontalAlignment);
    UIControlContentVerticalAlignment contentVerticalAlignment() const { return m_contentVerticalAlignment; }
    void setContentVerticalAlignment(UIControlContentVerticalAlignment);

    bool isTracking() const { return m_trackedTouch != nullptr; }
    // Whether the tracked finger is inside now (see the class comment); NO when not tracking.
    bool isTouchInside() const { return m_isTouchInside; }

    // Events with no action registered are dropped.
    Token addTarget(Action, UIControlEvents);
    void removeTarget(Token);
    // The union of the events that have actions.
    UIControlEvents allControlEvents() const;
    // Runs the actions of every event in `events` now, with no UIEvent. Actions added or removed meanwhile take
    // effect from the next event on.
    void sendActionsForControlEvents(UIControlEvents);

    Token addStateObserver(StateObserver);
    void removeStateObserver(Token);

    // A disabled control takes no touches: they go to the views behind it.
    std::shared_ptr<UIView> hitTest(CGPoint, UIEvent*) override;

    void touchesBegan(const UITouchSet&, UIEvent*) override;
    void touchesMoved(const UITouchSet&, UIEvent*) override;
    void touchesEnded(const UITouchSet&, UIEvent*) override;
    void touchesCancelled(const UITouchSet&, UIEvent*) override;

protected:
    explicit UIControl(CGRect frame);

    // Hooks of a subclass that follows the finger itself (a switch). beginTracking answers whether to track at
    // all; continueTracking whether to go on. `touch` is in the control's window.
    virtual bool beginTrackingWithTouch(UITouch&, UIEvent*) { return true; }
    virtual bool continueTrackingWithTouch(UITouch&, UIEvent*) { return true; }
    virtual void endTrackingWithTouch(UITouch*, UIEvent*) { }
    virtual void cancelTrackingWithEvent(UIEvent*) { }

    void sendActions(UIControlEvents, UIEvent*);
    // Within the bounds widened by UIControlTrackingMargin; in this control's coordinates.
    bool isInsideTrackingArea(CGPoint) const;
    void notifyStateObservers(const std::string& key, bool oldValue, bool newValue);
    // Called after any of the three states changed value, for appearance that follows them.
    virtual void stateDidChange() { }

private:
    struct RegisteredAction {
        uint64_t id;
        UIControlEvents events;
        std::shared_ptr<const Action> action;
    };
    struct RegisteredObserver {
        uint64_t id;
        std::shared_ptr<const StateObserver> observer;
    };

    UITouch* trackedTouchIn(const UITouchSet&) const;
    void stopTracking();

    bool m_isEnabled { true };
    bool m_isSelected { false };
    bool m_isHighlighted { false };
    UIControlContentHorizontalAlignment m_contentHorizontalAlignment { UIControlContentHorizontalAlignment::Center };
    UIControlContentVerticalAlignment m_contentVerticalAlignment { UIControlContentVerticalAlignment::Center };
    std::shared_ptr<UITouch> m_trackedTouch;
    bool m_isTouchInside { false };
    std::vector<RegisteredAction> m_actions;
    std::vector<RegisteredObserver> m_observers;
    uint64_t m_nextTokenID { 1 };
};

// How far outside its bounds a tracked finger still counts as inside a control, in points.
inline constexpr double UIControlTrackingMargin = 70;
