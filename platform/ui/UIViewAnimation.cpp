#include "platform/ui/UIViewAnimation.h"

#include "platform/foundation/NSRunLoop.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/AnimationEngine.h"
#include "platform/ui/UIView.h"
#include "platform/ui/ViewRenderer.h"

#include <cmath>

namespace {

constexpr uint32_t curveMask = 3 << 12;
constexpr uint32_t transitionMask = 7 << 16;
constexpr uint32_t calculationModeMask = 7 << 20;
// Of beginAnimations() blocks, as on the platform.
constexpr NSTimeInterval transactionDuration = 0.2;

int openTransactionCount = 0;

NSTimeInterval sane(NSTimeInterval seconds) { return std::isfinite(seconds) && seconds > 0 ? seconds : 0; }

bool has(uint32_t options, uint32_t option) { return (options & option) == option; }

std::optional<CAMediaTimingFunction> curveOf(UIViewAnimationCurve curve)
{
    switch (curve) {
    case UIViewAnimationCurve::EaseIn:
        return CAMediaTimingFunction::functionWithName(kCAMediaTimingFunctionEaseIn);
    case UIViewAnimationCurve::EaseOut:
        return CAMediaTimingFunction::functionWithName(kCAMediaTimingFunctionEaseOut);
    case UIViewAnimationCurve::Linear:
        return std::nullopt;
    case UIViewAnimationCurve::EaseInOut:
        break;
    }
    return CAMediaTimingFunction::functionWithName(kCAMediaTimingFunctionEaseInEaseOut);
}

std::optional<CAMediaTimingFunction> curveOf(uint32_t options)
{
    switch (options & curveMask) {
    case UIViewAnimationOptionCurveEaseIn:
        return curveOf(UIViewAnimationCurve::EaseIn);
    case UIViewAnimationOptionCurveEaseOut:
        return curveOf(UIViewAnimationCurve::EaseOut);
    case UIViewAnimationOptionCurveLinear:
        return curveOf(UIViewAnimationCurve::Linear);
    default:
        return curveOf(UIViewAnimationCurve::EaseInOut);
    }
}

CAAnimationCalculationMode calculationModeOf(uint32_t options)
{
    switch (options & calculationModeMask) {
    case UIViewKeyframeAnimationOptionCalculationModeDiscrete:
        return CAAnimationCalculationMode::Discrete;
    case UIViewKeyframeAnimationOptionCalculationModePaced:
        return CAAnimationCalculationMode::Paced;
    case UIViewKeyframeAnimationOptionCalculationModeCubic:
        return CAAnimationCalculationMode::Cubic;
    case UIViewKeyframeAnimationOptionCalculationModeCubicPaced:
        return CAAnimationCalculationMode::CubicPaced;
    default:
        return CAAnimationCalculationMode::Linear;
    }
}

// The timing a block asks for, after what it inherits from the block it is opened in.
AnimationEngine::BlockTiming timingFor(NSTimeInterval duration, NSTimeInterval delay, uint32_t options,
    std::optional<CAMediaTimingFunction> curve, std::optional<std::pair<double, double>> spring)
{
    AnimationEngine::BlockTiming timing;
    timing.duration = sane(duration);
    timing.delay = sane(delay);
    timing.curve = curve;
    timing.spring = spring;
    timing.beginsFromCurrentState = has(options, UIViewAnimationOptionBeginFromCurrentState);
    timing.allowsUserInteraction = has(options, UIViewAnimationOptionAllowUserInteraction);
    timing.repeats = has(options, UIViewAnimationOptionRepeat);
    timing.autoreverses = has(options, UIViewAnimationOptionAutoreverse);
    auto* outer = AnimationEngine::shared().innermostBlockTiming();
    if (!outer)
        return timing;
    if (!has(options, UIViewAnimationOptionOverrideInheritedDuration)) {
        timing.duration = outer->duration;
        timing.delay = outer->delay;
    }
    if (!has(options, UIViewAnimationOptionOverrideInheritedCurve)) {
        timing.curve = outer->curve;
        timing.spring = outer->spring;
    }
    if (!has(options, UIViewAnimationOptionOverrideInheritedOptions)) {
        timing.beginsFromCurrentState = timing.beginsFromCurrentState || outer->beginsFromCurrentState;
        timing.allowsUserInteraction = timing.allowsUserInteraction || outer->allowsUserInteraction;
        timing.repeats = timing.repeats || outer->repeats;
        timing.autoreverses = timing.autoreverses || outer->autoreverses;
    }
    return timing;
}

void runBlock(const AnimationEngine::BlockTiming& timing, const UIViewAnimation::Animations& animations,
    UIViewAnimation::Completion completion)
{
    ASSERT_MAIN_THREAD();
    auto& engine = AnimationEngine::shared();
    engine.openBlock(timing, std::move(completion));
    if (animations)
        animations();
    engine.closeBlock();
}

}

