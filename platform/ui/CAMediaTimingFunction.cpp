#include "platform/ui/CAMediaTimingFunction.h"

#include <algorithm>
#include <cmath>

namespace {

// One coordinate of the curve with ends 0 and 1 and inner control values p1 and p2, at parameter s.
double bezier(double p1, double p2, double s)
{
    double inverse = 1 - s;
    return 3 * inverse * inverse * s * p1 + 3 * inverse * s * s * p2 + s * s * s;
}

double bezierSlope(double p1, double p2, double s)
{
    double inverse = 1 - s;
    return 3 * inverse * inverse * p1 + 6 * inverse * s * (p2 - p1) + 3 * s * s * (1 - p2);
}

}

std::optional<CAMediaTimingFunction> CAMediaTimingFunction::functionWithName(std::string_view name)
{
    if (name == kCAMediaTimingFunctionLinear)
        return functionWithControlPoints(0, 0, 1, 1);
    if (name == kCAMediaTimingFunctionEaseIn)
        return functionWithControlPoints(0.42, 0, 1, 1);
    if (name == kCAMediaTimingFunctionEaseOut)
        return functionWithControlPoints(0, 0, 0.58, 1);
    if (name == kCAMediaTimingFunctionEaseInEaseOut)
        return functionWithControlPoints(0.42, 0, 0.58, 1);
    if (name == kCAMediaTimingFunctionDefault)
        return functionWithControlPoints(0.25, 0.1, 0.25, 1);
    return std::nullopt;
}

CAMediaTimingFunction CAMediaTimingFunction::functionWithControlPoints(double c1x, double c1y, double c2x, double c2y)
{
    auto clampX = [](double x) { return std::isnan(x) ? 0.0 : std::clamp(x, 0.0, 1.0); };
    auto finiteY = [](double y) { return std::isfinite(y) ? y : 0.0; };
    return { { clampX(c1x), finiteY(c1y) }, { clampX(c2x), finiteY(c2y) } };
}

CGPoint CAMediaTimingFunction::controlPointAtIndex(int index) const
{
    switch (index) {
    case 1:
        return controlPoint1;
    case 2:
        return controlPoint2;
    case 3:
        return { 1, 1 };
    default:
        return { 0, 0 };
    }
}

double CAMediaTimingFunction::valueAtFraction(double fraction) const
{
    if (std::isnan(fraction))
        return 0;
    double x = std::clamp(fraction, 0.0, 1.0);
    if (x == 0 || x == 1)
        return x;
    double x1 = controlPoint1.x, x2 = controlPoint2.x;
    // x(s) is monotonic for control x in 0...1. Newton's method converges in a few steps almost everywhere; where
    // the slope vanishes (flat ends of steep curves) bisection finishes the job.
    double s = x;
    for (int i = 0; i < 8; ++i) {
        double error = bezier(x1, x2, s) - x;
        if (std::fabs(error) < 1e-12)
            return bezier(controlPoint1.y, controlPoint2.y, s);
        double slope = bezierSlope(x1, x2, s);
        if (std::fabs(slope) < 1e-9)
            break;
        s = std::clamp(s - error / slope, 0.0, 1.0);
    }
    double low = 0, high = 1;
    s = x;
    for (int i = 0; i < 60; ++i) {
        double value = bezier(x1, x2, s);
        if (std::fabs(value - x) < 1e-12)
            break;
        if (value < x)
            low = s;
        else
            high = s;
        s = (low + high) / 2;
    }
    return bezier(controlPoint1.y, controlPoint2.y, s);
}
