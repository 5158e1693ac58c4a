#include "platform/ui/UINavigationController.h"

#include "platform/foundation/NSLog.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UINavigationSlideAnimator.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIToolbar.h"
#include "platform/ui/UIView.h"
#include "platform/ui/UIViewAnimation.h"
#include "platform/ui/UIViewControllerTransitionContext.h"

#include <algorithm>
#include <utility>

namespace {

constexpr NSTimeInterval navigationBarHideDuration = 0.2;

UINavigationController::ShouldPopItemHandler& shouldPopItemHandler()
{
    static UINavigationController::ShouldPopItemHandler handler;
    return handler;
}

bool contains(const std::vector<std::shared_ptr<UIViewController>>& list, const UIViewController* controller)
{
    return std::any_of(list.begin(), list.end(), [&](auto& entry) { return entry.get() == controller; });
}

}

std::shared_ptr<UINavigationController> UINavigationController::make(
    std::shared_ptr<UIViewController> rootViewController, NavigationBarFactory navigationBarFactory)
{
    std::shared_ptr<UINavigationController> controller(new UINavigationController);
    controller->m_navigationBarFactory = std::move(navigationBarFactory);
    if (rootViewController)
        controller->setViewControllers({ std::move(rootViewController) }, false);
    return controller;
}

UINavigationController::~UINavigationController()
{
    if (m_watchdog)
        NSRunLoop::main().cancelTimer(m_watchdog);
}

void UINavigationController::setShouldPopItemHandler(ShouldPopItemHandler handler)
{
    shouldPopItemHandler() = std::move(handler);
}

void UINavigationController::loadView()
{
    auto view = UIView::make(UIScreen::mainScreen()->bounds());
    setView(view);
    m_containerView = UIView::make(view->bounds());
    m_containerView->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    view->addSubview(m_containerView);
    if (m_navigationBarFactory)
        m_navigationBar = m_navigationBarFactory();
    if (!m_navigationBar)
        m_navigationBar = UINavigationBar::make();
    m_navigationBar->setDelegate(sharedAs<UINavigationController>());
    m_navigationBar->setHidden(m_isNavigationBarHidden);
    view->addSubview(m_navigationBar);
    m_toolbar = UIToolbar::make();
    m_toolbar->setHidden(m_isToolbarHidden);
    view->addSubview(m_toolbar);
    if (!m_stack.empty())
        showTop(nullptr);
}

void UINavigationController::viewDidLayoutSubviews()
{
    auto view = viewIfLoaded();
    if (!view)
        return;
    CGRect bounds = view->bounds();
    m_containerView->setFrame(bounds);
    if (!m_isAnimatingNavigationBar)
        m_navigationBar->setFrame(navigationBarFrame());
    double bottom = view->safeAreaInsets().bottom;
    m_toolbar->setFrame(
        CGRectMake(0, bounds.size.height - UIToolbar::barHeight - bottom, bounds.size.width, UIToolbar::barHeight));
    if (!m_transition && m_shown && m_shown->viewIfLoaded())
        m_shown->viewIfLoaded()->setFrame(m_containerView->bounds());
}

CGRect UINavigationController::navigationBarFrame()
{
    auto view = viewIfLoaded();
    if (!view)
        return CGRectZero;
    return CGRectMake(0, view->safeAreaInsets().top, view->bounds().size.width, UINavigationBar::barHeight);
}

std::shared_ptr<UINavigationBar> UINavigationController::navigationBar()
{
    loadViewIfNeeded();
    return m_navigationBar;
}

std::shared_ptr<UIToolbar> UINavigationController::toolbar()
{
    loadViewIfNeeded();
    return m_toolbar;
}

std::shared_ptr<UIViewController> UINavigationController::topViewController() const
{
    return m_stack.empty() ? nullptr : m_stack.back();
}

std::shared_ptr<UIViewController> UINavigationController::visibleViewController() const
{
    if (auto presented = presentedViewController())
        return presented;
    return topViewController();
}

bool UINavigationController::isSelfOrAncestor(const UIViewController& controller) const
{
    for (auto ancestor = std::const_pointer_cast<UIViewController>(sharedAs<UIViewController>()); ancestor;
         ancestor = ancestor->parentViewController()) {
        if (ancestor.get() == &controller)
            return true;
    }
    return false;
}

void UINavigationController::setViewControllers(
    std::vector<std::shared_ptr<UIViewController>> controllers, bool animated)
{
    std::vector<std::shared_ptr<UIViewController>> stack;
    for (auto& controller : controllers) {
        if (!controller || contains(stack, controller.get()))
            continue;
        if (isSelfOrAncestor(*controller)) {
            NSLog("UINavigationController: a controller that contains the stack was left out of it");
            continue;
        }
        stack.push_back(controller);
    }
    if (stack.empty()) {
        NSLog("UINavigationController: an empty stack was refused");
        return;
    }
    changeStack(std::move(stack), animated);
}

