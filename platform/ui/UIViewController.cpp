#include "platform/ui/UIViewController.h"

#include "platform/foundation/NSLog.h"
#include "platform/ui/NSExtensionContext.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIView.h"
#include "platform/ui/UIViewAnimation.h"
#include "platform/ui/UIWindow.h"

#include <algorithm>

namespace {

constexpr NSTimeInterval presentationDuration = 0.3;
constexpr CGSize formSheetSize { 540, 620 };

}

std::shared_ptr<UIViewController> UIViewController::make()
{
    return std::shared_ptr<UIViewController>(new UIViewController);
}

UIViewController::~UIViewController()
{
    // Nothing can dismiss what a controller that goes was presenting: it leaves the window now.
    if (m_dimmingView)
        m_dimmingView->removeFromSuperview();
    auto presented = std::move(m_presented);
    if (!presented)
        return;
    bool wasAppearing = presented->isAppearing();
    if (wasAppearing)
        presented->beginAppearanceTransition(false, false);
    if (auto view = presented->viewIfLoaded())
        view->removeFromSuperview();
    if (wasAppearing)
        presented->endAppearanceTransition();
}

std::shared_ptr<UIView> UIViewController::view()
{
    loadViewIfNeeded();
    return m_view;
}

void UIViewController::loadViewIfNeeded()
{
    if (m_view)
        return;
    loadView();
    if (!m_view) {
        NSLog("UIViewController: loadView() set no view; a plain one stands in");
        UIViewController::loadView();
    }
    viewDidLoad();
}

void UIViewController::loadView() { setView(UIView::make(UIScreen::mainScreen()->bounds())); }

void UIViewController::setView(std::shared_ptr<UIView> view)
{
    if (m_view == view)
        return;
    if (m_view && m_view->viewController().get() == this)
        m_view->setViewController(nullptr);
    m_view = std::move(view);
    if (m_view)
        m_view->setViewController(shared_from_this());
}

void UIViewController::setTitle(std::string title)
{
    m_title = title;
    navigationItem()->setTitle(std::move(title));
}

std::shared_ptr<UINavigationItem> UIViewController::navigationItem()
{
    if (!m_navigationItem)
        m_navigationItem = UINavigationItem::make(m_title);
    return m_navigationItem;
}

void UIViewController::setToolbarItems(std::vector<std::shared_ptr<UIBarButtonItem>> items, bool animated)
{
    m_toolbarItems = std::move(items);
    if (auto navigation = navigationController(); navigation && navigation->topViewController().get() == this)
        navigation->toolbarItemsDidChange(animated);
}

void UIViewController::addChildViewController(const std::shared_ptr<UIViewController>& child)
{
    if (!child || child.get() == this)
        return;
    if (auto parent = child->parentViewController()) {
        if (parent.get() == this)
            return;
        child->willMoveToParentViewController(nullptr);
        child->removeFromParentViewController();
    }
    child->willMoveToParentViewController(this);
    m_children.push_back(child);
    child->m_parent = sharedAs<UIViewController>();
}

void UIViewController::removeFromParentViewController()
{
    auto parent = parentViewController();
    if (!parent)
        return;
    auto keep = sharedAs<UIViewController>();
    auto& siblings = parent->m_children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), keep), siblings.end());
    m_parent.reset();
    didMoveToParentViewController(nullptr);
}

std::shared_ptr<UINavigationController> UIViewController::navigationController() const
{
    for (auto controller = parentViewController(); controller; controller = controller->parentViewController()) {
        if (auto navigation = std::dynamic_pointer_cast<UINavigationController>(controller))
            return navigation;
    }
    return nullptr;
}

std::shared_ptr<UIViewController> UIViewController::outermostParent()
{
    auto controller = sharedAs<UIViewController>();
    while (auto parent = controller->parentViewController())
        controller = parent;
    return controller;
}

std::shared_ptr<UIViewController> UIViewController::presentedViewController() const
{
    auto controller = std::const_pointer_cast<UIViewController>(sharedAs<UIViewController>());
    while (auto parent = controller->parentViewController())
        controller = parent;
    return controller->m_presented;
}

