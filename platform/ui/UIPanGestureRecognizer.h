#pragma once

#include "platform/ui/GestureVelocityTracker.h"
#include "platform/ui/UIGestureRecognizer.h"

#include <limits>

// A continuous recognizer of a drag: it begins once the fingers' centroid has moved 10 points from where they
// touched down, with between the minimum and maximum number of fingers down; it reports each movement as Changed and
// ends when fewer than the minimum remain. Fingers that join or lift mid-drag do not make the translation jump.
// Subclasses may begin it earlier, in touchesBegan() after the base class's, to follow a finger from touch-down.
class UIPanGestureRecognizer : public UIGestureRecognizer {
public:
    static std::shared_ptr<UIPanGestureRecognizer> make(Action = nullptr);

    // 1 by default.
    int minimumNumberOfTouches() const { return m_minimumNumberOfTouches; }
    void setMinimumNumberOfTouches(int touches) { m_minimumNumberOfTouches = std::max(1, touches); }
    // No limit by default. More fingers than this make it fail before it begins; after that, they are ignored.
    int maximumNumberOfTouches() const { return m_maximumNumberOfTouches; }
    void setMaximumNumberOfTouches(int touches) { m_maximumNumberOfTouches = std::max(1, touches); }

    // How far the fingers have moved since they touched down (or since setTranslation), in the view's coordinate
    // system (a null view: the window's).
    CGPoint translationInView(const UIView*) const;
    void setTranslation(CGPoint, const UIView*);
    // Points per second over the last tenth of a second of movement, in the view's coordinate system.
    CGPoint velocityInView(const UIView*) const;

protected:
    explicit UIPanGestureRecognizer(Action = nullptr);

    void touchesBegan(const UITouchSet&, UIEvent*) override;
    void touchesMoved(const UITouchSet&, UIEvent*) override;
    void touchesEnded(const UITouchSet&, UIEvent*) override;
    void touchesCancelled(const UITouchSet&, UIEvent*) override;
    void reset() override;

private:
    bool isRunning() const;
    CGPoint vectorFromWindow(CGPoint, const UIView*) const;
    CGPoint vectorToWindow(CGPoint, const UIView*) const;

    int m_minimumNumberOfTouches { 1 };
    int m_maximumNumberOfTouches { std::numeric_limits<int>::max() };

    // In window coordinates.
    CGPoint m_translation;
    GestureVelocityTracker m_velocity;
    std::weak_ptr<UIWindow> m_window;
};
