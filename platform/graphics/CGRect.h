#pragma once

#include "platform/graphics/CGPoint.h"
#include "platform/graphics/CGSize.h"

#include <limits>

// An origin and a size. The functions below read a rectangle with a negative size as the
// standardised one, as every caller of the original platform expects.
struct CGRect {
    CGPoint origin;
    CGSize size;

    friend bool operator==(const CGRect&, const CGRect&) = default;
};

inline constexpr CGRect CGRectZero {};

// The result of intersecting rectangles that do not meet: an empty rectangle at infinity.
inline constexpr CGRect CGRectNull {
    { std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity() }, { 0, 0 }
};

inline constexpr CGRect CGRectMake(double x, double y, double width, double height)
{
    return { { x, y }, { width, height } };
}

CGRect CGRectStandardize(CGRect);
double CGRectGetMinX(CGRect);
double CGRectGetMidX(CGRect);
double CGRectGetMaxX(CGRect);
double CGRectGetMinY(CGRect);
double CGRectGetMidY(CGRect);
double CGRectGetMaxY(CGRect);
double CGRectGetWidth(CGRect);
double CGRectGetHeight(CGRect);

bool CGRectIsNull(CGRect);
bool CGRectIsEmpty(CGRect);
bool CGRectIsInfinite(CGRect);

// The smallest rectangle with whole-number edges that contains the rectangle.
CGRect CGRectIntegral(CGRect);
// Each edge moved inwards by dx and dy; the null rectangle when the result has a negative size.
CGRect CGRectInset(CGRect, double dx, double dy);
CGRect CGRectOffset(CGRect, double dx, double dy);
CGRect CGRectIntersection(CGRect, CGRect);
CGRect CGRectUnion(CGRect, CGRect);
bool CGRectIntersectsRect(CGRect, CGRect);
// Half-open: a point on the maximum edges is outside.
bool CGRectContainsPoint(CGRect, CGPoint);
bool CGRectContainsRect(CGRect, CGRect);
bool CGRectEqualToRect(CGRect, CGRect);