void UIViewController::presentViewController(
    const std::shared_ptr<UIViewController>& controller, bool animated, Completion completion)
{
    if (!controller)
        return;
    auto presenter = outermostParent();
    if (presenter.get() != this) {
        presenter->presentViewController(controller, animated, std::move(completion));
        return;
    }
    if (m_presented && m_presented->m_isBeingDismissed) {
        std::weak_ptr<UIViewController> weakSelf = presenter;
        m_pendingPresentationWork.push_back([weakSelf, controller, animated, completion] {
            if (auto self = weakSelf.lock())
                self->presentViewController(controller, animated, completion);
        });
        return;
    }
    if (m_presented) {
        NSLog("UIViewController: a presentation was refused: this controller already presents another");
        return;
    }
    // One that presents in turn is on screen already, perhaps below this one: the two would hold each other.
    if (controller->m_presenting.lock() || controller->m_presented || controller->parentViewController()
        || controller == presenter) {
        NSLog("UIViewController: a presentation was refused: the controller is presented, presents or is contained "
              "already");
        return;
    }
    if (!m_view || !m_view->window()) {
        NSLog("UIViewController: a presentation was refused: the presenting view is not in a window");
        return;
    }
    presentNow(controller, animated, std::move(completion));
}

void UIViewController::presentNow(
    const std::shared_ptr<UIViewController>& controller, bool animated, Completion completion)
{
    auto window = m_view->window();
    auto self = sharedAs<UIViewController>();
    m_presented = controller;
    controller->m_presenting = self;
    controller->m_isBeingPresented = true;

    CGRect windowBounds = window->bounds();
    CGRect finalFrame = windowBounds;
    auto style = controller->modalPresentationStyle();
    if (style == UIModalPresentationStyle::OverCurrentContext)
        finalFrame = m_view->convertRectToView(m_view->bounds(), window.get());
    bool isTablet = UIDevice::currentDevice()->userInterfaceIdiom() == UIUserInterfaceIdiom::Pad;
    if (style == UIModalPresentationStyle::FormSheet && isTablet) {
        CGSize size { std::min(formSheetSize.width, windowBounds.size.width),
            std::min(formSheetSize.height, windowBounds.size.height) };
        finalFrame = CGRectMake((windowBounds.size.width - size.width) / 2,
            (windowBounds.size.height - size.height) / 2, size.width, size.height);
        m_dimmingView = UIView::make(windowBounds);
        m_dimmingView->setBackgroundColor(UIColor::colorWithWhite(0, 0.4));
        m_dimmingView->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        window->addSubview(m_dimmingView);
    }
    bool coversPresenter = style == UIModalPresentationStyle::FullScreen;

    auto presentedView = controller->view();
    if (coversPresenter)
        beginAppearanceTransition(false, animated);
    controller->beginAppearanceTransition(true, animated);
    window->addSubview(presentedView);

    std::weak_ptr<UIViewController> weakSelf = self;
    auto finish = [weakSelf, controller, coversPresenter, completion] {
        controller->m_isBeingPresented = false;
        auto self = weakSelf.lock();
        if (self && coversPresenter)
            self->endAppearanceTransition();
        controller->endAppearanceTransition();
        if (completion)
            completion();
        if (self)
            self->runPendingPresentationWork();
    };
    if (!animated) {
        presentedView->setFrame(finalFrame);
        finish();
        return;
    }
    presentedView->setFrame(CGRectOffset(finalFrame, 0, windowBounds.size.height));
    auto dimmingView = m_dimmingView;
    if (dimmingView)
        dimmingView->setAlpha(0);
    UIViewAnimation::animateWithDuration(
        presentationDuration, 0, UIViewAnimationOptionCurveEaseOut,
        [presentedView, dimmingView, finalFrame] {
            presentedView->setFrame(finalFrame);
            if (dimmingView)
                dimmingView->setAlpha(1);
        },
        [finish](bool) { finish(); });
}

void UIViewController::dismissViewControllerAnimated(bool animated, Completion completion)
{
    auto root = outermostParent();
    if (root->m_presented) {
        root->dismissNow(animated, std::move(completion));
        return;
    }
    if (auto presenter = root->m_presenting.lock())
        presenter->dismissNow(animated, std::move(completion));
}

