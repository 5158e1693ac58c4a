#include "app/PushAnimator.h"

#include "app/App.h"
#include "app/PushAnimatorToViewController.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/graphics/CGBitmapContext.h"
#include "platform/ui/CAAnimation.h"
#include "platform/ui/CABasicAnimation.h"
#include "platform/ui/CADisplayLink.h"
#include "platform/ui/CALayer.h"
#include "platform/ui/CAMediaTimingFunction.h"
#include "platform/ui/UIGraphics.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UITapGestureRecognizer.h"
#include "platform/ui/UITouch.h"
#include "platform/ui/UIView.h"
#include "platform/ui/UIViewAnimation.h"
#include "platform/ui/UIViewContentMode.h"
#include "platform/ui/UIWindow.h"

#include <algorithm>
#include <cmath>

namespace {

// One step of a float: a progress this close to 1 counts as the end, and the last report stays just below it.
constexpr double progressEpsilon = 1.1920928955078125e-7;
constexpr double shadowWidth = 9;
constexpr int64_t wrapperTag = 123;

// The shadow along the new screen's left edge: darkest where it meets the screen, fading out to the left. Drawn
// once, as a ramp of one-point columns.
std::shared_ptr<const UIImage> shadowImage()
{
    static const std::shared_ptr<const UIImage> image = [] {
        UIGraphicsBeginImageContextWithOptions(CGSizeMake(shadowWidth, 1), false, 0);
        std::shared_ptr<const UIImage> drawn;
        if (auto* context = UIGraphicsGetCurrentContext()) {
            for (int column = 0; column < int(shadowWidth); ++column) {
                double strength = (column + 1) / shadowWidth;
                context->fillRect(CGRectMake(column, 0, 1, 1), UIColor::colorWithWhite(0, 0.5 * strength * strength));
            }
            drawn = UIGraphicsGetImageFromCurrentImageContext();
        }
        UIGraphicsEndImageContext();
        return drawn;
    }();
    return image;
}

}

void PushAnimator::pushViewController(const std::shared_ptr<UIViewController>& controller,
    const std::shared_ptr<UINavigationController>& navigationController, bool animated)
{
    if (!controller || !navigationController)
        return;
    auto animator = make();
    if (animated && dynamic_cast<PushAnimatorToViewController*>(controller.get()))
        navigationController->setDelegate(animator);
    navigationController->pushViewController(controller, animated);
    navigationController->setDelegate(nullptr);
}

std::shared_ptr<PushAnimator> PushAnimator::make() { return std::shared_ptr<PushAnimator>(new PushAnimator); }

PushAnimatorToViewController* PushAnimator::destination() const
{
    return dynamic_cast<PushAnimatorToViewController*>(m_toViewController.lock().get());
}

void PushAnimator::startInteractiveTransition(UIViewControllerContextTransitioning& context)
{
    std::weak_ptr<PushAnimator> weakSelf = weak_from_this();
    m_displayLink = CADisplayLink::make([weakSelf](CADisplayLink& link) {
        if (auto self = weakSelf.lock())
            self->tick(link);
    });
    auto toController = context.viewControllerForKey(UITransitionContextKey::To);
    m_toViewController = toController;
    m_context = context.shared_from_this();

    auto container = context.containerView();
    auto fromView = context.viewForKey(UITransitionContextKey::From);
    m_toView = context.viewForKey(UITransitionContextKey::To);
    m_container = container;
    if (!container || !fromView || !m_toView) {
        context.completeTransition(true);
        return;
    }

    m_tap = UITapGestureRecognizer::make();
    m_tap->setDelegate(shared_from_this());
    if (auto window = container->window())
        window->addGestureRecognizer(m_tap);

    m_veil = UIView::make(fromView->frame());
    m_veil->setBackgroundColor(UIColor::grayColor());
    CGRect toFrame = m_toView->frame();
    m_wrapper = UIView::make(toFrame);
    m_wrapper->layer().setOpaque(true);
    m_wrapper->setTag(wrapperTag);
    m_shadow = UIImageView::make(CGRectMake(-shadowWidth, 0, shadowWidth, toFrame.size.height));
    m_shadow->setImage(shadowImage());
    m_shadow->setContentMode(UIViewContentMode::ScaleToFill);
    m_wrapper->addSubview(m_shadow);
    m_toView->setFrame(CGRectMake(0, 0, toFrame.size.width, toFrame.size.height));
    m_wrapper->addSubview(m_toView);

    container->insertSubviewAboveSubview(m_wrapper, fromView.get());
    container->insertSubviewAboveSubview(m_veil, fromView.get());
    fromView->layer().setShouldRasterize(true);
    m_fromView = fromView;

    // The bar takes no touches while the push runs.
    auto navigationController = toController ? toController->navigationController() : nullptr;
    if (navigationController) {
        m_guard = UIView::make(navigationController->navigationBar()->frame());
        navigationController->view()->addSubview(m_guard);
    }

    m_finishBlock = [weakSelf] {
        if (auto self = weakSelf.lock())
            self->finish();
    };

    m_wrapper->setFrame(CGRectMake(toFrame.size.width, 0, toFrame.size.width, toFrame.size.height));
    auto wrapper = m_wrapper;
    CGRect fromFrame = fromView->frame();
    UIViewAnimation::animateWithDuration(
        m_duration, 0, 500, 0, UIViewAnimationOptionNone, [wrapper, fromView, fromFrame, toFrame] {
            wrapper->setFrame(CGRectMake(0, 0, toFrame.size.width, toFrame.size.height));
            fromView->setFrame(CGRectMake(-0.3 * fromFrame.size.width, 0, fromFrame.size.width, fromFrame.size.height));
        });

    m_veil->setAlpha(0);
    m_shadow->setAlpha(0.1);
    auto veil = m_veil;
    auto shadow = m_shadow;
    auto finishBlock = m_finishBlock;
    UIViewAnimation::animateWithDuration(
        m_duration, 0, UIViewAnimationOptionCurveEaseOut | UIViewAnimationOptionAllowUserInteraction,
        [veil, shadow] {
            veil->setAlpha(0.3);
            shadow->setAlpha(0.6);
        },
        [finishBlock](bool finished) {
            if (finished)
                finishBlock();
        });

    if (auto* destination = this->destination())
        destination->didStartPushAnimations(m_duration);

    m_animationStart = CACurrentMediaTime();
    m_displayLink->addToRunLoop(NSRunLoop::main());
}

