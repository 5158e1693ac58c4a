#pragma once

#include "platform/ui/UIGestureRecognizer.h"

#include <algorithm>
#include <map>

// A discrete recognizer of one or more quick taps, each of a number of fingers together. It recognizes when the last
// finger of the last tap lifts, and fails when a finger moves too far from where it touched down, when more fingers
// than required touch, when a tap lands too far from the first, or when the next tap does not come in time.
class UITapGestureRecognizer : public UIGestureRecognizer {
public:
    static std::shared_ptr<UITapGestureRecognizer> make(Action = nullptr);

    // 1 by default.
    int numberOfTapsRequired() const { return m_numberOfTapsRequired; }
    void setNumberOfTapsRequired(int taps) { m_numberOfTapsRequired = std::max(1, taps); }
    // 1 by default.
    int numberOfTouchesRequired() const { return m_numberOfTouchesRequired; }
    void setNumberOfTouchesRequired(int touches) { m_numberOfTouchesRequired = std::max(1, touches); }
    // How far, in points, a finger may move from where it touched down; 10 by default.
    double allowableMovement() const { return m_allowableMovement; }
    void setAllowableMovement(double points) { m_allowableMovement = points; }
    // The longest pause from one tap's lift to the next tap's touch-down, in seconds; 0.35 by default.
    NSTimeInterval maximumIntervalBetweenTaps() const { return m_maximumIntervalBetweenTaps; }
    void setMaximumIntervalBetweenTaps(NSTimeInterval interval) { m_maximumIntervalBetweenTaps = interval; }

protected:
    explicit UITapGestureRecognizer(Action = nullptr);

    void touchesBegan(const UITouchSet&, UIEvent*) override;
    void touchesMoved(const UITouchSet&, UIEvent*) override;
    void touchesEnded(const UITouchSet&, UIEvent*) override;
    void touchesCancelled(const UITouchSet&, UIEvent*) override;
    void reset() override;

private:
    int m_numberOfTapsRequired { 1 };
    int m_numberOfTouchesRequired { 1 };
    double m_allowableMovement { 10 };
    NSTimeInterval m_maximumIntervalBetweenTaps { 0.35 };

    int m_tapsDone { 0 };
    // Of the tap under way: where each finger touched down (window coordinates), and how many were down at most.
    std::map<const UITouch*, CGPoint> m_touchDownLocations;
    size_t m_fingersDown { 0 };
    size_t m_mostFingersDown { 0 };
    CGPoint m_firstTapLocation;
};
