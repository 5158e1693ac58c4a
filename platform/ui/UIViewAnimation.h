#pragma once

#include "platform/foundation/Clock.h"
#include "platform/ui/Forward.h"

#include <cstdint>
#include <functional>
#include <memory>

// How a block animates. Combine with |: at most one curve and one transition.
enum UIViewAnimationOptions : uint32_t {
    UIViewAnimationOptionNone = 0,
    // The animating views keep taking touches; without it they take none until their animations end.
    UIViewAnimationOptionAllowUserInteraction = 1 << 0,
    // A property that is already animating starts from where it is shown now, instead of jumping to where the
    // earlier animation was going.
    UIViewAnimationOptionBeginFromCurrentState = 1 << 1,
    // Forever (the completion never runs unless the animations are removed).
    UIViewAnimationOptionRepeat = 1 << 2,
    // Each pass runs forwards and then backwards; the view then jumps to the final model value.
    UIViewAnimationOptionAutoreverse = 1 << 3,
    // A block opened inside another takes the outer block's duration (and delay), curve and options unless told
    // not to by these.
    UIViewAnimationOptionOverrideInheritedDuration = 1 << 4,
    UIViewAnimationOptionOverrideInheritedCurve = 1 << 5,
    UIViewAnimationOptionOverrideInheritedOptions = 1 << 6,
    // For transitions: the block's changes animate as well, instead of changing at once under the transition.
    UIViewAnimationOptionAllowAnimatedContent = 1 << 7,
    // For transitionFromView: hide the old view and show the new one instead of swapping them in the hierarchy.
    UIViewAnimationOptionShowHideTransitionViews = 1 << 8,

    UIViewAnimationOptionCurveEaseInOut = 0 << 12,
    UIViewAnimationOptionCurveEaseIn = 1 << 12,
    UIViewAnimationOptionCurveEaseOut = 2 << 12,
    UIViewAnimationOptionCurveLinear = 3 << 12,

    UIViewAnimationOptionTransitionNone = 0 << 16,
    UIViewAnimationOptionTransitionCrossDissolve = 1 << 16,
};

inline constexpr UIViewAnimationOptions operator|(UIViewAnimationOptions a, UIViewAnimationOptions b)
{
    return UIViewAnimationOptions(uint32_t(a) | uint32_t(b));
}

// The options of keyframe blocks: the shared flags have the same meaning as above, and the calculation mode says
// how each property goes from keyframe to keyframe (CAAnimationCalculationMode).
enum UIViewKeyframeAnimationOptions : uint32_t {
    UIViewKeyframeAnimationOptionNone = 0,
    UIViewKeyframeAnimationOptionAllowUserInteraction = UIViewAnimationOptionAllowUserInteraction,
    UIViewKeyframeAnimationOptionBeginFromCurrentState = UIViewAnimationOptionBeginFromCurrentState,
    UIViewKeyframeAnimationOptionRepeat = UIViewAnimationOptionRepeat,
    UIViewKeyframeAnimationOptionAutoreverse = UIViewAnimationOptionAutoreverse,
    UIViewKeyframeAnimationOptionOverrideInheritedDuration = UIViewAnimationOptionOverrideInheritedDuration,
    UIViewKeyframeAnimationOptionOverrideInheritedOptions = UIViewAnimationOptionOverrideInheritedOptions,

    UIViewKeyframeAnimationOptionCalculationModeLinear = 0 << 20,
    UIViewKeyframeAnimationOptionCalculationModeDiscrete = 1 << 20,
    UIViewKeyframeAnimationOptionCalculationModePaced = 2 << 20,
    UIViewKeyframeAnimationOptionCalculationModeCubic = 3 << 20,
    UIViewKeyframeAnimationOptionCalculationModeCubicPaced = 4 << 20,
};

inline constexpr UIViewKeyframeAnimationOptions operator|(
    UIViewKeyframeAnimationOptions a, UIViewKeyframeAnimationOptions b)
{
    return UIViewKeyframeAnimationOptions(uint32_t(a) | uint32_t(b));
}

