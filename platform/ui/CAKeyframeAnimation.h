#pragma once

#include "platform/ui/CAPropertyAnimation.h"

#include <memory>
#include <string>
#include <vector>

// How a keyframe animation goes from one value to the next.
enum class CAAnimationCalculationMode {
    // Straight from value to value, each segment in its own key time span.
    Linear,
    // Each value is held until the next key time.
    Discrete,
    // Linear, with key times ignored: spans in proportion to the distance between the values, an even pace.
    Paced,
    // A smooth curve through the values that starts and ends at rest and never overshoots them.
    Cubic,
    // Cubic, with the spans of Paced.
    CubicPaced,
};

// Through a list of values. keyTimes (fractions of the duration, from 0 up to 1, one per value) say when each
// value is reached; without them, or when they do not fit the values, the values are spread evenly. Discrete
// holds value i from its key time, evenly i / count without key times. timingFunctions, one per segment, shape
// each segment's own progress.
class CAKeyframeAnimation : public CAPropertyAnimation {
public:
    static std::shared_ptr<CAKeyframeAnimation> make(std::string keyPath);

    const std::vector<CAPropertyValue>& values() const { return m_values; }
    void setValues(std::vector<CAPropertyValue> values) { m_values = std::move(values); }
    const std::vector<double>& keyTimes() const { return m_keyTimes; }
    void setKeyTimes(std::vector<double> keyTimes) { m_keyTimes = std::move(keyTimes); }
    const std::vector<CAMediaTimingFunction>& timingFunctions() const { return m_timingFunctions; }
    void setTimingFunctions(std::vector<CAMediaTimingFunction> functions) { m_timingFunctions = std::move(functions); }
    CAAnimationCalculationMode calculationMode() const { return m_calculationMode; }
    void setCalculationMode(CAAnimationCalculationMode mode) { m_calculationMode = mode; }

    void applyProgress(double progress, CALayerState&) const override;

protected:
    explicit CAKeyframeAnimation(std::string keyPath)
        : CAPropertyAnimation(std::move(keyPath))
    {
    }

private:
    std::vector<double> effectiveKeyTimes() const;
    CAPropertyValue cubicValue(const std::vector<double>& times, size_t segment, double within) const;

    std::vector<CAPropertyValue> m_values;
    std::vector<double> m_keyTimes;
    std::vector<CAMediaTimingFunction> m_timingFunctions;
    CAAnimationCalculationMode m_calculationMode { CAAnimationCalculationMode::Linear };
};
