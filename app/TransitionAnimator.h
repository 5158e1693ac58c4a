#pragma once

#include "platform/ui/UINavigationControllerDelegate.h"
#include "platform/ui/UIViewControllerTransitioning.h"

#include <memory>

class UIImageView;
class UINavigationController;
class UIViewController;

// Replaces the top screen of a navigation stack by another: the new one is pushed with a short cross-dissolve in
// which the navigation bar dissolves too (through a picture of the old bar laid over the live one), and the old one
// then leaves the stack, so that Back from the new screen goes to the one below the old. One animator per replace.
// Main thread only.
class TransitionAnimator : public UINavigationControllerDelegate,
                           public UIViewControllerAnimatedTransitioning,
                           public std::enable_shared_from_this<TransitionAnimator> {
public:
    static void replaceController(const std::shared_ptr<UIViewController>& oldController,
        const std::shared_ptr<UIViewController>& newController, bool animated);

    // Takes the picture of the controller's status-bar and navigation-bar band now.
    static std::shared_ptr<TransitionAnimator> make(const std::shared_ptr<UIViewController>&);

    double duration() const { return m_duration; }
    void setDuration(double duration) { m_duration = duration; }
    const std::shared_ptr<UIImageView>& navigationBarSnapshot() const { return m_navigationBarSnapshot; }
    void setNavigationBarSnapshot(std::shared_ptr<UIImageView> snapshot)
    {
        m_navigationBarSnapshot = std::move(snapshot);
    }

    NSTimeInterval transitionDuration(UIViewControllerContextTransitioning*) override { return m_duration; }
    void animateTransition(UIViewControllerContextTransitioning&) override;
    // A push gets the cross-dissolve; anything else the platform's animation.
    std::shared_ptr<UIViewControllerAnimatedTransitioning> navigationControllerAnimationControllerForOperation(
        UINavigationController&, UINavigationControllerOperation, UIViewController&, UIViewController&) override;

private:
    TransitionAnimator() = default;

    double m_duration { 0.2 };
    std::shared_ptr<UIImageView> m_navigationBarSnapshot;
    std::weak_ptr<UINavigationController> m_navigationController;
};