void UIViewAnimation::animateWithDuration(NSTimeInterval duration, const Animations& animations, Completion completion)
{
    animateWithDuration(duration, 0, UIViewAnimationOptionNone, animations, std::move(completion));
}

void UIViewAnimation::animateWithDuration(NSTimeInterval duration, NSTimeInterval delay, UIViewAnimationOptions options,
    const Animations& animations, Completion completion)
{
    runBlock(timingFor(duration, delay, options, curveOf(options), std::nullopt), animations, std::move(completion));
}

void UIViewAnimation::animateWithDuration(NSTimeInterval duration, NSTimeInterval delay, double usingSpringWithDamping,
    double initialSpringVelocity, UIViewAnimationOptions options, const Animations& animations, Completion completion)
{
    double damping = std::isnan(usingSpringWithDamping) ? 1 : usingSpringWithDamping;
    double velocity = std::isfinite(initialSpringVelocity) ? initialSpringVelocity : 0;
    auto timing = timingFor(duration, delay, options, std::nullopt, std::pair { damping, velocity });
    runBlock(timing, animations, std::move(completion));
}

void UIViewAnimation::animateKeyframesWithDuration(NSTimeInterval duration, NSTimeInterval delay,
    UIViewKeyframeAnimationOptions options, const Animations& animations, Completion completion)
{
    ASSERT_MAIN_THREAD();
    // Keyframe blocks have no curve of their own: keyframes are spread linearly over the duration.
    auto timing = timingFor(
        duration, delay, uint32_t(options) | UIViewAnimationOptionOverrideInheritedCurve, std::nullopt, std::nullopt);
    auto& engine = AnimationEngine::shared();
    engine.openKeyframeBlock(timing, calculationModeOf(options), std::move(completion));
    if (animations)
        animations();
    engine.closeBlock();
}

void UIViewAnimation::addKeyframeWithRelativeStartTime(
    double frameStartTime, double relativeDuration, const Animations& animations)
{
    auto& engine = AnimationEngine::shared();
    auto previous = engine.openKeyframe(frameStartTime, relativeDuration);
    if (animations)
        animations();
    engine.closeKeyframe(previous);
}

void UIViewAnimation::transitionWithView(const std::shared_ptr<UIView>& view, NSTimeInterval duration,
    UIViewAnimationOptions options, const Animations& animations, Completion completion)
{
    ASSERT_MAIN_THREAD();
    auto& engine = AnimationEngine::shared();
    bool dissolves = view && engine.areAnimationsEnabled() && sane(duration) > 0
        && (options & transitionMask) == UIViewAnimationOptionTransitionCrossDissolve;
    std::shared_ptr<const UIImage> before = dissolves ? ViewRenderer::imageOfView(*view) : nullptr;
    // The transition's own timing: an enclosing block does not stretch it.
    auto transitionOptions = UIViewAnimationOptions((options & ~curveMask & ~transitionMask)
        | UIViewAnimationOptionOverrideInheritedDuration | UIViewAnimationOptionOverrideInheritedCurve);
    if (has(options, UIViewAnimationOptionAllowAnimatedContent))
        runBlock(timingFor(duration, 0, transitionOptions, curveOf(options), std::nullopt), animations, nullptr);
    else
        performWithoutAnimation(animations);
    if (!view) {
        animateWithDuration(0, {}, std::move(completion));
        return;
    }
    CALayer& layer = view->layer();
    performWithoutAnimation([&] {
        layer.setTransitionSnapshot(before);
        layer.setTransitionSnapshotOpacity(1);
    });
    auto finish = [weakLayer = layer.weak_from_this(), before, completion = std::move(completion)](bool finished) {
        // A later transition of the same view has put its own picture there.
        if (auto layer = weakLayer.lock(); layer && layer->transitionSnapshot() == before) {
            layer->setTransitionSnapshot(nullptr);
            UIViewAnimation::performWithoutAnimation([&] { layer->setTransitionSnapshotOpacity(0); });
        }
        if (completion)
            completion(finished);
    };
    runBlock(
        timingFor(dissolves ? duration : 0, 0, transitionOptions, curveOf(options), std::nullopt),
        [&] { layer.setTransitionSnapshotOpacity(0); }, std::move(finish));
}

