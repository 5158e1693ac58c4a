#pragma once

#include "platform/ui/UIGestureRecognizer.h"

#include <algorithm>
#include <map>

// A continuous recognizer of fingers held still: it begins once the required fingers have been down for the minimum
// duration (on the main run loop's clock) without moving beyond the allowance, reports every movement after that as
// Changed, and ends when one of them lifts. It fails when they lift or move too far before that, or when more
// fingers touch.
class UILongPressGestureRecognizer : public UIGestureRecognizer {
public:
    static std::shared_ptr<UILongPressGestureRecognizer> make(Action = nullptr);

    // Seconds; 0.5 by default.
    NSTimeInterval minimumPressDuration() const { return m_minimumPressDuration; }
    void setMinimumPressDuration(NSTimeInterval duration) { m_minimumPressDuration = std::max(0.0, duration); }
    // Points a finger may move before the press begins; 10 by default.
    double allowableMovement() const { return m_allowableMovement; }
    void setAllowableMovement(double points) { m_allowableMovement = points; }
    // 1 by default.
    int numberOfTouchesRequired() const { return m_numberOfTouchesRequired; }
    void setNumberOfTouchesRequired(int touches) { m_numberOfTouchesRequired = std::max(1, touches); }

protected:
    explicit UILongPressGestureRecognizer(Action = nullptr);

    void touchesBegan(const UITouchSet&, UIEvent*) override;
    void touchesMoved(const UITouchSet&, UIEvent*) override;
    void touchesEnded(const UITouchSet&, UIEvent*) override;
    void touchesCancelled(const UITouchSet&, UIEvent*) override;
    void reset() override;

private:
    NSTimeInterval m_minimumPressDuration { 0.5 };
    double m_allowableMovement { 10 };
    int m_numberOfTouchesRequired { 1 };

    // Where each finger touched down, in window coordinates.
    std::map<const UITouch*, CGPoint> m_touchDownLocations;
};
