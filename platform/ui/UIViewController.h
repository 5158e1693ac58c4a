#pragma once

#include "platform/graphics/CGRect.h"
#include "platform/ui/UIResponder.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class NSExtensionContext;
class UIBarButtonItem;
class UINavigationController;
class UINavigationItem;
class UIView;

enum class UIModalPresentationStyle {
    // Covers the window; the presenter disappears underneath.
    FullScreen,
    // A centred sheet over a dimmed window on a tablet, the whole window on a phone; the presenter stays.
    FormSheet,
    // Covers the presenter's view only, which stays shown underneath.
    OverCurrentContext,
};

enum class UIStatusBarStyle {
    Default,
    LightContent,
};

// Manages one screen's view: loads it on first use, hears when it appears and disappears, holds the screen's title,
// navigation item and toolbar items, contains child controllers and presents other controllers modally.
//
// The view is made by loadView() the first time view() is asked for, then viewDidLoad() runs. Appearance callbacks
// come in pairs, each will- before the change and did- after it; a controller that appears while another
// disappears hears viewWillAppear after the other's viewWillDisappear, and viewDidAppear after its viewDidDisappear.
// The controller's view calls viewWillLayoutSubviews() and viewDidLayoutSubviews() around its own layout.
//
// Presentation: presentViewController() shows another controller above this one's screen, sliding up from the
// bottom when animated (0.3 s). The presenting controller is the outermost parent of the receiver. A presentation
// asked for while that controller's presented controller is being dismissed waits for the dismissal to end; one
// asked for while a controller is presented or being presented is refused with a log line, and its completion
// does not run. A controller released while it presents takes the presented controller off the window, which hears
// it disappear. Main thread only.
class UIViewController : public UIResponder {
public:
    using Completion = std::function<void()>;

    static std::shared_ptr<UIViewController> make();
    ~UIViewController() override;

    // Loads the view when needed.
    std::shared_ptr<UIView> view();
    std::shared_ptr<UIView> viewIfLoaded() const { return m_view; }
    bool isViewLoaded() const { return m_view != nullptr; }
    void loadViewIfNeeded();
    // Called by loadView() overrides; the view then belongs to this controller.
    void setView(std::shared_ptr<UIView>);

    // Setting the title sets the navigation item's title too.
    const std::string& title() const { return m_title; }
    void setTitle(std::string);
    std::shared_ptr<UINavigationItem> navigationItem();
    const std::vector<std::shared_ptr<UIBarButtonItem>>& toolbarItems() const { return m_toolbarItems; }
    void setToolbarItems(std::vector<std::shared_ptr<UIBarButtonItem>>, bool animated = false);

    // Containment.
    std::shared_ptr<UIViewController> parentViewController() const { return m_parent.lock(); }
    const std::vector<std::shared_ptr<UIViewController>>& childViewControllers() const { return m_children; }
    // Calls willMoveToParentViewController(this) on the child; the caller adds the child's view and then calls
    // didMoveToParentViewController(this). A child of another parent leaves that one first.
    void addChildViewController(const std::shared_ptr<UIViewController>&);
    // Calls didMoveToParentViewController(nullptr); the caller calls willMove... first, as on the platform.
    void removeFromParentViewController();
    // The nearest navigation controller among this controller and its parents.
    std::shared_ptr<UINavigationController> navigationController() const;

    // Presentation (see the class comment).
    UIModalPresentationStyle modalPresentationStyle() const { return m_modalPresentationStyle; }
    void setModalPresentationStyle(UIModalPresentationStyle style) { m_modalPresentationStyle = style; }
    void presentViewController(const std::shared_ptr<UIViewController>&, bool animated, Completion = nullptr);
    // Dismisses the controller this one presented, or else the one that presents this one, with whatever it
    // presented in turn. Nothing to dismiss: nothing happens and the completion does not run.
    void dismissViewControllerAnimated(bool animated, Completion = nullptr);
    std::shared_ptr<UIViewController> presentedViewController() const;
    std::shared_ptr<UIViewController> presentingViewController() const { return m_presenting.lock(); }
    bool isBeingPresented() const { return m_isBeingPresented; }
    bool isBeingDismissed() const { return m_isBeingDismissed; }

