#include "platform/ui/UIViewControllerTransitionContext.h"

#include "platform/foundation/NSLog.h"
#include "platform/ui/UIView.h"
#include "platform/ui/UIViewController.h"

#include <algorithm>

std::shared_ptr<UIViewControllerTransitionContext> UIViewControllerTransitionContext::make(
    std::shared_ptr<UIView> containerView, std::shared_ptr<UIViewController> from, std::shared_ptr<UIViewController> to,
    bool isAnimated, std::shared_ptr<UIViewControllerAnimatedTransitioning> animator,
    std::shared_ptr<UIViewControllerInteractiveTransitioning> interactionController, Handlers handlers)
{
    std::shared_ptr<UIViewControllerTransitionContext> context(new UIViewControllerTransitionContext);
    context->m_containerView = std::move(containerView);
    context->m_fromView = from ? from->view() : nullptr;
    context->m_toView = to ? to->view() : nullptr;
    context->m_from = std::move(from);
    context->m_to = std::move(to);
    context->m_isAnimated = isAnimated;
    context->m_animator = std::move(animator);
    context->m_interactionController = std::move(interactionController);
    context->m_handlers = std::move(handlers);
    return context;
}

std::shared_ptr<UIViewController> UIViewControllerTransitionContext::viewControllerForKey(
    UITransitionContextKey key) const
{
    return key == UITransitionContextKey::From ? m_from : m_to;
}

std::shared_ptr<UIView> UIViewControllerTransitionContext::viewForKey(UITransitionContextKey key) const
{
    return key == UITransitionContextKey::From ? m_fromView : m_toView;
}

CGRect UIViewControllerTransitionContext::finalFrameForViewController(const UIViewController& controller) const
{
    if (&controller == m_to.get() && m_containerView)
        return m_containerView->bounds();
    return CGRectZero;
}

void UIViewControllerTransitionContext::start()
{
    if (m_interactionController)
        m_interactionController->startInteractiveTransition(*this);
    else if (m_animator)
        m_animator->animateTransition(*this);
}

void UIViewControllerTransitionContext::updateInteractiveTransition(double percentComplete)
{
    if (m_hasCompleted)
        return;
    m_hasReportedProgress = true;
    m_percentComplete = std::clamp(percentComplete, 0.0, 1.0);
    if (m_handlers.didUpdate)
        m_handlers.didUpdate(m_percentComplete);
}

void UIViewControllerTransitionContext::finishInteractiveTransition()
{
    if (m_hasCompleted || m_hasDecided)
        return;
    m_hasDecided = true;
    if (m_handlers.didDecide)
        m_handlers.didDecide(true);
}

void UIViewControllerTransitionContext::cancelInteractiveTransition()
{
    if (m_hasCompleted || m_hasDecided)
        return;
    m_hasDecided = true;
    m_wasCancelled = true;
    if (m_handlers.didDecide)
        m_handlers.didDecide(false);
}

void UIViewControllerTransitionContext::completeTransition(bool didComplete)
{
    if (m_hasCompleted) {
        NSLog("UIViewControllerTransitionContext: completeTransition() after the end is ignored");
        return;
    }
    m_hasCompleted = true;
    auto handler = std::move(m_handlers.didComplete);
    m_handlers = {};
    if (handler)
        handler(didComplete);
    if (m_animator)
        m_animator->animationEnded(didComplete);
}
