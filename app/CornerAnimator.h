#pragma once

#include "platform/graphics/CGRect.h"
#include "platform/ui/UINavigationControllerDelegate.h"
#include "platform/ui/UIViewControllerTransitioning.h"

#include <memory>

class UIImageView;
class UINavigationController;
class UIViewController;

// The transition between a screen showing the searched picture large and the results browser, which shows it small
// in a corner of its toolbar: forward, the picture lifts, shrinks and flies into the corner while the screens
// cross-fade; reversed, the corner image grows into the picture. It plays for a push or pop between one controller of
// each kind. The most recently made animator is kept alive by the class until its transition ends, since the
// navigation controller's delegate slot does not own it. Main thread only.
class CornerAnimator : public UINavigationControllerDelegate,
                       public UIViewControllerAnimatedTransitioning,
                       public std::enable_shared_from_this<CornerAnimator> {
public:
    static void replaceController(const std::shared_ptr<UIViewController>& oldController,
        const std::shared_ptr<UIViewController>& newController, double duration);

    // Takes the picture of the controller's bar band now and becomes the current corner animator.
    static std::shared_ptr<CornerAnimator> make(const std::shared_ptr<UIViewController>&);
    static std::shared_ptr<CornerAnimator> currentCornerAnimator();

    double duration() const { return m_duration; }
    void setDuration(double duration) { m_duration = duration; }
    bool isBlurred() const { return m_blurred; }
    void setBlurred(bool blurred) { m_blurred = blurred; }
    bool isReversed() const { return m_reversed; }
    void setReversed(bool reversed) { m_reversed = reversed; }
    double reversedDuration() const { return m_reversedDuration; }
    void setReversedDuration(double duration) { m_reversedDuration = duration; }
    const std::shared_ptr<UIImageView>& navigationBarSnapshot() const { return m_navigationBarSnapshot; }

    NSTimeInterval transitionDuration(UIViewControllerContextTransitioning*) override { return m_duration; }
    void animateTransition(UIViewControllerContextTransitioning&) override;
    // Each of x, y, width and height at least 0; a NaN becomes 0.
    static CGRect CGRectWithoutNaN(CGRect);
    std::shared_ptr<UIViewControllerAnimatedTransitioning> navigationControllerAnimationControllerForOperation(
        UINavigationController&, UINavigationControllerOperation, UIViewController& from,
        UIViewController& to) override;

private:
    CornerAnimator() = default;

    double m_duration { 0.3 };
    bool m_blurred { false };
    bool m_reversed { false };
    double m_reversedDuration { 0.3 };
    std::shared_ptr<UIImageView> m_navigationBarSnapshot;
};
