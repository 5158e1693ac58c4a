#include "platform/ui/CASpringAnimation.h"

#include <algorithm>
#include <cmath>

namespace {

// The spring has settled when its remaining swing is below this fraction of the distance.
constexpr double settledFraction = 1e-3;
constexpr double smallestDampingRatio = 0.01;

}

std::shared_ptr<CASpringAnimation> CASpringAnimation::make(std::string keyPath)
{
    return std::shared_ptr<CASpringAnimation>(new CASpringAnimation(std::move(keyPath)));
}

void CASpringAnimation::setDampingRatio(double ratio)
{
    m_dampingRatio = std::isnan(ratio) ? smallestDampingRatio : std::max(ratio, smallestDampingRatio);
}

void CASpringAnimation::setInitialVelocity(double velocity)
{
    m_initialVelocity = std::isfinite(velocity) ? velocity : 0;
}

double CASpringAnimation::curvedProgress(double linearProgress) const
{
    double duration = effectiveDuration();
    return springProgress(linearProgress * duration, duration, m_dampingRatio, m_initialVelocity);
}

double CASpringAnimation::springProgress(double elapsed, double duration, double dampingRatio, double initialVelocity)
{
    if (!(duration > 0) || elapsed >= duration)
        return 1;
    if (elapsed <= 0)
        return 0;
    double zeta = std::isnan(dampingRatio) ? smallestDampingRatio : std::max(dampingRatio, smallestDampingRatio);
    double v0 = std::isfinite(initialVelocity) ? initialVelocity : 0;
    double t = elapsed;
    // x'' + 2 zeta w x' + w^2 (x - 1) = 0 with x(0) = 0 and x'(0) = v0. The natural frequency w is chosen so that
    // the slowest decaying part of the motion has shrunk to the settled fraction at the end of the duration.
    double decay = std::log(1 / settledFraction);
    if (std::fabs(zeta - 1) < 1e-6) {
        // Critically damped, (1 + w t) e^(-w t) = fraction: solved once by Newton's method for w * duration.
        double wd = decay;
        for (int i = 0; i < 20; ++i) {
            double f = std::log1p(wd) - wd + decay;
            double slope = 1 / (1 + wd) - 1;
            wd -= f / slope;
        }
        double w = wd / duration;
        double b = v0 - w;
        return 1 + (-1 + b * t) * std::exp(-w * t);
    }
    if (zeta < 1) {
        double w = decay / (zeta * duration);
        double wd = w * std::sqrt(1 - zeta * zeta);
        double b = (v0 - zeta * w) / wd;
        return 1 + std::exp(-zeta * w * t) * (-std::cos(wd * t) + b * std::sin(wd * t));
    }
    // Overdamped: two decaying exponentials; the slow root, written so that it keeps its precision for large
    // ratios, sets the frequency.
    double root = std::sqrt(zeta * zeta - 1);
    double slowPerW = 1 / (zeta + root);
    double w = decay / (slowPerW * duration);
    double r1 = -w * slowPerW;
    double r2 = -w * (zeta + root);
    double c2 = (v0 + r1) / (r2 - r1);
    double c1 = -1 - c2;
    return 1 + c1 * std::exp(r1 * t) + c2 * std::exp(r2 * t);
}
