#pragma once

#include "platform/graphics/CGRect.h"

// The matrix [a b 0; c d 0; tx ty 1] acting on row vectors: a point (x, y) becomes
// (a x + c y + tx, b x + d y + ty).
struct CGAffineTransform {
    double a { 1 };
    double b { 0 };
    double c { 0 };
    double d { 1 };
    double tx { 0 };
    double ty { 0 };

    friend bool operator==(const CGAffineTransform&, const CGAffineTransform&) = default;
};

inline constexpr CGAffineTransform CGAffineTransformIdentity {};

inline constexpr CGAffineTransform CGAffineTransformMake(double a, double b, double c, double d, double tx, double ty)
{
    return { a, b, c, d, tx, ty };
}

CGAffineTransform CGAffineTransformMakeTranslation(double tx, double ty);
CGAffineTransform CGAffineTransformMakeScale(double sx, double sy);
// Positive angles (radians) turn from the x axis towards the y axis: counter-clockwise
// where y points up, clockwise on a screen whose y points down.
CGAffineTransform CGAffineTransformMakeRotation(double angle);

// The Translate, Scale and Rotate forms apply their step first and then the given transform.
CGAffineTransform CGAffineTransformTranslate(CGAffineTransform, double tx, double ty);
CGAffineTransform CGAffineTransformScale(CGAffineTransform, double sx, double sy);
CGAffineTransform CGAffineTransformRotate(CGAffineTransform, double angle);
// t1 first, then t2.
CGAffineTransform CGAffineTransformConcat(CGAffineTransform t1, CGAffineTransform t2);
// A singular transform is returned unchanged.
CGAffineTransform CGAffineTransformInvert(CGAffineTransform);

bool CGAffineTransformIsIdentity(CGAffineTransform);
bool CGAffineTransformEqualToTransform(CGAffineTransform, CGAffineTransform);

CGPoint CGPointApplyAffineTransform(CGPoint, CGAffineTransform);
// Sizes are vectors: the translation does not apply.
CGSize CGSizeApplyAffineTransform(CGSize, CGAffineTransform);
// The bounding box of the transformed corners.
CGRect CGRectApplyAffineTransform(CGRect, CGAffineTransform);
