#pragma once

#include "platform/graphics/CGPoint.h"

#include <optional>
#include <string_view>

inline constexpr std::string_view kCAMediaTimingFunctionLinear = "linear";
inline constexpr std::string_view kCAMediaTimingFunctionEaseIn = "easeIn";
inline constexpr std::string_view kCAMediaTimingFunctionEaseOut = "easeOut";
inline constexpr std::string_view kCAMediaTimingFunctionEaseInEaseOut = "easeInEaseOut";
inline constexpr std::string_view kCAMediaTimingFunctionDefault = "default";

// How an animation's progress follows time: a cubic Bezier curve from (0, 0) to (1, 1) whose two inner control
// points are the function. x is the elapsed fraction of the duration, y the fraction of the change shown. A value:
// two functions with the same control points are the same function.
struct CAMediaTimingFunction {
    CGPoint controlPoint1 { 0, 0 };
    CGPoint controlPoint2 { 1, 1 };

    // nullopt for a name that is none of the constants above.
    static std::optional<CAMediaTimingFunction> functionWithName(std::string_view name);
    // The x coordinates are clamped to 0...1, so that the curve stays a function of time; y may leave 0...1 for
    // curves that overshoot.
    static CAMediaTimingFunction functionWithControlPoints(double c1x, double c1y, double c2x, double c2y);

    // Index 0 and 3 are the curve's ends, 1 and 2 its control points; (0, 0) for any other index.
    CGPoint controlPointAtIndex(int index) const;

    // The curve's y where its x is the given fraction (clamped to 0...1).
    double valueAtFraction(double fraction) const;

    friend bool operator==(const CAMediaTimingFunction&, const CAMediaTimingFunction&) = default;
};
