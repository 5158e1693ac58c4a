#pragma once

#include "platform/ui/GestureVelocityTracker.h"
#include "platform/ui/UIGestureRecognizer.h"

// A continuous recognizer of two fingers turning about each other: it begins once the line through the first two
// fingers down has turned by 0.1 radians, reports each turn as Changed and ends when fewer than two remain. The
// rotation is in radians, clockwise on screen positive, since the second finger touched down or since
// setRotation(); a handler that applies each step and sets it back to 0 gets only the new part each time.
class UIRotationGestureRecognizer : public UIGestureRecognizer {
public:
    static std::shared_ptr<UIRotationGestureRecognizer> make(Action = nullptr);

    double rotation() const { return m_rotation; }
    void setRotation(double);
    // Radians per second over the last tenth of a second.
    double velocity() const { return m_velocity.velocity().x; }

protected:
    explicit UIRotationGestureRecognizer(Action = nullptr);

    void touchesBegan(const UITouchSet&, UIEvent*) override;
    void touchesMoved(const UITouchSet&, UIEvent*) override;
    void touchesEnded(const UITouchSet&, UIEvent*) override;
    void touchesCancelled(const UITouchSet&, UIEvent*) override;
    void reset() override;

private:
    bool isRunning() const;
    // The angle of the line from the first to the second of these fingers; nullopt with fewer.
    static std::optional<double> angleOf(const UITouchSet&);

    double m_rotation { 0 };
    std::optional<double> m_lastAngle;
    double m_turned { 0 };
    GestureVelocityTracker m_velocity;
};
