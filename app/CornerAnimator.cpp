#include "app/CornerAnimator.h"

#include "app/App.h"
#include "app/CGSizeGeometry.h"
#include "app/CornerAnimatorWithCornerViewController.h"
#include "app/CornerAnimatorWithImageViewController.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/CABasicAnimation.h"
#include "platform/ui/CAKeyframeAnimation.h"
#include "platform/ui/CALayer.h"
#include "platform/ui/UIBlurEffect.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIView.h"
#include "platform/ui/UIViewAnimation.h"
#include "platform/ui/UIVisualEffectView.h"

#include <algorithm>
#include <cmath>

namespace {

std::shared_ptr<CornerAnimator>& current()
{
    static std::shared_ptr<CornerAnimator> animator;
    return animator;
}

double withoutNaN(double value) { return std::isnan(value) ? 0 : std::max(value, 0.0); }

// The corner image, or the button that carries it: that is what the user sees.
std::shared_ptr<UIView> cornerShownView(const std::shared_ptr<UIImageView>& corner)
{
    auto superview = corner->superview();
    if (superview && dynamic_cast<UIButton*>(superview.get()))
        return superview;
    return corner;
}

CGRect cornerRect(const UIImageView& corner, const UIView& cornerSideView)
{
    auto superview = corner.superview();
    return superview ? superview->convertRectToView(corner.frame(), &cornerSideView) : corner.frame();
}

}

void CornerAnimator::replaceController(const std::shared_ptr<UIViewController>& oldController,
    const std::shared_ptr<UIViewController>& newController, double duration)
{
    if (!oldController || !newController)
        return;
    auto navigationController = oldController->navigationController();
    if (!navigationController)
        return;
    auto animator = make(oldController);
    animator->setDuration(duration);
    navigationController->setDelegate(animator);
    navigationController->pushViewController(newController, true);
    App::removeViewController(oldController, *navigationController);
}

std::shared_ptr<CornerAnimator> CornerAnimator::make(const std::shared_ptr<UIViewController>& controller)
{
    auto animator = std::shared_ptr<CornerAnimator>(new CornerAnimator);
    auto image = controller ? App::snapshotForNavigationBar(*controller) : nullptr;
    animator->m_navigationBarSnapshot = UIImageView::makeWithImage(image);
    if (image)
        animator->m_navigationBarSnapshot->setFrame(CGRectMake(0, 0, image->size().width, image->size().height));
    current() = animator;
    return animator;
}

std::shared_ptr<CornerAnimator> CornerAnimator::currentCornerAnimator() { return current(); }

CGRect CornerAnimator::CGRectWithoutNaN(CGRect rect)
{
    return CGRectMake(withoutNaN(rect.origin.x), withoutNaN(rect.origin.y), withoutNaN(rect.size.width),
        withoutNaN(rect.size.height));
}

std::shared_ptr<UIViewControllerAnimatedTransitioning>
CornerAnimator::navigationControllerAnimationControllerForOperation(UINavigationController& navigationController,
    UINavigationControllerOperation, UIViewController& from, UIViewController& to)
{
    bool hasCorner = dynamic_cast<CornerAnimatorWithCornerViewController*>(&from)
        || dynamic_cast<CornerAnimatorWithCornerViewController*>(&to);
    bool hasImage = dynamic_cast<CornerAnimatorWithImageViewController*>(&from)
        || dynamic_cast<CornerAnimatorWithImageViewController*>(&to);
    if (!hasCorner || !hasImage)
        return nullptr;
    m_reversed = dynamic_cast<CornerAnimatorWithCornerViewController*>(&from) != nullptr;
    if (m_navigationBarSnapshot)
        navigationController.view()->addSubview(m_navigationBarSnapshot);
    return shared_from_this();
}

