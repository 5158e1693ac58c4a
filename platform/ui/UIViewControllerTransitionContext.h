#pragma once

#include "platform/ui/UIViewControllerTransitioning.h"

#include <functional>
#include <memory>

// The context of one transition between two controllers, as containers run it: it holds the animators, both
// controllers and their views until completeTransition(), and reports to its container through the handlers.
// Reports after the end are ignored. Main thread only.
class UIViewControllerTransitionContext : public UIViewControllerContextTransitioning {
public:
    struct Handlers {
        std::function<void(double percent)> didUpdate;
        // finishInteractiveTransition() (true) or cancelInteractiveTransition() (false).
        std::function<void(bool finishing)> didDecide;
        std::function<void(bool didComplete)> didComplete;
    };

    static std::shared_ptr<UIViewControllerTransitionContext> make(std::shared_ptr<UIView> containerView,
        std::shared_ptr<UIViewController> from, std::shared_ptr<UIViewController> to, bool isAnimated,
        std::shared_ptr<UIViewControllerAnimatedTransitioning>,
        std::shared_ptr<UIViewControllerInteractiveTransitioning>, Handlers);

    std::shared_ptr<UIView> containerView() const override { return m_containerView; }
    std::shared_ptr<UIViewController> viewControllerForKey(UITransitionContextKey) const override;
    std::shared_ptr<UIView> viewForKey(UITransitionContextKey) const override;
    CGRect finalFrameForViewController(const UIViewController&) const override;
    bool isAnimated() const override { return m_isAnimated; }
    bool isInteractive() const override { return m_interactionController != nullptr; }
    bool transitionWasCancelled() const override { return m_wasCancelled; }
    double percentComplete() const override { return m_percentComplete; }
    void updateInteractiveTransition(double percentComplete) override;
    void finishInteractiveTransition() override;
    void cancelInteractiveTransition() override;
    void completeTransition(bool didComplete) override;

    bool hasCompleted() const { return m_hasCompleted; }
    // Whether an animator reported progress: what follows the transition then follows that.
    bool hasReportedProgress() const { return m_hasReportedProgress; }
    const std::shared_ptr<UIViewControllerAnimatedTransitioning>& animator() const { return m_animator; }
    const std::shared_ptr<UIViewControllerInteractiveTransitioning>& interactionController() const
    {
        return m_interactionController;
    }

    // Starts the transition: the interaction controller when there is one, else the animator.
    void start();

private:
    UIViewControllerTransitionContext() = default;

    std::shared_ptr<UIView> m_containerView;
    std::shared_ptr<UIViewController> m_from;
    std::shared_ptr<UIViewController> m_to;
    std::shared_ptr<UIView> m_fromView;
    std::shared_ptr<UIView> m_toView;
    std::shared_ptr<UIViewControllerAnimatedTransitioning> m_animator;
    std::shared_ptr<UIViewControllerInteractiveTransitioning> m_interactionController;
    Handlers m_handlers;
    bool m_isAnimated { true };
    bool m_wasCancelled { false };
    bool m_hasDecided { false };
    bool m_hasCompleted { false };
    bool m_hasReportedProgress { false };
    double m_percentComplete { 0 };
};
