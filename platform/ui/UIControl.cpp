#include "platform/ui/UIControl.h"

#include "platform/ui/UIEvent.h"
#include "platform/ui/UITouch.h"

#include <algorithm>

std::shared_ptr<UIControl> UIControl::make(CGRect frame) { return finishMaking(new UIControl(frame)); }

UIControl::UIControl(CGRect frame)
    : UIView(frame)
{
}

void UIControl::setEnabled(bool enabled)
{
    bool old = m_isEnabled;
    m_isEnabled = enabled;
    if (!enabled && isTracking()) {
        // A control disabled under the finger lets go of it, as if the touch had been cancelled.
        stopTracking();
    }
    if (old != enabled)
        stateDidChange();
    notifyStateObservers("enabled", old, enabled);
}

void UIControl::setSelected(bool selected)
{
    bool old = m_isSelected;
    m_isSelected = selected;
    if (old != selected)
        stateDidChange();
    notifyStateObservers("selected", old, selected);
}

void UIControl::setHighlighted(bool highlighted)
{
    bool old = m_isHighlighted;
    m_isHighlighted = highlighted;
    if (old != highlighted)
        stateDidChange();
    notifyStateObservers("highlighted", old, highlighted);
}

UIControlState UIControl::state() const
{
    uint32_t state = UIControlStateNormal;
    if (m_isHighlighted)
        state |= UIControlStateHighlighted;
    if (!m_isEnabled)
        state |= UIControlStateDisabled;
    if (m_isSelected)
        state |= UIControlStateSelected;
    return UIControlState(state);
}

void UIControl::setContentHorizontalAlignment(UIControlContentHorizontalAlignment alignment)
{
    m_contentHorizontalAlignment = alignment;
    setNeedsLayout();
}

void UIControl::setContentVerticalAlignment(UIControlContentVerticalAlignment alignment)
{
    m_contentVerticalAlignment = alignment;
    setNeedsLayout();
}

UIControl::Token UIControl::addTarget(Action action, UIControlEvents events)
{
    if (!action || events == 0)
        return {};
    uint64_t id = m_nextTokenID++;
    m_actions.push_back({ id, events, std::make_shared<const Action>(std::move(action)) });
    return { id };
}

void UIControl::removeTarget(Token token)
{
    std::erase_if(m_actions, [&](const RegisteredAction& registered) { return registered.id == token.id; });
}

UIControlEvents UIControl::allControlEvents() const
{
    uint32_t events = 0;
    for (const RegisteredAction& registered : m_actions)
        events |= registered.events;
    return UIControlEvents(events);
}

void UIControl::sendActionsForControlEvents(UIControlEvents events) { sendActions(events, nullptr); }

void UIControl::sendActions(UIControlEvents events, UIEvent* event)
{
    // An action may remove the control from its superview or drop the last other reference to it.
    auto protect = sharedAs<UIControl>();
    std::vector<std::shared_ptr<const Action>> toRun;
    for (const RegisteredAction& registered : m_actions) {
        if (registered.events & events)
            toRun.push_back(registered.action);
    }
    for (const auto& action : toRun)
        (*action)(*this, event);
}

UIControl::Token UIControl::addStateObserver(StateObserver observer)
{
    if (!observer)
        return {};
    uint64_t id = m_nextTokenID++;
    m_observers.push_back({ id, std::make_shared<const StateObserver>(std::move(observer)) });
    return { id };
}

void UIControl::removeStateObserver(Token token)
{
    std::erase_if(m_observers, [&](const RegisteredObserver& registered) { return registered.id == token.id; });
}

void UIControl::notifyStateObservers(const std::string& key, bool oldValue, bool newValue)
{
    if (m_observers.empty())
        return;
    std::vector<std::shared_ptr<const StateObserver>> toTell;
    for (const RegisteredObserver& registered : m_observers)
        toTell.push_back(registered.observer);
    for (const auto& observer : toTell)
        (*observer)(key, oldValue, newValue);
}

std::shared_ptr<UIView> UIControl::hitTest(CGPoint point, UIEvent* event)
{
    if (!m_isEnabled)
        return nullptr;
    return UIView::hitTest(point, event);
}

bool UIControl::isInsideTrackingArea(CGPoint point) const
{
    CGRect area = bounds();
    area.origin.x -= UIControlTrackingMargin;
    area.origin.y -= UIControlTrackingMargin;
    area.size.width += 2 * UIControlTrackingMargin;
    area.size.height += 2 * UIControlTrackingMargin;
    return CGRectContainsPoint(area, point);
}

UITouch* UIControl::trackedTouchIn(const UITouchSet& touches) const
{
    for (const auto& touch : touches) {
        if (touch == m_trackedTouch)
            return touch.get();
    }
    return nullptr;
}

void UIControl::stopTracking()
{
    m_trackedTouch = nullptr;
    m_isTouchInside = false;
    if (m_isHighlighted)
        setHighlighted(false);
}

void UIControl::touchesBegan(const UITouchSet& touches, UIEvent* event)
{
    if (isTracking() || touches.empty() || !m_isEnabled)
        return;
    auto protect = sharedAs<UIControl>();
    auto touch = touches.front();
    if (!beginTrackingWithTouch(*touch, event))
        return;
    m_trackedTouch = touch;
    m_isTouchInside = true;
    setHighlighted(true);
    sendActions(UIControlEventTouchDown, event);
    if (touch->tapCount() > 1 && isTracking())
        sendActions(UIControlEventTouchDownRepeat, event);
}

void UIControl::touchesMoved(const UITouchSet& touches, UIEvent* event)
{
    UITouch* touch = trackedTouchIn(touches);
    if (!touch)
        return;
    auto protect = sharedAs<UIControl>();
    if (!continueTrackingWithTouch(*touch, event)) {
        stopTracking();
        return;
    }
    bool wasInside = m_isTouchInside;
    m_isTouchInside = isInsideTrackingArea(touch->locationInView(this));
    if (m_isTouchInside != m_isHighlighted)
        setHighlighted(m_isTouchInside);
    // One drag event a move: a crossing of the edge reports the crossing, any other move where the finger is.
    UIControlEvents drag;
    if (m_isTouchInside)
        drag = wasInside ? UIControlEventTouchDragInside : UIControlEventTouchDragEnter;
    else
        drag = wasInside ? UIControlEventTouchDragExit : UIControlEventTouchDragOutside;
    sendActions(drag, event);
}

void UIControl::touchesEnded(const UITouchSet& touches, UIEvent* event)
{
    UITouch* touch = trackedTouchIn(touches);
    if (!touch)
        return;
    auto protect = sharedAs<UIControl>();
    bool inside = isInsideTrackingArea(touch->locationInView(this));
    endTrackingWithTouch(touch, event);
    stopTracking();
    sendActions(inside ? UIControlEventTouchUpInside : UIControlEventTouchUpOutside, event);
}

void UIControl::touchesCancelled(const UITouchSet& touches, UIEvent* event)
{
    if (!trackedTouchIn(touches))
        return;
    auto protect = sharedAs<UIControl>();
    cancelTrackingWithEvent(event);
    stopTracking();
    sendActions(UIControlEventTouchCancel, event);
}