void CornerAnimator::animateTransition(UIViewControllerContextTransitioning& transitionContext)
{
    auto self = shared_from_this();
    auto context = transitionContext.shared_from_this();
    auto from = context->viewControllerForKey(UITransitionContextKey::From);
    auto to = context->viewControllerForKey(UITransitionContextKey::To);
    auto fromView = context->viewForKey(UITransitionContextKey::From);
    auto toView = context->viewForKey(UITransitionContextKey::To);
    auto container = context->containerView();
    auto navigationController = to ? to->navigationController() : nullptr;
    auto* imageSide = dynamic_cast<CornerAnimatorWithImageViewController*>(from.get());
    if (!imageSide)
        imageSide = dynamic_cast<CornerAnimatorWithImageViewController*>(to.get());
    auto cornerController = dynamic_cast<CornerAnimatorWithCornerViewController*>(from.get()) ? from : to;
    auto* cornerSide = dynamic_cast<CornerAnimatorWithCornerViewController*>(cornerController.get());
    auto presented = imageSide ? imageSide->presentedImageView() : nullptr;
    auto corner = cornerSide ? cornerSide->cornerImageView() : nullptr;
    auto snapshot = m_navigationBarSnapshot;
    if (!container || !fromView || !toView || !presented || !corner || !navigationController) {
        if (snapshot)
            snapshot->removeFromSuperview();
        context->completeTransition(true);
        if (current() == self)
            current() = nullptr;
        return;
    }

    toView->setFrame(context->finalFrameForViewController(*to));
    container->addSubview(toView);
    toView->layoutIfNeeded();

    CGSize pictureSize = presented->image() ? presented->image()->size() : CGSizeMake(0, 0);
    CGSize frameSize = presented->frame().size;
    CGSize fitted = CGSizeResize(pictureSize, frameSize);
    auto presentedSuperview = presented->superview();
    double top = presentedSuperview
        ? presentedSuperview->convertPointToView(presented->frame().origin, container.get()).y
        : presented->frame().origin.y;
    CGRect picture = CGRectWithoutNaN(CGRectMake((frameSize.width - fitted.width) * 0.5,
        (frameSize.height - fitted.height) * 0.5 + top, fitted.width, fitted.height));
    auto cornerSideView = cornerController->view();
    CGRect cornerFrame = cornerRect(*corner, *cornerSideView);

    auto navigationView = navigationController->view();
    auto guard = UIView::make(snapshot->frame());
    if (snapshot->superview() != navigationView)
        navigationView->addSubview(snapshot);
    navigationView->bringSubviewToFront(snapshot.get());
    navigationView->addSubview(guard);

    auto morph = UIImageView::make();
    std::weak_ptr<UINavigationController> weakNavigation = navigationController;
    auto finish = [self, context, morph, guard, weakNavigation] {
        morph->removeFromSuperview();
        guard->removeFromSuperview();
        context->completeTransition(!context->transitionWasCancelled());
        if (auto navigation = weakNavigation.lock())
            navigation->setDelegate(nullptr);
        if (current() == self)
            current() = nullptr;
    };

    presented->setAlpha(0);
    auto cornerShown = cornerShownView(corner);
    cornerShown->setAlpha(0);
    auto crossFadeEnd = [fromView, snapshot](bool) {
        fromView->removeFromSuperview();
        fromView->setAlpha(1);
        snapshot->removeFromSuperview();
    };

    if (!m_reversed) {
        double duration = m_duration;
        morph->setFrame(picture);
        morph->setImage(presented->image());
        morph->setContentMode(UIViewContentMode::ScaleAspectFill);
        morph->setClipsToBounds(true);
        morph->layer().setCornerRadius(cornerFrame.size.width * 0.5);
        std::shared_ptr<UIView> blur;
        if (m_blurred) {
            blur = UIVisualEffectView::make(UIBlurEffect::effectWithStyle(UIBlurEffectStyle::Light),
                CGRectMake(0, 0, picture.size.width, picture.size.height));
            morph->addSubview(blur);
            morph->setAutoresizesSubviews(false);
        }
        container->insertSubviewBelowSubview(toView, fromView.get());
        container->addSubview(morph);

        // Square for the first quarter, fully round at half of the flight.
        auto rounding = CAKeyframeAnimation::make("cornerRadius");
        rounding->setValues({ 0.0, 0.0, cornerFrame.size.width * 0.5 });
        rounding->setCalculationMode(CAAnimationCalculationMode::Linear);
        rounding->setDuration(duration * 0.5);
        morph->layer().addAnimation(rounding, "wtf");

        toView->setAlpha(0);
        UIViewAnimation::animateWithDuration(
            duration * 0.4,
            [toView, fromView, snapshot] {
                toView->setAlpha(1);
                fromView->setAlpha(0);
                snapshot->setAlpha(0);
            },
            crossFadeEnd);
        App::runAfter(duration * 0.8, [morph, corner] { morph->setImage(corner->image()); });

        CGPoint center = morph->center();
        CGRect bounds = morph->bounds();
        CGPoint lifted = CGPointMake(center.x + (CGRectGetMidX(cornerFrame) - center.x) * 0.25, center.y - 50);
        CGRect shrunk
            = CGRectMake(bounds.origin.x, bounds.origin.y, std::max(bounds.size.width * 0.6, cornerFrame.size.width),
                std::max(bounds.size.height * 0.6, cornerFrame.size.height));
        UIViewAnimation::animateKeyframesWithDuration(
            duration, 0, UIViewKeyframeAnimationOptionCalculationModeCubic,
            [morph, lifted, shrunk, toView, corner, cornerSideView, blur] {
                UIViewAnimation::addKeyframeWithRelativeStartTime(0, 5.0 / 12, [morph, lifted, shrunk] {
                    morph->setCenter(lifted);
                    morph->setBounds(shrunk);
                });
                UIViewAnimation::addKeyframeWithRelativeStartTime(
                    5.0 / 12, 7.0 / 12, [morph, toView, corner, cornerSideView, blur] {
                        UIViewAnimation::performWithoutAnimation([toView] { toView->layoutIfNeeded(); });
                        morph->setFrame(cornerRect(*corner, *cornerSideView));
                        if (blur)
                            blur->setAlpha(0);
                    });
            },
            [cornerShown, finish](bool) {
                cornerShown->setAlpha(1);
                finish();
            });
        return;
    }

    double duration = m_reversedDuration;
    morph->setFrame(cornerFrame);
    morph->setImage(corner->image());
    morph->setContentMode(UIViewContentMode::ScaleAspectFill);
    morph->setClipsToBounds(true);
    auto squaring = CABasicAnimation::make("cornerRadius");
    squaring->setFromValue(cornerFrame.size.width * 0.5);
    squaring->setToValue(morph->layer().cornerRadius());
    squaring->setDuration(duration / 3);
    morph->layer().addAnimation(squaring, "wtf_");
    container->insertSubviewBelowSubview(toView, fromView.get());
    container->addSubview(morph);
    toView->setAlpha(0);
    UIViewAnimation::animateWithDuration(
        duration * 0.5,
        [toView, fromView, snapshot] {
            fromView->setAlpha(0);
            toView->setAlpha(1);
            snapshot->setAlpha(0);
        },
        crossFadeEnd);
    App::runAfter(duration * 0.1, [morph, presented] { morph->setImage(presented->image()); });

    // Grows out of the corner's bottom-right corner.
    morph->layer().setAnchorPoint(CGPointMake(1, 1));
    morph->setCenter(CGPointMake(CGRectGetMaxX(cornerFrame), CGRectGetMaxY(cornerFrame)));
    UIViewAnimation::animateKeyframesWithDuration(
        duration, 0, UIViewKeyframeAnimationOptionCalculationModeCubic,
        [morph, picture] {
            UIViewAnimation::addKeyframeWithRelativeStartTime(0, 0.67, [morph, picture] {
                morph->setBounds(CGRectMake(0, 0, picture.size.width, picture.size.height));
                morph->setCenter(CGPointMake(CGRectGetMaxX(picture), CGRectGetMaxY(picture)));
            });
        },
        [presented, finish](bool) {
            presented->setAlpha(1);
            finish();
        });
}
