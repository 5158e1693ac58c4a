#pragma once

// A width and a height. Negative sizes are allowed; CGRectStandardize makes them positive.
struct CGSize {
    double width { 0 };
    double height { 0 };

    friend bool operator==(const CGSize&, const CGSize&) = default;
};

inline constexpr CGSize CGSizeZero {};

inline constexpr CGSize CGSizeMake(double width, double height) { return { width, height }; }
