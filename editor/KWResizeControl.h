#pragma once

#include "editor/KWResizeControlViewDelegate.h"
#include "platform/ui/UIView.h"

class UIGestureRecognizer;

// One of the eight handles of the crop rectangle: a 44 x 44 point touch area that turns a finger drag into a
// translation in whole points of the rectangle's coordinates. Main thread only.
class KWResizeControl : public UIView {
public:
    static constexpr double side = 44;

    // Always 44 x 44 points at the frame's origin, whatever size is asked for.
    static std::shared_ptr<KWResizeControl> make(CGRect frame = CGRectZero);

    // How far the handle has been dragged since its drag began, in whole points of the superview's coordinates.
    CGPoint translation() const { return m_translation; }
    void setTranslation(CGPoint translation) { m_translation = translation; }
    // The pan's translation when the drag began.
    CGPoint startPoint() const { return m_startPoint; }
    void setStartPoint(CGPoint point) { m_startPoint = point; }
    // Weak.
    std::shared_ptr<KWResizeControlViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<KWResizeControlViewDelegate>& delegate) { m_delegate = delegate; }

    void handlePan(UIGestureRecognizer&);

protected:
    explicit KWResizeControl(CGRect frame);
    void didMake() override;

private:
    CGPoint m_translation;
    CGPoint m_startPoint;
    std::weak_ptr<KWResizeControlViewDelegate> m_delegate;
};
