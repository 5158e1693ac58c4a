#pragma once

// How strongly a layout constraint or a view's content-size preference holds, from 1 to 1000.
using UILayoutPriority = float;

inline constexpr UILayoutPriority UILayoutPriorityRequired = 1000;
inline constexpr UILayoutPriority UILayoutPriorityDefaultHigh = 750;
inline constexpr UILayoutPriority UILayoutPriorityDefaultLow = 250;
inline constexpr UILayoutPriority UILayoutPriorityFittingSizeLevel = 50;

enum class UILayoutConstraintAxis {
    Horizontal,
    Vertical,
};
