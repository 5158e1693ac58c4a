/*
 * Follows a pan recognizer and passes its states on as begin, resize and end calls to a weakly
 * held delegate. The calls carry only the control, so each movement is stored in m_translation
 * before the delegate is told, and the delegate reads it from there.
 */
#include "editor/KWResizeControl.h"

#include "editor/ImmediatePanGestureRecognizer.h"

#include <cmath>

std::shared_ptr<KWResizeControl> KWResizeControl::make(CGRect frame)
{
    return finishMaking(new KWResizeControl(frame));
}

KWResizeControl::KWResizeControl(CGRect frame)
    : UIView({ frame.origin, { side, side } })
{
}

void KWResizeControl::didMake()
{
    UIView::didMake();
    setBackgroundColor(UIColor::clearColor());
    setExclusiveTouch(true);
    // The view keeps its recognizer, so a strong pointer in the handler would form a cycle and
    // neither would be freed.
    std::weak_ptr<KWResizeControl> weakSelf = sharedAs<KWResizeControl>();
    addGestureRecognizer(ImmediatePanGestureRecognizer::make([weakSelf](UIGestureRecognizer& recognizer) {
        if (auto self = weakSelf.lock())
            self->handlePan(recognizer);
    }));
}

void KWResizeControl::handlePan(UIGestureRecognizer& recognizer)
{
    auto* pan = dynamic_cast<UIPanGestureRecognizer*>(&recognizer);
    if (!pan)
        return;
    auto superview = this->superview();
    auto delegate = m_delegate.lock();
    switch (recognizer.state()) {
    case UIGestureRecognizerState::Began:
        m_startPoint = pan->translationInView(superview.get());
        if (delegate)
            delegate->resizeControlViewDidBeginResizing(*this);
        break;
    case UIGestureRecognizerState::Changed: {
        // With a start point of (0, 0), a pan of (10.4, -3.6) is stored as (10, -4); halves round
        // away from zero.
        CGPoint t = pan->translationInView(superview.get());
        // Whole points, rounded as the single-precision values the drag is measured in.
        m_translation = { std::round(float(t.x + m_startPoint.x)), std::round(float(t.y + m_startPoint.y)) };
        if (delegate)
            delegate->resizeControlViewDidResize(*this);
        break;
    }
    // A cancelled drag is reported like a finished one; nothing is rolled back here.
    case UIGestureRecognizerState::Ended:
    case UIGestureRecognizerState::Cancelled:
        if (delegate)
            delegate->resizeControlViewDidEndResizing(*this);
        break;
    default:
        break;
    }
}