void UIViewController::dismissNow(bool animated, Completion completion)
{
    auto presented = m_presented;
    if (presented->m_isBeingDismissed) {
        NSLog("UIViewController: a dismissal was refused: the controller is being dismissed already");
        return;
    }
    std::weak_ptr<UIViewController> weakSelf = sharedAs<UIViewController>();
    if (presented->m_isBeingPresented) {
        m_pendingPresentationWork.push_back([weakSelf, animated, completion] {
            if (auto self = weakSelf.lock(); self && self->m_presented)
                self->dismissNow(animated, completion);
        });
        return;
    }
    if (presented->m_presented)
        presented->dismissNow(false, nullptr);

    presented->m_isBeingDismissed = true;
    bool coversPresenter = presented->modalPresentationStyle() == UIModalPresentationStyle::FullScreen;
    presented->beginAppearanceTransition(false, animated);
    if (coversPresenter)
        beginAppearanceTransition(true, animated);

    auto presentedView = presented->view();
    auto dimmingView = std::move(m_dimmingView);
    auto finish = [weakSelf, presented, presentedView, dimmingView, coversPresenter, completion] {
        presentedView->removeFromSuperview();
        if (dimmingView)
            dimmingView->removeFromSuperview();
        presented->m_isBeingDismissed = false;
        presented->m_presenting.reset();
        auto self = weakSelf.lock();
        if (self && self->m_presented == presented)
            self->m_presented = nullptr;
        presented->endAppearanceTransition();
        if (self && coversPresenter)
            self->endAppearanceTransition();
        if (completion)
            completion();
        if (self)
            self->runPendingPresentationWork();
    };
    auto window = presentedView->window();
    if (!animated || !window) {
        finish();
        return;
    }
    CGRect endFrame = CGRectOffset(presentedView->frame(), 0, window->bounds().size.height);
    UIViewAnimation::animateWithDuration(
        presentationDuration, 0, UIViewAnimationOptionCurveEaseIn,
        [presentedView, dimmingView, endFrame] {
            presentedView->setFrame(endFrame);
            if (dimmingView)
                dimmingView->setAlpha(0);
        },
        [finish](bool) { finish(); });
}

void UIViewController::runPendingPresentationWork()
{
    auto work = std::move(m_pendingPresentationWork);
    m_pendingPresentationWork.clear();
    for (auto& block : work)
        block();
}

void UIViewController::beginAppearanceTransition(bool appearing, bool animated)
{
    if (appearing == isAppearing())
        return;
    loadViewIfNeeded();
    auto keep = sharedAs<UIViewController>();
    m_appearance = appearing ? Appearance::Appearing : Appearance::Disappearing;
    m_appearanceAnimated = animated;
    if (appearing)
        viewWillAppear(animated);
    else
        viewWillDisappear(animated);
    auto children = m_children;
    for (auto& child : children) {
        if (child->m_view && child->m_view->isDescendantOfView(m_view.get()))
            child->beginAppearanceTransition(appearing, animated);
    }
}

void UIViewController::endAppearanceTransition()
{
    auto keep = sharedAs<UIViewController>();
    bool animated = m_appearanceAnimated;
    if (m_appearance == Appearance::Appearing) {
        m_appearance = Appearance::Appeared;
        viewDidAppear(animated);
    } else if (m_appearance == Appearance::Disappearing) {
        m_appearance = Appearance::Disappeared;
        viewDidDisappear(animated);
    } else {
        return;
    }
    auto children = m_children;
    for (auto& child : children) {
        if (child->m_appearance == Appearance::Appearing || child->m_appearance == Appearance::Disappearing)
            child->endAppearanceTransition();
    }
}

void UIViewController::viewWillTransitionToSize(CGSize size)
{
    auto children = m_children;
    for (auto& child : children)
        child->viewWillTransitionToSize(size);
    if (m_presented)
        m_presented->viewWillTransitionToSize(size);
}

std::shared_ptr<UIResponder> UIViewController::nextResponder() const
{
    if (m_view) {
        if (auto superview = m_view->superview())
            return superview;
    }
    if (auto presenter = m_presenting.lock())
        return presenter;
    return parentViewController();
}

namespace {

// Main thread only, like every controller.
UIViewController::StatusBarHiddenDefault& statusBarHiddenDefault()
{
    static UIViewController::StatusBarHiddenDefault answer;
    return answer;
}

}

bool UIViewController::prefersStatusBarHidden() const
{
    auto& answer = statusBarHiddenDefault();
    return answer ? answer(*this) : false;
}

void UIViewController::setStatusBarHiddenDefault(StatusBarHiddenDefault answer)
{
    statusBarHiddenDefault() = std::move(answer);
}

const std::shared_ptr<NSExtensionContext>& UIViewController::extensionContext() const
{
    if (m_extensionContext)
        return m_extensionContext;
    if (auto parent = parentViewController())
        return parent->extensionContext();
    if (auto presenting = presentingViewController())
        return presenting->extensionContext();
    return m_extensionContext;
}