void PushAnimator::tick(CADisplayLink& link)
{
    auto self = shared_from_this();
    fixBackButtonAnimation();
    double progress = std::min(1.0, (link.timestamp() - m_animationStart) / m_transitionDuration);
    auto context = m_context.lock();
    if (std::abs(progress - 1) > progressEpsilon) {
        if (context)
            context->updateInteractiveTransition(progress);
        return;
    }
    link.invalidate();
    m_finishedInteractiveTransition = true;
    if (context)
        context->finishInteractiveTransition();
}

void PushAnimator::finish()
{
    // Reached by a tap and again by the end of the veil animation: only the first run counts.
    if (m_didFinish)
        return;
    m_didFinish = true;
    auto self = shared_from_this();

    if (auto fromView = m_fromView.lock())
        fromView->layer().setShouldRasterize(false);
    if (m_displayLink)
        m_displayLink->invalidate();
    if (m_guard)
        m_guard->removeFromSuperview();
    m_veil->removeFromSuperview();
    m_wrapper->removeFromSuperview();
    if (auto container = m_container.lock())
        container->addSubview(m_toView);
    if (auto view = m_tap->view())
        view->removeGestureRecognizer(m_tap.get());

    auto context = m_context.lock();
    if (context && !m_finishedInteractiveTransition) {
        context->updateInteractiveTransition(1 - progressEpsilon);
        context->finishInteractiveTransition();
    }
    if (context)
        context->completeTransition(true);
    if (auto toController = m_toViewController.lock()) {
        if (auto navigationController = toController->navigationController())
            navigationController->setDelegate(nullptr);
    }
}

std::shared_ptr<UIView> PushAnimator::backButton() const
{
    auto toController = m_toViewController.lock();
    auto navigationController = toController ? toController->navigationController() : nullptr;
    if (!navigationController)
        return nullptr;
    static const std::string name = std::string("UINavigation") + "ItemButtonView";
    for (auto& subview : navigationController->navigationBar()->subviews()) {
        if (subview->className() == name)
            return subview;
    }
    return nullptr;
}

void PushAnimator::fixBackButtonAnimation()
{
    if (m_fixedBackButtonAnimation)
        return;
    m_fixedBackButtonAnimation = true;
    auto button = backButton();
    if (!button)
        return;
    auto animation = std::dynamic_pointer_cast<CABasicAnimation>(button->layer().animationForKey("position"));
    auto defaultTiming = CAMediaTimingFunction::functionWithName(kCAMediaTimingFunctionDefault);
    if (!animation || animation->timingFunction() == defaultTiming)
        return;
    // The back button's own curve lags behind the bar's other items; give it the default one.
    auto replacement = CABasicAnimation::make(animation->keyPath());
    replacement->setFromValue(animation->fromValue());
    replacement->setToValue(animation->toValue());
    replacement->setDuration(animation->duration());
    replacement->setDelegate(animation->delegate());
    replacement->setFillMode(animation->fillMode());
    replacement->setTimingFunction(defaultTiming);
    std::string keyPath = animation->keyPath();
    button->layer().removeAnimationForKey(keyPath);
    button->layer().addAnimation(replacement, keyPath);
}

bool PushAnimator::gestureRecognizerShouldReceiveTouch(UIGestureRecognizer&, UITouch& touch)
{
    auto container = m_container.lock();
    if (!container || !m_wrapper || !m_toView || m_touchHandled || m_didFinish)
        return false;
    CGPoint point = touch.locationInView(container.get());
    // Where the new screen is shown now, not where its animation is going.
    CGRect wrapperShown = m_wrapper->layer().presentationState().frame();
    CGRect shown = m_toView->layer().presentationState().frame();
    shown.origin.x += wrapperShown.origin.x;
    shown.origin.y += wrapperShown.origin.y;
    if (!CGRectContainsPoint(shown, point))
        return false;
    m_touchHandled = true;
    auto self = shared_from_this();
    App::runAfter(0.1, [self] {
        if (self->m_finishBlock)
            self->m_finishBlock();
        if (auto* destination = self->destination())
            destination->touched();
    });
    return false;
}

std::shared_ptr<UIViewControllerAnimatedTransitioning>
PushAnimator::navigationControllerAnimationControllerForOperation(
    UINavigationController&, UINavigationControllerOperation, UIViewController&, UIViewController&)
{
    return shared_from_this();
}
