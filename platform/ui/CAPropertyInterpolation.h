#pragma once

#include "platform/ui/CALayer.h"

#include <array>
#include <optional>
#include <string_view>

// The arithmetic animations do on layer property values. Numbers, points, sizes, rectangles and colours go
// component by component; transforms are taken apart into translation, scale, rotation and shear so that a turn
// stays a turn halfway (interpolating the matrix entries would shrink it); flags and pictures cannot be blended and
// switch over halfway. Values of different kinds do not combine: those operations answer nullopt.
namespace CAPropertyInterpolation {

// A value as numbers: 1 for a number, 2 for a point or size, 4 for a rectangle or colour, 6 for a transform
// (tx, ty, x scale, y scale, angle, shear); no components for flags and pictures. A missing colour is clear black.
struct Components {
    std::array<double, 6> values {};
    int count { 0 };
};
Components componentsOf(const CAPropertyValue&);
// The value of the same kind as `kind` made of the components.
CAPropertyValue valueFromComponents(const CAPropertyValue& kind, const Components&);

// `from` at 0, `to` at 1, and beyond both for fractions outside 0...1 (springs and curves that overshoot).
std::optional<CAPropertyValue> interpolate(const CAPropertyValue& from, const CAPropertyValue& to, double fraction);
// What by-values and additive animations do: the sum, and the value that `by` leads to `to` from. Transforms
// concatenate (`by` applied after `base`).
std::optional<CAPropertyValue> add(const CAPropertyValue& base, const CAPropertyValue& by);
std::optional<CAPropertyValue> subtract(const CAPropertyValue& to, const CAPropertyValue& by);
// How far apart two values are, for animations that move at an even pace; 0 for values without components.
double distance(const CAPropertyValue&, const CAPropertyValue&);

// Keeps a shown value inside what the property allows when a curve overshoots: opacities and colour components in
// 0...1, sizes not negative.
CAPropertyValue clampedForKey(std::string_view key, CAPropertyValue);

}