// The curves of beginAnimations() blocks.
enum class UIViewAnimationCurve {
    EaseInOut,
    EaseIn,
    EaseOut,
    Linear,
};

// The view class's animation operations. Inside an animation block, setting a view's frame, bounds, center,
// transform, alpha or background colour (and a layer's corner radius, border and shadow) changes the model value at
// once, so code reading it back sees the final value, while the layer shows the change over the block's duration
// (CALayer::presentationState). A layout pass run inside a block (layoutIfNeeded) animates the frames it sets.
// Animations follow the main run loop's clock; completions run on the main run loop with finished false when a
// later animation of the same property replaced one of the block's animations or it was removed. A duration of
// zero or less, or animations switched off, makes the changes at once; the completion then still runs, on the
// run loop, with finished true. A view that goes away takes its animations with it, and their completions never
// run. Main thread only.
class UIViewAnimation {
public:
    using Animations = std::function<void()>;
    using Completion = std::function<void(bool finished)>;

    // The ease-in-ease-out curve, no delay.
    static void animateWithDuration(NSTimeInterval duration, const Animations&, Completion = nullptr);
    static void animateWithDuration(
        NSTimeInterval duration, NSTimeInterval delay, UIViewAnimationOptions, const Animations&, Completion = nullptr);
    // A spring in place of the curve: see CASpringAnimation for the damping ratio and the velocity (in distances
    // per second). It has settled when the duration is over.
    static void animateWithDuration(NSTimeInterval duration, NSTimeInterval delay, double usingSpringWithDamping,
        double initialSpringVelocity, UIViewAnimationOptions, const Animations&, Completion = nullptr);

    // Linear in time overall; inside, addKeyframeWithRelativeStartTime() says when each change happens. Changes
    // made outside a keyframe span the whole duration.
    static void animateKeyframesWithDuration(NSTimeInterval duration, NSTimeInterval delay,
        UIViewKeyframeAnimationOptions, const Animations&, Completion = nullptr);
    // Only inside a keyframe block: the block's changes reach their values from frameStartTime to frameStartTime
    // + relativeDuration (fractions of the keyframe block's duration) and hold the previous values before that.
    static void addKeyframeWithRelativeStartTime(double frameStartTime, double relativeDuration, const Animations&);

    // Makes the block's changes to the view at once and, with the cross-dissolve transition, dissolves a picture of
    // how the view looked before into how it looks after, over the duration.
    static void transitionWithView(const std::shared_ptr<UIView>&, NSTimeInterval duration, UIViewAnimationOptions,
        const Animations&, Completion = nullptr);
    // Puts toView where fromView is in fromView's superview (unless it is in that superview already) and removes
    // fromView, as a transition of the superview. Without a superview only the completion runs.
    static void transitionFromView(const std::shared_ptr<UIView>& fromView, const std::shared_ptr<UIView>& toView,
        NSTimeInterval duration, UIViewAnimationOptions, Completion = nullptr);

    // The block's changes happen at once, also inside an open animation block.
    static void performWithoutAnimation(const Animations&);
    static bool areAnimationsEnabled();
    static void setAnimationsEnabled(bool);

    // The older form: the changes made between begin and commit animate with the settings made before commit
    // (0.2 s, ease in and out, unless set). The setters change the innermost open block.
    static void beginAnimations();
    static void commitAnimations();
    static void setAnimationDuration(NSTimeInterval);
    static void setAnimationDelay(NSTimeInterval);
    static void setAnimationCurve(UIViewAnimationCurve);
    static void setAnimationBeginsFromCurrentState(bool);
    // What the platform's animation delegate and did-stop selector do.
    static void setAnimationDidStopCallback(Completion);

    // Whether any animation is running or waiting to begin: a host keeps redrawing while it is.
    static bool hasRunningAnimations();
};
