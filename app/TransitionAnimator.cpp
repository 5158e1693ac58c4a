#include "app/TransitionAnimator.h"

#include "app/App.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIView.h"
#include "platform/ui/UIViewAnimation.h"

void TransitionAnimator::replaceController(const std::shared_ptr<UIViewController>& oldController,
    const std::shared_ptr<UIViewController>& newController, bool animated)
{
    if (!oldController || !newController)
        return;
    auto navigationController = oldController->navigationController();
    if (!navigationController)
        return;
    if (animated) {
        auto animator = make(oldController);
        navigationController->setDelegate(animator);
        navigationController->pushViewController(newController, true);
    } else {
        navigationController->pushViewController(newController, false);
    }
    App::removeViewController(oldController, *navigationController);
}

std::shared_ptr<TransitionAnimator> TransitionAnimator::make(const std::shared_ptr<UIViewController>& controller)
{
    auto animator = std::shared_ptr<TransitionAnimator>(new TransitionAnimator);
    if (!controller)
        return animator;
    animator->m_navigationController = controller->navigationController();
    auto image = App::snapshotForNavigationBar(*controller);
    animator->m_navigationBarSnapshot = UIImageView::makeWithImage(image);
    if (image)
        animator->m_navigationBarSnapshot->setFrame(CGRectMake(0, 0, image->size().width, image->size().height));
    return animator;
}

std::shared_ptr<UIViewControllerAnimatedTransitioning>
TransitionAnimator::navigationControllerAnimationControllerForOperation(UINavigationController& navigationController,
    UINavigationControllerOperation operation, UIViewController&, UIViewController&)
{
    if (operation != UINavigationControllerOperation::Push)
        return nullptr;
    if (m_navigationBarSnapshot)
        navigationController.view()->addSubview(m_navigationBarSnapshot);
    return shared_from_this();
}

void TransitionAnimator::animateTransition(UIViewControllerContextTransitioning& context)
{
    auto self = shared_from_this();
    auto contextPointer = context.shared_from_this();
    auto container = context.containerView();
    auto fromView = context.viewForKey(UITransitionContextKey::From);
    auto toView = context.viewForKey(UITransitionContextKey::To);
    auto toController = context.viewControllerForKey(UITransitionContextKey::To);
    if (!container || !fromView || !toView || !toController) {
        if (m_navigationBarSnapshot)
            m_navigationBarSnapshot->removeFromSuperview();
        context.completeTransition(true);
        return;
    }
    toView->setFrame(context.finalFrameForViewController(*toController));
    container->insertSubviewBelowSubview(toView, fromView.get());

    // Over the live bar, which shows the new screen's items already.
    if (auto snapshot = m_navigationBarSnapshot) {
        if (auto navigationController = m_navigationController.lock()) {
            auto navigationView = navigationController->view();
            if (snapshot->superview() != navigationView)
                navigationView->addSubview(snapshot);
            navigationView->bringSubviewToFront(snapshot.get());
        }
        UIViewAnimation::animateWithDuration(
            m_duration, [snapshot] { snapshot->setAlpha(0); }, [snapshot](bool) { snapshot->removeFromSuperview(); });
    }

    std::weak_ptr<UIViewController> weakTo = toController;
    UIViewAnimation::transitionFromView(fromView, toView, m_duration, UIViewAnimationOptionTransitionCrossDissolve,
        [self, contextPointer, weakTo](bool) {
            contextPointer->completeTransition(!contextPointer->transitionWasCancelled());
            if (auto to = weakTo.lock()) {
                if (auto navigationController = to->navigationController())
                    navigationController->setDelegate(nullptr);
            }
        });
}
