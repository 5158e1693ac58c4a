#include "platform/ui/CAAnimation.h"

#include "platform/foundation/NSRunLoop.h"
#include "platform/ui/AnimationEngine.h"

#include <cmath>

NSTimeInterval CACurrentMediaTime() { return timeIntervalFromNanoseconds(NSRunLoop::main().now()); }

CAAnimation::CAAnimation()
{
    // Layers report added animations to the installed seam; make sure it is there before any can be added.
    AnimationEngine::shared();
}

void CAAnimation::setDuration(NSTimeInterval duration)
{
    m_duration = std::isfinite(duration) && duration > 0 ? duration : 0;
}

NSTimeInterval CAAnimation::effectiveDuration() const { return m_duration > 0 ? m_duration : 0.25; }

void CAAnimation::setBeginTime(NSTimeInterval beginTime) { m_beginTime = std::isfinite(beginTime) ? beginTime : 0; }

void CAAnimation::setRepeatCount(float count) { m_repeatCount = std::isnan(count) || count < 0 ? 0 : count; }

NSTimeInterval CAAnimation::activeDuration() const
{
    double passes = (m_repeatCount > 0 ? double(m_repeatCount) : 1.0) * (m_autoreverses ? 2 : 1);
    return effectiveDuration() * passes;
}

std::optional<double> CAAnimation::progressAtElapsedTime(NSTimeInterval elapsed) const
{
    double active = activeDuration();
    bool fillsBackwards = m_fillMode == CAMediaTimingFillMode::Backwards || m_fillMode == CAMediaTimingFillMode::Both;
    bool fillsForwards = m_fillMode == CAMediaTimingFillMode::Forwards || m_fillMode == CAMediaTimingFillMode::Both;
    if (elapsed < 0) {
        if (!fillsBackwards)
            return std::nullopt;
        elapsed = 0;
    }
    if (elapsed >= active) {
        if (!fillsForwards)
            return std::nullopt;
        elapsed = active;
    }
    double passes = elapsed / effectiveDuration();
    double pass = std::floor(passes);
    double within = passes - pass;
    // The very end of the last pass is its end, not the start of one more.
    if (elapsed == active && within == 0 && pass > 0) {
        pass -= 1;
        within = 1;
    }
    bool isBackwardsPass = m_autoreverses && std::fmod(pass, 2) == 1;
    return curvedProgress(isBackwardsPass ? 1 - within : within);
}

double CAAnimation::curvedProgress(double linearProgress) const
{
    return m_timingFunction ? m_timingFunction->valueAtFraction(linearProgress) : linearProgress;
}
