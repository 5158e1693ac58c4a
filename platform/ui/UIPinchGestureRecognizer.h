#pragma once

#include "platform/ui/GestureVelocityTracker.h"
#include "platform/ui/UIGestureRecognizer.h"

// A continuous recognizer of two fingers moving apart or together: it begins once the distance between the first two
// fingers down has changed by 10 points, reports each change as Changed and ends when fewer than two remain. The
// scale is the distance now over the distance when the second finger touched down (or since setScale).
class UIPinchGestureRecognizer : public UIGestureRecognizer {
public:
    static std::shared_ptr<UIPinchGestureRecognizer> make(Action = nullptr);

    double scale() const { return m_scale; }
    void setScale(double);
    // Scale per second over the last tenth of a second.
    double velocity() const { return m_velocity.velocity().x; }

protected:
    explicit UIPinchGestureRecognizer(Action = nullptr);

    void touchesBegan(const UITouchSet&, UIEvent*) override;
    void touchesMoved(const UITouchSet&, UIEvent*) override;
    void touchesEnded(const UITouchSet&, UIEvent*) override;
    void touchesCancelled(const UITouchSet&, UIEvent*) override;
    void reset() override;

private:
    bool isRunning() const;
    // The distance between the first two of these fingers down; 0 with fewer.
    static double spanOf(const UITouchSet&);
    void followPair(const UITouchSet& fingersDown);

    double m_scale { 1 };
    double m_lastSpan { 0 };
    double m_spanChange { 0 };
    GestureVelocityTracker m_velocity;
};