void UINavigationController::pushViewController(const std::shared_ptr<UIViewController>& controller, bool animated)
{
    if (!controller)
        return;
    // It would contain itself, and every walk up its parents would go round for ever.
    if (isSelfOrAncestor(*controller)) {
        NSLog("UINavigationController: a push of a controller that contains the stack was refused");
        return;
    }
    if (contains(m_stack, controller.get())) {
        NSLog("UINavigationController: a push of a controller already on the stack was refused");
        return;
    }
    if (auto parent = controller->parentViewController(); parent && parent.get() != this) {
        NSLog("UINavigationController: a push of a controller contained elsewhere was refused");
        return;
    }
    auto stack = m_stack;
    stack.push_back(controller);
    changeStack(std::move(stack), animated);
}

std::shared_ptr<UIViewController> UINavigationController::popViewControllerAnimated(bool animated)
{
    if (m_stack.size() < 2) {
        NSLog("UINavigationController: a pop of the root controller was refused");
        return nullptr;
    }
    auto stack = m_stack;
    auto popped = stack.back();
    stack.pop_back();
    changeStack(std::move(stack), animated);
    return popped;
}

std::vector<std::shared_ptr<UIViewController>> UINavigationController::popToRootViewControllerAnimated(bool animated)
{
    if (m_stack.empty())
        return {};
    return popToViewController(m_stack.front().get(), animated);
}

std::vector<std::shared_ptr<UIViewController>> UINavigationController::popToViewController(
    const UIViewController* controller, bool animated)
{
    auto found = std::find_if(m_stack.begin(), m_stack.end(), [&](auto& entry) { return entry.get() == controller; });
    if (found == m_stack.end()) {
        NSLog("UINavigationController: a pop to a controller that is not on the stack was refused");
        return {};
    }
    std::vector<std::shared_ptr<UIViewController>> popped(found + 1, m_stack.end());
    if (popped.empty())
        return {};
    changeStack(std::vector<std::shared_ptr<UIViewController>>(m_stack.begin(), found + 1), animated);
    return popped;
}

void UINavigationController::changeStack(std::vector<std::shared_ptr<UIViewController>> stack, bool animated)
{
    auto keep = sharedAs<UINavigationController>();
    auto before = m_stack;
    commitStack(std::move(stack));
    if (!isViewLoaded()) {
        finishContainment();
        return;
    }
    if (m_transition || m_isStartingTransition) {
        m_stackEditedDuringTransition = true;
        return;
    }
    auto top = topViewController();
    auto operation = UINavigationControllerOperation::None;
    if (top != m_shown)
        operation = contains(before, top.get()) ? UINavigationControllerOperation::Pop
                                                : UINavigationControllerOperation::Push;
    if (animated && operation != UINavigationControllerOperation::None && canAnimate()) {
        runTransition(operation, m_shown, top, before);
        return;
    }
    finishContainment();
    showTop(m_shown);
}

void UINavigationController::commitStack(std::vector<std::shared_ptr<UIViewController>> stack)
{
    // The move callbacks may change the stack again: they see the new one, and the loops run over copies.
    auto previous = std::exchange(m_stack, stack);
    for (auto& controller : stack) {
        if (controller->parentViewController().get() != this) {
            m_pendingDidMove.push_back(controller);
            addChildViewController(controller);
        } else if (auto leaving = std::find(m_pendingRemoval.begin(), m_pendingRemoval.end(), controller);
                   leaving != m_pendingRemoval.end()) {
            // Back before its removal ended: it heard it would leave, so it hears that it stays.
            m_pendingRemoval.erase(leaving);
            m_pendingDidMove.push_back(controller);
            controller->willMoveToParentViewController(this);
        }
    }
    for (auto& controller : previous) {
        if (!contains(stack, controller.get())) {
            m_pendingRemoval.push_back(controller);
            controller->willMoveToParentViewController(nullptr);
        }
    }
}

void UINavigationController::finishContainment()
{
    if (m_transition)
        return;
    auto removals = std::move(m_pendingRemoval);
    auto arrivals = std::move(m_pendingDidMove);
    m_pendingRemoval.clear();
    m_pendingDidMove.clear();
    for (auto& controller : removals) {
        if (contains(m_stack, controller.get()) || controller->parentViewController().get() != this)
            continue;
        if (controller != m_shown) {
            if (auto view = controller->viewIfLoaded(); view && view->superview() == m_containerView)
                view->removeFromSuperview();
        }
        controller->removeFromParentViewController();
    }
    for (auto& controller : arrivals) {
        if (contains(m_stack, controller.get()) && controller->parentViewController().get() == this)
            controller->didMoveToParentViewController(this);
    }
}

