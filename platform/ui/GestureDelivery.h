#pragma once

#include "platform/ui/Forward.h"

#include <memory>
#include <vector>

// Where gesture recognizers plug into touch delivery. Views only keep their list of recognizers; the window asks
// the installed delivery which recognizers see a touch and lets it deliver every touch that has any, so that
// recognizers see touches first and decide when (delaysTouchesBegan, delaysTouchesEnded) and whether
// (cancelsTouchesInView) the touch's view gets it, through UIWindow::deliverTouchesToViews() and
// UIWindow::cancelTouchesInViews(). Touches without recognizers go straight to their views. The gesture code
// installs one implementation when it is first used (when the first recognizer is made); with none installed,
// recognizers stay in the lists and see nothing. Main thread only.
class GestureDelivery {
public:
    virtual ~GestureDelivery() = default;

    // Returns the one installed before, so that a test can put it back.
    static std::shared_ptr<GestureDelivery> install(std::shared_ptr<GestureDelivery>);
    static GestureDelivery* installed();

    // After the view's list gained or lost the recognizer. A recognizer added to a second view is first removed
    // from the first by the implementation (it calls the first view's removeGestureRecognizer()).
    virtual void recognizerWasAdded(UIView&, const std::shared_ptr<UIGestureRecognizer>&) = 0;
    virtual void recognizerWasRemoved(UIView&, const std::shared_ptr<UIGestureRecognizer>&) = 0;

    // When a touch begins, after hit testing chose `hitView`: the recognizers that will see it, nearest view first
    // (the enabled ones of the hit view and its superviews whose delegates let them receive it). The window stores
    // the answer in the touch.
    virtual std::vector<std::shared_ptr<UIGestureRecognizer>> recognizersForTouch(UITouch&, UIView& hitView) = 0;

    // The touches of `event` that changed and have recognizers, each phase set (Began, Moved, Ended or Cancelled).
    // The implementation hands them to their recognizers and then, now or later, on to their views.
    virtual void deliverTouches(UIWindow&, UIEvent&, const UITouchSet& changedTouches) = 0;
};
