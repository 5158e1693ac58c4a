#pragma once

#include "platform/foundation/Clock.h"
#include "platform/ui/CAAnimationDelegate.h"
#include "platform/ui/CALayer.h"
#include "platform/ui/CAMediaTimingFunction.h"

#include <memory>
#include <optional>

// Seconds on the main run loop's clock: virtual time under a test's ManualClock. Begin times and display-link
// timestamps are on this scale.
NSTimeInterval CACurrentMediaTime();

// What an animation shows outside its active time: before its begin time (Backwards), after its end (Forwards).
enum class CAMediaTimingFillMode {
    Removed,
    Forwards,
    Backwards,
    Both,
};

// A change of layer values over time, added to a layer with CALayer::addAnimation(animation, key). It only changes
// what the layer shows (its presentation values); the model values stay as they are, so code sets the final value
// on the layer itself. The layer's animations run in the order they were added, each on top of the values the
// previous ones left. Timing: the animation begins at beginTime (0: when it is added), runs duration seconds per
// pass (0: 0.25 s), as many passes as repeatCount says (0: one; fractions end partway; infinity: forever), each
// pass played forwards and then backwards with autoreverses, and the timing function shapes each pass. Main thread
// only.
class CAAnimation {
public:
    virtual ~CAAnimation() = default;

    NSTimeInterval duration() const { return m_duration; }
    void setDuration(NSTimeInterval);
    // What runs: the duration, or 0.25 s when it is zero or was never set.
    NSTimeInterval effectiveDuration() const;
    // Media time (CACurrentMediaTime()); 0 means when it is added to a layer.
    NSTimeInterval beginTime() const { return m_beginTime; }
    void setBeginTime(NSTimeInterval);
    // Without one, progress is linear in time.
    const std::optional<CAMediaTimingFunction>& timingFunction() const { return m_timingFunction; }
    void setTimingFunction(std::optional<CAMediaTimingFunction> function) { m_timingFunction = function; }
    CAMediaTimingFillMode fillMode() const { return m_fillMode; }
    void setFillMode(CAMediaTimingFillMode mode) { m_fillMode = mode; }
    // YES by default: the layer drops the animation when it has run to its end.
    bool isRemovedOnCompletion() const { return m_isRemovedOnCompletion; }
    void setRemovedOnCompletion(bool removed) { m_isRemovedOnCompletion = removed; }
    float repeatCount() const { return m_repeatCount; }
    void setRepeatCount(float);
    bool autoreverses() const { return m_autoreverses; }
    void setAutoreverses(bool autoreverses) { m_autoreverses = autoreverses; }
    const std::shared_ptr<CAAnimationDelegate>& delegate() const { return m_delegate; }
    void setDelegate(std::shared_ptr<CAAnimationDelegate> delegate) { m_delegate = std::move(delegate); }

    // From its begin time to its end, in seconds; infinite when it repeats forever.
    NSTimeInterval activeDuration() const;
    // The shaped progress of the current pass (0 at a pass's start, 1 at its end) at `elapsed` seconds after the
    // begin time, or nullopt when the animation shows nothing then (outside its active time and its fill mode).
    std::optional<double> progressAtElapsedTime(NSTimeInterval elapsed) const;
    // Writes what the animation shows at that progress over the values in `state`.
    virtual void applyProgress(double progress, CALayerState& state) const = 0;

protected:
    CAAnimation();

    // Shapes the linear progress of a pass; the timing function by default.
    virtual double curvedProgress(double linearProgress) const;

private:
    NSTimeInterval m_duration { 0 };
    NSTimeInterval m_beginTime { 0 };
    std::optional<CAMediaTimingFunction> m_timingFunction;
    CAMediaTimingFillMode m_fillMode { CAMediaTimingFillMode::Removed };
    bool m_isRemovedOnCompletion { true };
    float m_repeatCount { 0 };
    bool m_autoreverses { false };
    std::shared_ptr<CAAnimationDelegate> m_delegate;
};