bool UINavigationController::canAnimate()
{
    auto view = viewIfLoaded();
    return view && view->window() && hasAppeared() && m_shown;
}

std::vector<std::shared_ptr<UINavigationItem>> UINavigationController::stackItems() const
{
    std::vector<std::shared_ptr<UINavigationItem>> items;
    for (auto& controller : m_stack)
        items.push_back(controller->navigationItem());
    return items;
}

void UINavigationController::showTop(std::shared_ptr<UIViewController> shown)
{
    // A transition started meanwhile (from a callback) shows the top itself when it ends.
    if (m_transition)
        return;
    auto keep = sharedAs<UINavigationController>();
    auto top = topViewController();
    if (top && top != shown) {
        auto delegate = m_delegate.lock();
        bool isVisible = hasAppeared();
        bool isBecomingVisible = isAppearing();
        auto topView = top->view();
        if (delegate)
            delegate->navigationControllerWillShowViewController(*this, *top, false);
        if (isBecomingVisible && shown)
            shown->beginAppearanceTransition(false, false);
        if (shown) {
            if (auto view = shown->viewIfLoaded(); view && view->superview() == m_containerView)
                view->removeFromSuperview();
        }
        topView->setFrame(m_containerView->bounds());
        topView->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        m_containerView->addSubview(topView);
        m_shown = top;
        if (isBecomingVisible)
            top->beginAppearanceTransition(true, false);
        // While this controller itself is still appearing, its own end of the appearance ends the top's.
        if (isVisible) {
            if (shown)
                shown->endAppearanceTransition();
            top->endAppearanceTransition();
        }
        if (delegate)
            delegate->navigationControllerDidShowViewController(*this, *top, false);
    }
    if (!m_navigationBar->isInItemTransition() && m_navigationBar->items() != stackItems())
        m_navigationBar->setItems(stackItems(), false);
    updateToolbarItems();
}

void UINavigationController::runTransition(UINavigationControllerOperation operation,
    const std::shared_ptr<UIViewController>& from, const std::shared_ptr<UIViewController>& to,
    const std::vector<std::shared_ptr<UIViewController>>& stackBefore)
{
    // Until the context stands, a stack change from the callbacks below would start a second transition.
    m_isStartingTransition = true;
    m_stackEditedDuringTransition = false;
    to->loadViewIfNeeded();
    auto delegate = m_delegate.lock();
    std::shared_ptr<UIViewControllerAnimatedTransitioning> animator;
    std::shared_ptr<UIViewControllerInteractiveTransitioning> interactionController;
    if (delegate) {
        animator = delegate->navigationControllerAnimationControllerForOperation(*this, operation, *from, *to);
        if (animator)
            interactionController
                = delegate->navigationControllerInteractionControllerForAnimationController(*this, *animator);
    }
    if (!animator)
        animator = UINavigationSlideAnimator::make(operation);
    if (delegate)
        delegate->navigationControllerWillShowViewController(*this, *to, true);
    from->beginAppearanceTransition(false, true);
    to->beginAppearanceTransition(true, true);
    auto toView = to->view();
    toView->setFrame(m_containerView->bounds());
    toView->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);

    std::weak_ptr<UINavigationController> weakSelf = sharedAs<UINavigationController>();
    UIViewControllerTransitionContext::Handlers handlers;
    handlers.didUpdate = [weakSelf](double percent) {
        if (auto self = weakSelf.lock())
            self->m_navigationBar->setItemTransitionProgress(percent);
    };
    handlers.didDecide = [weakSelf](bool finishing) {
        auto self = weakSelf.lock();
        if (!self || !self->m_transition)
            return;
        self->m_navigationBar->setItemTransitionProgress(finishing ? 1 : 0);
        self->armWatchdog(self->m_transition->animator()->transitionDuration(self->m_transition.get()));
    };
    handlers.didComplete = [weakSelf, stackBefore](bool didComplete) {
        if (auto self = weakSelf.lock())
            self->transitionDidEnd(didComplete, stackBefore);
    };
    auto context = UIViewControllerTransitionContext::make(
        m_containerView, from, to, true, animator, interactionController, std::move(handlers));
    m_transition = context;
    m_isStartingTransition = false;
    m_navigationBar->beginItemTransition(
        stackItems(), operation == UINavigationControllerOperation::Push, interactionController == nullptr);
    if (!interactionController)
        armWatchdog(animator->transitionDuration(context.get()));
    context->start();
}

