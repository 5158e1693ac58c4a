#pragma once

#include "platform/foundation/NSRunLoop.h"
#include "platform/ui/AnimationSeam.h"
#include "platform/ui/CAKeyframeAnimation.h"
#include "platform/ui/CAMediaTimingFunction.h"

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class BlockAnimationCompletion;

// What runs animations, behind AnimationSeam. Layer animations are worked out lazily: nothing ticks, and what a
// layer shows is computed from the main run loop's clock whenever it is asked for, so tests see exact values at
// any virtual time. Run-loop timers at each animation's begin and end time tell its delegate and take it off its
// layer. Changes reported while an animation block is open (UIViewAnimation.h) are collected per layer and key
// and become animations when the block closes. Installed as the seam the first time animation code runs. Main
// thread only.
class AnimationEngine final : public AnimationSeam {
public:
    static AnimationEngine& shared();

    // How the changes of a block animate.
    struct BlockTiming {
        NSTimeInterval duration { 0 };
        NSTimeInterval delay { 0 };
        // Linear without one.
        std::optional<CAMediaTimingFunction> curve;
        // A spring (damping ratio, initial velocity) in place of the curve.
        std::optional<std::pair<double, double>> spring;
        bool beginsFromCurrentState { false };
        bool allowsUserInteraction { false };
        bool repeats { false };
        bool autoreverses { false };
    };

    // Blocks nest; changes go to the innermost open one. The completion (may be empty) runs on the main run loop
    // once every animation the block made has stopped, with finished true when all of them ran to their end; at
    // once (on the run loop) when the block made none.
    void openBlock(const BlockTiming&, std::function<void(bool finished)> completion);
    // The changes of a keyframe block go into one keyframe animation per layer and key, with the calculation mode.
    void openKeyframeBlock(
        const BlockTiming&, CAAnimationCalculationMode, std::function<void(bool finished)> completion);
    // Until closeKeyframe(), changes in the innermost keyframe block reach their values over that part of its
    // duration (fractions of it). Returns the part that was current before, for closeKeyframe().
    std::optional<std::pair<double, double>> openKeyframe(double relativeStart, double relativeDuration);
    void closeKeyframe(std::optional<std::pair<double, double>> previous);
    // Makes the animations of the innermost block.
    void closeBlock();
    // The innermost open block's timing, or null; it may still change until the block closes.
    BlockTiming* innermostBlockTiming();
    void setInnermostBlockCompletion(std::function<void(bool finished)>);

    // Whether changes animate inside blocks: off globally, or inside performWithoutAnimation (which nests).
    bool areAnimationsEnabled() const { return m_areAnimationsEnabled && m_suspendedDepth == 0; }
    void setAnimationsEnabled(bool enabled) { m_areAnimationsEnabled = enabled; }
    void suspendAnimations() { m_suspendedDepth++; }
    void resumeAnimations() { m_suspendedDepth--; }

    // Whether any animation is running or waiting for its begin time: a host redraws while it is.
    bool hasRunningAnimations() const;
    // Whether a block animation without user interaction is running on the layer: its view takes no touches.
    bool ignoresTouches(const CALayer&) const;

    void layerDidChange(
        CALayer&, std::string_view key, const CAPropertyValue& from, const CAPropertyValue& to) override;
    void applyPresentationValues(const CALayer&, CALayerState&) const override;
    void layerDidAddAnimation(CALayer&, const std::shared_ptr<CAAnimation>&) override;
    void layerDidRemoveAnimation(CALayer&, const std::shared_ptr<CAAnimation>&) override;

private:
    AnimationEngine() = default;

    struct Keyframe {
        double start { 0 };
        double duration { 1 };
        CAPropertyValue value;
    };
    struct PendingChange {
        std::weak_ptr<CALayer> layer;
        std::string key;
        CAPropertyValue from;
        // What the layer showed when the block first changed the key, for beginning from the current state.
        CAPropertyValue shownFrom;
        CAPropertyValue to;
        std::vector<Keyframe> keyframes;
    };
    struct Block {
        BlockTiming timing;
        bool isKeyframes { false };
        CAAnimationCalculationMode calculationMode { CAAnimationCalculationMode::Linear };
        std::optional<std::pair<double, double>> keyframe;
        std::shared_ptr<BlockAnimationCompletion> completion;
        std::vector<PendingChange> changes;
    };
    using RunningKey = std::pair<const CALayer*, const CAAnimation*>;
    struct Running {
        uint64_t id { 0 };
        std::weak_ptr<CALayer> layer;
        std::shared_ptr<CAAnimation> animation;
        std::chrono::nanoseconds beginTime {};
        NSRunLoop::TimerToken startTimer;
        NSRunLoop::TimerToken endTimer;
        bool hasStarted { false };
        // Ran to its end; kept while it stays on its layer (not removed on completion, or not removable yet).
        bool hasEnded { false };
    };

    void makeAnimations(Block&);
    std::shared_ptr<CAPropertyAnimation> makeAnimation(const Block&, const PendingChange&) const;
    CAPropertyValue shownValue(const CALayer&, std::string_view key, const CAPropertyValue& model) const;
    void animationDidReachBeginTime(RunningKey, uint64_t id);
    void animationDidReachEndTime(RunningKey, uint64_t id);
    void takeEndedAnimationOff(CALayer&, const std::shared_ptr<CAAnimation>&);
    void forgetAnimationsOfGoneLayers();
    static void tellStopped(const std::shared_ptr<CAAnimation>&, bool finished);

    std::vector<Block> m_blocks;
    bool m_areAnimationsEnabled { true };
    int m_suspendedDepth { 0 };
    std::map<RunningKey, Running> m_running;
    uint64_t m_nextRunningID { 1 };
};
