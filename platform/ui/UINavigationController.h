#pragma once

#include "platform/foundation/NSRunLoop.h"
#include "platform/ui/UINavigationBarDelegate.h"
#include "platform/ui/UINavigationControllerDelegate.h"
#include "platform/ui/UIViewController.h"

#include <functional>
#include <memory>
#include <vector>

class UINavigationBar;
class UINavigationItem;
class UIToolbar;
class UIViewControllerTransitionContext;

// A stack of controllers of which the top one is shown, with a navigation bar above it (its items follow the
// stack) and an optional toolbar below it showing the top controller's toolbar items. Stack changes made with
// animation run as a transition: the delegate may supply an animator and an interaction controller (asked during
// the push or pop call), else the platform's slide plays. In order: the delegate's questions, willShow, the old
// top's viewWillDisappear, the new top's viewWillAppear, the transition, viewDidDisappear, viewDidAppear, didShow.
//
// While a transition runs, every other stack change (animated or not) changes the stack at once without disturbing
// the transition; when it ends, the top of the stack as it is then is shown without animation. A transition that is
// not completed within a few seconds after its animator's duration (after the interactive decision, for an
// interactive one) is completed with a log line. Pushing a controller already on the stack and popping the root are
// refused with a log line. Main thread only.
class UINavigationController : public UIViewController, public UINavigationBarDelegate {
public:
    using NavigationBarFactory = std::function<std::shared_ptr<UINavigationBar>()>;
    // What an application puts in place of the bar's Back question for every navigation controller.
    using ShouldPopItemHandler = std::function<bool(UINavigationController&, UINavigationBar&, UINavigationItem&)>;

    // How long past its duration a transition may go before it is completed for its animator.
    static constexpr NSTimeInterval transitionGracePeriod = 2;

    // The factory makes the bar (a subclass of the caller's); null makes a plain UINavigationBar.
    static std::shared_ptr<UINavigationController> make(
        std::shared_ptr<UIViewController> rootViewController = nullptr, NavigationBarFactory = nullptr);
    ~UINavigationController() override;

    const std::vector<std::shared_ptr<UIViewController>>& viewControllers() const { return m_stack; }
    // A list with duplicates keeps the first of each; animated plays a push when the new top was not on the stack,
    // else a pop.
    void setViewControllers(std::vector<std::shared_ptr<UIViewController>>, bool animated = false);
    void pushViewController(const std::shared_ptr<UIViewController>&, bool animated);
    std::shared_ptr<UIViewController> popViewControllerAnimated(bool animated);
    // The popped controllers, bottom first.
    std::vector<std::shared_ptr<UIViewController>> popToRootViewControllerAnimated(bool animated);
    std::vector<std::shared_ptr<UIViewController>> popToViewController(const UIViewController*, bool animated);
    std::shared_ptr<UIViewController> topViewController() const;
    // The controller presented over this one when there is one, else the top one.
    std::shared_ptr<UIViewController> visibleViewController() const;

    std::shared_ptr<UINavigationControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<UINavigationControllerDelegate>& delegate) { m_delegate = delegate; }
    bool isInTransition() const { return m_transition != nullptr; }

    std::shared_ptr<UINavigationBar> navigationBar();
    bool isNavigationBarHidden() const { return m_isNavigationBarHidden; }
    // Animated: the bar slides up out of the screen, or down into it, over 0.2 s.
    void setNavigationBarHidden(bool hidden, bool animated);
    std::shared_ptr<UIToolbar> toolbar();
    // Hidden by default.
    bool isToolbarHidden() const { return m_isToolbarHidden; }
    void setToolbarHidden(bool hidden, bool animated = false);
    // The top controller's toolbar items changed.
    void toolbarItemsDidChange(bool animated);

    // The bar's Back: answers YES when the stack has popped already (the bar pops its item itself), else pops the
    // top controller animated and answers NO. The application's handler, when set, answers instead.
    bool navigationBarShouldPopItem(UINavigationBar&, UINavigationItem&) override;
    static void setShouldPopItemHandler(ShouldPopItemHandler);

    void loadView() override;
    void viewDidLayoutSubviews() override;

protected:
    UINavigationController() = default;

private:
    // This controller, or one that contains it.
    bool isSelfOrAncestor(const UIViewController&) const;
    void changeStack(std::vector<std::shared_ptr<UIViewController>>, bool animated);
    // Containment for a new stack: willMove now, the rest in finishContainment().
    void commitStack(std::vector<std::shared_ptr<UIViewController>>);
    void finishContainment();
    void runTransition(UINavigationControllerOperation, const std::shared_ptr<UIViewController>& from,
        const std::shared_ptr<UIViewController>& to, const std::vector<std::shared_ptr<UIViewController>>& stackBefore);
    void transitionDidEnd(bool didComplete, const std::vector<std::shared_ptr<UIViewController>>& stackBefore);
    void armWatchdog(NSTimeInterval delay);
    // Shows the top of the stack in place of `shown`, without animation.
    void showTop(std::shared_ptr<UIViewController> shown);
    std::vector<std::shared_ptr<UINavigationItem>> stackItems() const;
    void updateToolbarItems();
    CGRect navigationBarFrame();
    bool canAnimate();

    std::vector<std::shared_ptr<UIViewController>> m_stack;
    // The controller whose view the container shows (the top once no transition runs).
    std::shared_ptr<UIViewController> m_shown;
    std::vector<std::shared_ptr<UIViewController>> m_pendingDidMove;
    std::vector<std::shared_ptr<UIViewController>> m_pendingRemoval;
    std::weak_ptr<UINavigationControllerDelegate> m_delegate;
    NavigationBarFactory m_navigationBarFactory;
    std::shared_ptr<UIView> m_containerView;
    std::shared_ptr<UINavigationBar> m_navigationBar;
    std::shared_ptr<UIToolbar> m_toolbar;
    std::shared_ptr<UIViewControllerTransitionContext> m_transition;
    bool m_isStartingTransition { false };
    bool m_stackEditedDuringTransition { false };
    NSRunLoop::TimerToken m_watchdog;
    bool m_isNavigationBarHidden { false };
    bool m_isAnimatingNavigationBar { false };
    bool m_isToolbarHidden { true };
};
