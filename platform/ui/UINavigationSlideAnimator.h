#pragma once

#include "platform/ui/UINavigationControllerDelegate.h"
#include "platform/ui/UIViewControllerTransitioning.h"

#include <memory>

// The platform's own push and pop: the new screen slides in from the right over the old one, which moves a third
// of its width to the left (and back for a pop), over 0.35 s.
class UINavigationSlideAnimator : public UIViewControllerAnimatedTransitioning {
public:
    static constexpr NSTimeInterval duration = 0.35;
    // How far the screen underneath moves, as a fraction of the width.
    static constexpr double underlyingShift = 0.3;

    static std::shared_ptr<UINavigationSlideAnimator> make(UINavigationControllerOperation);

    NSTimeInterval transitionDuration(UIViewControllerContextTransitioning*) override { return duration; }
    void animateTransition(UIViewControllerContextTransitioning&) override;

private:
    explicit UINavigationSlideAnimator(UINavigationControllerOperation operation)
        : m_operation(operation)
    {
    }

    UINavigationControllerOperation m_operation;
};