void UIViewAnimation::transitionFromView(const std::shared_ptr<UIView>& fromView, const std::shared_ptr<UIView>& toView,
    NSTimeInterval duration, UIViewAnimationOptions options, Completion completion)
{
    auto superview = fromView ? fromView->superview() : nullptr;
    if (!superview || !toView || toView == fromView) {
        animateWithDuration(0, {}, std::move(completion));
        return;
    }
    transitionWithView(
        superview, duration, options,
        [&] {
            if (has(options, UIViewAnimationOptionShowHideTransitionViews)) {
                fromView->setHidden(true);
                toView->setHidden(false);
                return;
            }
            if (toView->superview() != superview)
                superview->insertSubviewAboveSubview(toView, fromView.get());
            fromView->removeFromSuperview();
        },
        std::move(completion));
}

void UIViewAnimation::performWithoutAnimation(const Animations& animations)
{
    auto& engine = AnimationEngine::shared();
    engine.suspendAnimations();
    if (animations)
        animations();
    engine.resumeAnimations();
}

bool UIViewAnimation::areAnimationsEnabled() { return AnimationEngine::shared().areAnimationsEnabled(); }

void UIViewAnimation::setAnimationsEnabled(bool enabled) { AnimationEngine::shared().setAnimationsEnabled(enabled); }

void UIViewAnimation::beginAnimations()
{
    ASSERT_MAIN_THREAD();
    openTransactionCount++;
    AnimationEngine::shared().openBlock(
        timingFor(transactionDuration, 0,
            UIViewAnimationOptionOverrideInheritedDuration | UIViewAnimationOptionOverrideInheritedCurve
                | UIViewAnimationOptionOverrideInheritedOptions,
            curveOf(UIViewAnimationCurve::EaseInOut), std::nullopt),
        nullptr);
}

void UIViewAnimation::commitAnimations()
{
    ASSERT_MAIN_THREAD();
    if (openTransactionCount == 0)
        return;
    openTransactionCount--;
    AnimationEngine::shared().closeBlock();
}

void UIViewAnimation::setAnimationDuration(NSTimeInterval duration)
{
    if (auto* timing = AnimationEngine::shared().innermostBlockTiming())
        timing->duration = sane(duration);
}

void UIViewAnimation::setAnimationDelay(NSTimeInterval delay)
{
    if (auto* timing = AnimationEngine::shared().innermostBlockTiming())
        timing->delay = sane(delay);
}

void UIViewAnimation::setAnimationCurve(UIViewAnimationCurve curve)
{
    if (auto* timing = AnimationEngine::shared().innermostBlockTiming()) {
        timing->curve = curveOf(curve);
        timing->spring = std::nullopt;
    }
}

void UIViewAnimation::setAnimationBeginsFromCurrentState(bool begins)
{
    if (auto* timing = AnimationEngine::shared().innermostBlockTiming())
        timing->beginsFromCurrentState = begins;
}

void UIViewAnimation::setAnimationDidStopCallback(Completion completion)
{
    AnimationEngine::shared().setInnermostBlockCompletion(std::move(completion));
}

bool UIViewAnimation::hasRunningAnimations() { return AnimationEngine::shared().hasRunningAnimations(); }