    // Status bar. A controller that does not decide for itself answers through the installed default (NO until an
    // application installs one), the way a category on every controller would.
    virtual bool prefersStatusBarHidden() const;
    using StatusBarHiddenDefault = std::function<bool(const UIViewController&)>;
    static void setStatusBarHiddenDefault(StatusBarHiddenDefault);
    virtual UIStatusBarStyle preferredStatusBarStyle() const { return UIStatusBarStyle::Default; }
    // Asks the window to read the two above again; counted for the host and tests.
    void setNeedsStatusBarAppearanceUpdate() { ++m_statusBarAppearanceUpdates; }
    int64_t statusBarAppearanceUpdateCount() const { return m_statusBarAppearanceUpdates; }

    // The size the controller asks its container for; zero when it asks for none. A widget host reads it.
    CGSize preferredContentSize() const { return m_preferredContentSize; }
    void setPreferredContentSize(CGSize size) { m_preferredContentSize = size; }

    // Set by the extension host on its root; every controller inside the root's hierarchy (children, presented
    // ones) answers the root's. Null in the application.
    const std::shared_ptr<NSExtensionContext>& extensionContext() const;
    void setExtensionContext(std::shared_ptr<NSExtensionContext> context) { m_extensionContext = std::move(context); }

    // Appearance driving, for containers: begin calls the will- callback, end the matching did- one. A begin while
    // the controller already is (or is becoming) in that state does nothing, so callbacks never repeat.
    void beginAppearanceTransition(bool isAppearing, bool animated);
    void endAppearanceTransition();
    bool isAppearing() const { return m_appearance == Appearance::Appearing || m_appearance == Appearance::Appeared; }
    // Appeared, and not disappearing.
    bool hasAppeared() const { return m_appearance == Appearance::Appeared; }

    // The view's superview, or the presenting controller for a presented one.
    std::shared_ptr<UIResponder> nextResponder() const override;

    // Hooks. The base loadView() makes a plain view of the screen's size; the others do nothing, except
    // viewWillTransitionToSize(), which passes the size on to the children and the presented controller.
    virtual void loadView();
    virtual void viewDidLoad() { }
    virtual void viewWillAppear(bool /*animated*/) { }
    virtual void viewDidAppear(bool /*animated*/) { }
    virtual void viewWillDisappear(bool /*animated*/) { }
    virtual void viewDidDisappear(bool /*animated*/) { }
    virtual void viewWillLayoutSubviews() { }
    virtual void viewDidLayoutSubviews() { }
    virtual void viewWillTransitionToSize(CGSize);
    virtual void willMoveToParentViewController(UIViewController* /*parent*/) { }
    virtual void didMoveToParentViewController(UIViewController* /*parent*/) { }

protected:
    UIViewController() = default;

private:
    enum class Appearance {
        Disappeared,
        Appearing,
        Appeared,
        Disappearing,
    };

    std::shared_ptr<UIViewController> outermostParent();
    void presentNow(const std::shared_ptr<UIViewController>&, bool animated, Completion);
    void dismissNow(bool animated, Completion);
    void runPendingPresentationWork();

    std::shared_ptr<UIView> m_view;
    std::string m_title;
    std::shared_ptr<UINavigationItem> m_navigationItem;
    std::vector<std::shared_ptr<UIBarButtonItem>> m_toolbarItems;
    std::weak_ptr<UIViewController> m_parent;
    std::vector<std::shared_ptr<UIViewController>> m_children;
    UIModalPresentationStyle m_modalPresentationStyle { UIModalPresentationStyle::FullScreen };
    std::shared_ptr<UIViewController> m_presented;
    std::weak_ptr<UIViewController> m_presenting;
    // Behind a form sheet on a tablet.
    std::shared_ptr<UIView> m_dimmingView;
    bool m_isBeingPresented { false };
    bool m_isBeingDismissed { false };
    // Presentations asked for during a dismissal, run when it ends.
    std::vector<std::function<void()>> m_pendingPresentationWork;
    Appearance m_appearance { Appearance::Disappeared };
    bool m_appearanceAnimated { false };
    int64_t m_statusBarAppearanceUpdates { 0 };
    std::shared_ptr<NSExtensionContext> m_extensionContext;
    CGSize m_preferredContentSize {};
};
