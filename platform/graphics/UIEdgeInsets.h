#pragma once

#include "platform/graphics/CGRect.h"

// Distances inwards from each edge of a rectangle, in points.
struct UIEdgeInsets {
    double top { 0 };
    double left { 0 };
    double bottom { 0 };
    double right { 0 };

    friend bool operator==(const UIEdgeInsets&, const UIEdgeInsets&) = default;
};

inline constexpr UIEdgeInsets UIEdgeInsetsZero {};

inline constexpr UIEdgeInsets UIEdgeInsetsMake(double top, double left, double bottom, double right)
{
    return { top, left, bottom, right };
}

// No clamping: insets larger than the rectangle give a negative size, as callers expect.
inline constexpr CGRect UIEdgeInsetsInsetRect(CGRect rect, UIEdgeInsets insets)
{
    return { { rect.origin.x + insets.left, rect.origin.y + insets.top },
        { rect.size.width - insets.left - insets.right, rect.size.height - insets.top - insets.bottom } };
}
