#include "platform/ui/UINavigationSlideAnimator.h"

#include "platform/ui/UIView.h"
#include "platform/ui/UIViewAnimation.h"

std::shared_ptr<UINavigationSlideAnimator> UINavigationSlideAnimator::make(UINavigationControllerOperation operation)
{
    return std::shared_ptr<UINavigationSlideAnimator>(new UINavigationSlideAnimator(operation));
}

void UINavigationSlideAnimator::animateTransition(UIViewControllerContextTransitioning& context)
{
    auto container = context.containerView();
    auto fromView = context.viewForKey(UITransitionContextKey::From);
    auto toView = context.viewForKey(UITransitionContextKey::To);
    if (!container || !fromView || !toView) {
        context.completeTransition(!context.transitionWasCancelled());
        return;
    }
    CGRect bounds = container->bounds();
    double width = bounds.size.width;
    bool isPop = m_operation == UINavigationControllerOperation::Pop;
    if (isPop) {
        container->insertSubviewBelowSubview(toView, fromView.get());
        toView->setFrame(CGRectOffset(bounds, -width * underlyingShift, 0));
    } else {
        container->insertSubviewAboveSubview(toView, fromView.get());
        toView->setFrame(CGRectOffset(bounds, width, 0));
    }
    // Weak: the navigation controller holds the context while the transition runs.
    std::weak_ptr<UIViewControllerContextTransitioning> weakContext = context.shared_from_this();
    UIViewAnimation::animateWithDuration(
        duration, 0, UIViewAnimationOptionCurveEaseOut,
        [=] {
            toView->setFrame(bounds);
            fromView->setFrame(CGRectOffset(bounds, isPop ? width : -width * underlyingShift, 0));
        },
        [=](bool) {
            fromView->setFrame(bounds);
            if (auto context = weakContext.lock())
                context->completeTransition(!context->transitionWasCancelled());
        });
}