void UINavigationController::armWatchdog(NSTimeInterval duration)
{
    if (m_watchdog)
        NSRunLoop::main().cancelTimer(m_watchdog);
    std::weak_ptr<UINavigationController> weakSelf = sharedAs<UINavigationController>();
    std::weak_ptr<UIViewControllerTransitionContext> weakContext = m_transition;
    m_watchdog
        = NSRunLoop::main().scheduleAfter(std::max(0.0, duration) + transitionGracePeriod, [weakSelf, weakContext] {
              auto self = weakSelf.lock();
              auto context = weakContext.lock();
              if (!self || !context || self->m_transition != context || context->hasCompleted())
                  return;
              self->m_watchdog = {};
              NSLog("UINavigationController: a transition that its animator did not complete was completed");
              context->completeTransition(!context->transitionWasCancelled());
          });
}

void UINavigationController::transitionDidEnd(
    bool didComplete, const std::vector<std::shared_ptr<UIViewController>>& stackBefore)
{
    auto keep = sharedAs<UINavigationController>();
    auto context = std::move(m_transition);
    m_transition = nullptr;
    if (!context)
        return;
    if (m_watchdog) {
        NSRunLoop::main().cancelTimer(m_watchdog);
        m_watchdog = {};
    }
    auto from = context->viewControllerForKey(UITransitionContextKey::From);
    auto to = context->viewControllerForKey(UITransitionContextKey::To);
    auto fromView = context->viewForKey(UITransitionContextKey::From);
    auto toView = context->viewForKey(UITransitionContextKey::To);
    auto arrived = didComplete ? to : from;
    auto left = didComplete ? from : to;
    auto leftView = didComplete ? fromView : toView;
    auto arrivedView = didComplete ? toView : fromView;

    leftView->removeFromSuperview();
    if (arrivedView->superview() != m_containerView)
        m_containerView->addSubview(arrivedView);
    arrivedView->setFrame(m_containerView->bounds());
    m_shown = arrived;
    if (didComplete) {
        // Before the callbacks, which may start the next transition and its items.
        m_navigationBar->finishItemTransition();
        from->endAppearanceTransition();
        to->endAppearanceTransition();
    } else {
        to->beginAppearanceTransition(false, true);
        to->endAppearanceTransition();
        from->beginAppearanceTransition(true, true);
        from->endAppearanceTransition();
        m_navigationBar->cancelItemTransition();
        if (!m_stackEditedDuringTransition)
            commitStack(stackBefore);
    }
    if (didComplete) {
        if (auto delegate = m_delegate.lock())
            delegate->navigationControllerDidShowViewController(*this, *to, true);
    }
    finishContainment();
    showTop(m_shown);
}

void UINavigationController::setNavigationBarHidden(bool hidden, bool animated)
{
    loadViewIfNeeded();
    if (hidden == m_isNavigationBarHidden)
        return;
    m_isNavigationBarHidden = hidden;
    CGRect shownFrame = navigationBarFrame();
    CGRect hiddenFrame = CGRectOffset(shownFrame, 0, -CGRectGetMaxY(shownFrame));
    if (!animated || !viewIfLoaded()->window()) {
        m_navigationBar->setFrame(shownFrame);
        m_navigationBar->setHidden(hidden);
        return;
    }
    m_isAnimatingNavigationBar = true;
    m_navigationBar->setHidden(false);
    m_navigationBar->setFrame(hidden ? shownFrame : hiddenFrame);
    auto bar = m_navigationBar;
    std::weak_ptr<UINavigationController> weakSelf = sharedAs<UINavigationController>();
    UIViewAnimation::animateWithDuration(
        navigationBarHideDuration,
        [bar, hidden, shownFrame, hiddenFrame] { bar->setFrame(hidden ? hiddenFrame : shownFrame); },
        [weakSelf](bool) {
            auto self = weakSelf.lock();
            if (!self)
                return;
            self->m_isAnimatingNavigationBar = false;
            self->m_navigationBar->setFrame(self->navigationBarFrame());
            self->m_navigationBar->setHidden(self->m_isNavigationBarHidden);
        });
}

void UINavigationController::setToolbarHidden(bool hidden, bool)
{
    m_isToolbarHidden = hidden;
    if (m_toolbar)
        m_toolbar->setHidden(hidden);
}

void UINavigationController::toolbarItemsDidChange(bool) { updateToolbarItems(); }

void UINavigationController::updateToolbarItems()
{
    if (!m_toolbar)
        return;
    auto top = topViewController();
    m_toolbar->setItems(top ? top->toolbarItems() : std::vector<std::shared_ptr<UIBarButtonItem>> {});
}

bool UINavigationController::navigationBarShouldPopItem(UINavigationBar& bar, UINavigationItem& item)
{
    if (auto& handler = shouldPopItemHandler())
        return handler(*this, bar, item);
    if (m_stack.size() < bar.items().size())
        return true;
    popViewControllerAnimated(true);
    return false;
}
