#pragma once

#include "platform/foundation/Clock.h"
#include "platform/graphics/CGRect.h"

#include <memory>

class UIView;
class UIViewController;

enum class UITransitionContextKey {
    From,
    To,
};

// What a running transition between two controllers offers its animator: the container view where both views
// are shown, the two controllers and their views, and the calls that report progress and the end. The controller
// that started the transition holds the context, and the context holds the animators, the controllers and their
// views until completeTransition(); a controller released by everyone else meanwhile lives until then. An animator
// that keeps the context past its first call takes it with shared_from_this(). Main thread only.
class UIViewControllerContextTransitioning : public std::enable_shared_from_this<UIViewControllerContextTransitioning> {
public:
    virtual ~UIViewControllerContextTransitioning() = default;

    virtual std::shared_ptr<UIView> containerView() const = 0;
    virtual std::shared_ptr<UIViewController> viewControllerForKey(UITransitionContextKey) const = 0;
    virtual std::shared_ptr<UIView> viewForKey(UITransitionContextKey) const = 0;
    // Where the controller's view stands when the transition has run: the container's bounds for the controller
    // that is shown at the end, an empty rectangle for the one that leaves.
    virtual CGRect finalFrameForViewController(const UIViewController&) const = 0;

    virtual bool isAnimated() const = 0;
    // YES when an interaction controller drives the transition.
    virtual bool isInteractive() const = 0;
    virtual bool transitionWasCancelled() const = 0;
    // The last reported progress, 0...1.
    virtual double percentComplete() const = 0;

    // Progress reports, also from animators that are not interactive: whatever follows the transition (the
    // navigation bar's items) follows the reported percent.
    virtual void updateInteractiveTransition(double percentComplete) = 0;
    virtual void finishInteractiveTransition() = 0;
    virtual void cancelInteractiveTransition() = 0;
    // Ends the transition; NO puts back the state from before it. Only the first call counts.
    virtual void completeTransition(bool didComplete) = 0;
};

// Plays a transition. animateTransition() must end, at once or later, with completeTransition() on the context;
// one that never does is completed for it, with a log line, some seconds after its duration.
class UIViewControllerAnimatedTransitioning {
public:
    virtual ~UIViewControllerAnimatedTransitioning() = default;

    virtual NSTimeInterval transitionDuration(UIViewControllerContextTransitioning*) = 0;
    virtual void animateTransition(UIViewControllerContextTransitioning&) = 0;
    // After completeTransition(), with its argument.
    virtual void animationEnded(bool /*transitionCompleted*/) { }
};

// Drives a transition in place of its animation's clock: it starts it, reports progress, and finishes or cancels it.
class UIViewControllerInteractiveTransitioning {
public:
    virtual ~UIViewControllerInteractiveTransitioning() = default;

    virtual void startInteractiveTransition(UIViewControllerContextTransitioning&) = 0;
};
