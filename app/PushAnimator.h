#pragma once

#include "platform/ui/UIGestureRecognizerDelegate.h"
#include "platform/ui/UINavigationControllerDelegate.h"
#include "platform/ui/UIViewControllerTransitioning.h"

#include <functional>
#include <memory>

class CADisplayLink;
class PushAnimatorToViewController;
class UIImageView;
class UIView;
class UIViewController;

// The application's push: the new screen slides in from the right with a shadow along its left edge while the old
// one slides a third of its width to the left under a darkening grey veil. It plays only for an animated push of a
// controller adopting PushAnimatorToViewController; a tap on the new screen during the push ends it at once and
// tells the new screen. One animator serves one push and is never reused. Main thread only.
class PushAnimator : public UIGestureRecognizerDelegate,
                     public UINavigationControllerDelegate,
                     public UIViewControllerAnimatedTransitioning,
                     public UIViewControllerInteractiveTransitioning,
                     public std::enable_shared_from_this<PushAnimator> {
public:
    // The only way the application pushes with this animator. The navigation controller's delegate is nil
    // afterwards in every case; the running transition holds the animator.
    static void pushViewController(
        const std::shared_ptr<UIViewController>&, const std::shared_ptr<UINavigationController>&, bool animated);

    static std::shared_ptr<PushAnimator> make();

    double duration() const { return m_duration; }
    void setDuration(double duration) { m_duration = duration; }
    // What the platform is told and what the progress runs over: most of the view animations, so that the bar's
    // items have settled before the spring ends.
    double transitionDuration() const { return m_transitionDuration; }
    void setTransitionDuration(double duration) { m_transitionDuration = duration; }
    double animationStart() const { return m_animationStart; }
    std::shared_ptr<UIViewControllerContextTransitioning> context() const { return m_context.lock(); }
    std::shared_ptr<UIViewController> toViewController() const { return m_toViewController.lock(); }
    const std::function<void()>& finishBlock() const { return m_finishBlock; }
    bool finishedInteractiveTransition() const { return m_finishedInteractiveTransition; }
    bool fixedBackButtonAnimation() const { return m_fixedBackButtonAnimation; }

    NSTimeInterval transitionDuration(UIViewControllerContextTransitioning*) override { return m_transitionDuration; }
    void animateTransition(UIViewControllerContextTransitioning& context) override
    {
        startInteractiveTransition(context);
    }
    void startInteractiveTransition(UIViewControllerContextTransitioning&) override;
    void tick(CADisplayLink&);
    void fixBackButtonAnimation();
    std::shared_ptr<UIView> backButton() const;

    bool gestureRecognizerShouldReceiveTouch(UIGestureRecognizer&, UITouch&) override;
    std::shared_ptr<UIViewControllerAnimatedTransitioning> navigationControllerAnimationControllerForOperation(
        UINavigationController&, UINavigationControllerOperation, UIViewController&, UIViewController&) override;
    std::shared_ptr<UIViewControllerInteractiveTransitioning>
    navigationControllerInteractionControllerForAnimationController(
        UINavigationController&, UIViewControllerAnimatedTransitioning&) override
    {
        return nullptr;
    }

private:
    PushAnimator() = default;
    void finish();
    PushAnimatorToViewController* destination() const;

    double m_duration { 0.5 };
    double m_transitionDuration { 0.5 * 0.7 };
    double m_animationStart { 0 };
    std::weak_ptr<UIViewControllerContextTransitioning> m_context;
    std::weak_ptr<UIViewController> m_toViewController;
    std::function<void()> m_finishBlock;
    bool m_finishedInteractiveTransition { false };
    bool m_fixedBackButtonAnimation { false };
    bool m_didFinish { false };
    bool m_touchHandled { false };

    std::shared_ptr<CADisplayLink> m_displayLink;
    std::shared_ptr<UIGestureRecognizer> m_tap;
    std::shared_ptr<UIView> m_veil;
    std::shared_ptr<UIView> m_wrapper;
    std::shared_ptr<UIImageView> m_shadow;
    std::shared_ptr<UIView> m_guard;
    std::shared_ptr<UIView> m_toView;
    // Rasterized while it slides.
    std::weak_ptr<UIView> m_fromView;
    std::weak_ptr<UIView> m_container;
};
