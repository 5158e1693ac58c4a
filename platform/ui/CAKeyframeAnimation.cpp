#include "platform/ui/CAKeyframeAnimation.h"

#include "platform/ui/CAPropertyInterpolation.h"

#include <algorithm>
#include <cmath>
#include <numbers>

using namespace CAPropertyInterpolation;

namespace {

bool fitsValues(const std::vector<double>& times, size_t count)
{
    if (times.size() != count)
        return false;
    for (size_t i = 0; i < times.size(); ++i) {
        if (!(times[i] >= 0 && times[i] <= 1) || (i > 0 && times[i] < times[i - 1]))
            return false;
    }
    return true;
}

// Fritsch-Butland slope at an inner point from the slopes of the segments on either side: zero where the values
// turn or stand still, which keeps the curve between its neighbours.
double innerSlope(double before, double after, double spanBefore, double spanAfter)
{
    if (before * after <= 0)
        return 0;
    double w1 = 2 * spanAfter + spanBefore;
    double w2 = spanAfter + 2 * spanBefore;
    return (w1 + w2) / (w1 / before + w2 / after);
}

}

std::shared_ptr<CAKeyframeAnimation> CAKeyframeAnimation::make(std::string keyPath)
{
    return std::shared_ptr<CAKeyframeAnimation>(new CAKeyframeAnimation(std::move(keyPath)));
}

std::vector<double> CAKeyframeAnimation::effectiveKeyTimes() const
{
    size_t count = m_values.size();
    std::vector<double> times(count, 0);
    bool isPaced = m_calculationMode == CAAnimationCalculationMode::Paced
        || m_calculationMode == CAAnimationCalculationMode::CubicPaced;
    if (isPaced && count > 1) {
        double total = 0;
        for (size_t i = 1; i < count; ++i) {
            total += distance(m_values[i - 1], m_values[i]);
            times[i] = total;
        }
        if (total > 0) {
            for (auto& time : times)
                time /= total;
            return times;
        }
    } else if (fitsValues(m_keyTimes, count))
        return m_keyTimes;
    bool isDiscrete = m_calculationMode == CAAnimationCalculationMode::Discrete;
    for (size_t i = 0; i < count; ++i)
        times[i] = isDiscrete ? double(i) / double(count) : count > 1 ? double(i) / double(count - 1) : 0;
    return times;
}

void CAKeyframeAnimation::applyProgress(double progress, CALayerState& state) const
{
    if (m_values.empty())
        return;
    auto times = effectiveKeyTimes();
    if (m_calculationMode == CAAnimationCalculationMode::Discrete) {
        size_t shown = 0;
        for (size_t i = 0; i < times.size(); ++i) {
            if (progress >= times[i])
                shown = i;
        }
        show(m_values[shown], state);
        return;
    }
    if (m_values.size() == 1 || progress <= times.front()) {
        show(m_values.front(), state);
        return;
    }
    if (progress >= times.back()) {
        show(m_values.back(), state);
        return;
    }
    size_t segment = 0;
    while (segment + 2 < times.size() && progress >= times[segment + 1])
        ++segment;
    double span = times[segment + 1] - times[segment];
    double within = span > 0 ? (progress - times[segment]) / span : 1;
    if (segment < m_timingFunctions.size())
        within = m_timingFunctions[segment].valueAtFraction(within);
    bool isCubic = m_calculationMode == CAAnimationCalculationMode::Cubic
        || m_calculationMode == CAAnimationCalculationMode::CubicPaced;
    if (isCubic) {
        show(cubicValue(times, segment, within), state);
        return;
    }
    if (auto value = interpolate(m_values[segment], m_values[segment + 1], within))
        show(*value, state);
}

CAPropertyValue CAKeyframeAnimation::cubicValue(const std::vector<double>& times, size_t segment, double within) const
{
    const auto& kind = m_values[segment];
    for (auto& value : m_values) {
        if (value.index() != kind.index())
            return within < 0.5 ? m_values[segment] : m_values[segment + 1];
    }
    std::vector<Components> points;
    points.reserve(m_values.size());
    for (auto& value : m_values)
        points.push_back(componentsOf(value));
    if (points[segment].count == 0)
        return within < 0.5 ? m_values[segment] : m_values[segment + 1];
    if (std::holds_alternative<CGAffineTransform>(kind)) {
        // Each turn the short way from the one before.
        for (size_t i = 1; i < points.size(); ++i) {
            double& angle = points[i].values[4];
            double previous = points[i - 1].values[4];
            angle -= 2 * std::numbers::pi * std::round((angle - previous) / (2 * std::numbers::pi));
        }
    }
    size_t i = segment;
    double span = times[i + 1] - times[i];
    auto slopeAt = [&](size_t point, int component) {
        if (point == 0 || point + 1 == points.size())
            return 0.0;
        double spanBefore = times[point] - times[point - 1];
        double spanAfter = times[point + 1] - times[point];
        if (spanBefore <= 0 || spanAfter <= 0)
            return 0.0;
        double before = (points[point].values[component] - points[point - 1].values[component]) / spanBefore;
        double after = (points[point + 1].values[component] - points[point].values[component]) / spanAfter;
        return innerSlope(before, after, spanBefore, spanAfter);
    };
    double s = within, s2 = s * s, s3 = s2 * s;
    double h00 = 2 * s3 - 3 * s2 + 1, h10 = s3 - 2 * s2 + s, h01 = -2 * s3 + 3 * s2, h11 = s3 - s2;
    Components result = points[i];
    for (int c = 0; c < result.count; ++c) {
        result.values[c] = h00 * points[i].values[c] + h10 * span * slopeAt(i, c) + h01 * points[i + 1].values[c]
            + h11 * span * slopeAt(i + 1, c);
    }
    return valueFromComponents(kind, result);
}
