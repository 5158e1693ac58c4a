#include "platform/ui/CAPropertyInterpolation.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace CAPropertyInterpolation {

namespace {

    // The linear part as S * K * R acting on row vectors: scales (sx, sy), then a shear of y along x, then a turn.
    Components decompose(const CGAffineTransform& t)
    {
        double sx = std::hypot(t.a, t.b);
        double angle = sx > 0 ? std::atan2(t.b, t.a) : 0;
        double cosine = std::cos(angle), sine = std::sin(angle);
        double sy = -t.c * sine + t.d * cosine;
        double shear = sy != 0 ? (t.c * cosine + t.d * sine) / sy : 0;
        return { { t.tx, t.ty, sx, sy, angle, shear }, 6 };
    }

    CGAffineTransform recompose(const Components& c)
    {
        auto [tx, ty, sx, sy, angle, shear] = c.values;
        double cosine = std::cos(angle), sine = std::sin(angle);
        return { sx * cosine, sx * sine, sy * (shear * cosine - sine), sy * (shear * sine + cosine), tx, ty };
    }

    double clamp01(double value) { return std::clamp(value, 0.0, 1.0); }

}

Components componentsOf(const CAPropertyValue& value)
{
    return std::visit(
        [](const auto& v) -> Components {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, double>)
                return { { v }, 1 };
            else if constexpr (std::is_same_v<T, CGPoint>)
                return { { v.x, v.y }, 2 };
            else if constexpr (std::is_same_v<T, CGSize>)
                return { { v.width, v.height }, 2 };
            else if constexpr (std::is_same_v<T, CGRect>)
                return { { v.origin.x, v.origin.y, v.size.width, v.size.height }, 4 };
            else if constexpr (std::is_same_v<T, CGAffineTransform>)
                return decompose(v);
            else if constexpr (std::is_same_v<T, std::optional<UIColor>>) {
                UIColor color = v.value_or(UIColor { 0, 0, 0, 0 });
                return { { color.red, color.green, color.blue, color.alpha }, 4 };
            } else
                return {};
        },
        value);
}

CAPropertyValue valueFromComponents(const CAPropertyValue& kind, const Components& c)
{
    const auto& n = c.values;
    return std::visit(
        [&](const auto& v) -> CAPropertyValue {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, double>)
                return n[0];
            else if constexpr (std::is_same_v<T, CGPoint>)
                return CGPoint { n[0], n[1] };
            else if constexpr (std::is_same_v<T, CGSize>)
                return CGSize { n[0], n[1] };
            else if constexpr (std::is_same_v<T, CGRect>)
                return CGRectMake(n[0], n[1], n[2], n[3]);
            else if constexpr (std::is_same_v<T, CGAffineTransform>)
                return recompose(c);
            else if constexpr (std::is_same_v<T, std::optional<UIColor>>)
                return std::optional<UIColor>(UIColor { n[0], n[1], n[2], n[3] });
            else
                return v;
        },
        kind);
}

std::optional<CAPropertyValue> interpolate(const CAPropertyValue& from, const CAPropertyValue& to, double fraction)
{
    if (from.index() != to.index())
        return std::nullopt;
    if (fraction == 0)
        return from;
    if (fraction == 1)
        return to;
    Components a = componentsOf(from);
    Components b = componentsOf(to);
    if (a.count == 0)
        return fraction < 0.5 ? from : to;
    if (std::holds_alternative<CGAffineTransform>(from)) {
        // The short way round.
        double turn = b.values[4] - a.values[4];
        if (turn > std::numbers::pi)
            b.values[4] -= 2 * std::numbers::pi;
        else if (turn < -std::numbers::pi)
            b.values[4] += 2 * std::numbers::pi;
    }
    if (auto* fromColor = std::get_if<std::optional<UIColor>>(&from)) {
        // A missing colour fades from or to the other one's hue, not through black.
        auto& toColor = std::get<std::optional<UIColor>>(to);
        if (!*fromColor && toColor)
            a = { { toColor->red, toColor->green, toColor->blue, 0 }, 4 };
        if (*fromColor && !toColor)
            b = { { (*fromColor)->red, (*fromColor)->green, (*fromColor)->blue, 0 }, 4 };
    }
    Components mixed = a;
    for (int i = 0; i < a.count; ++i)
        mixed.values[i] = a.values[i] + (b.values[i] - a.values[i]) * fraction;
    return valueFromComponents(from, mixed);
}

std::optional<CAPropertyValue> add(const CAPropertyValue& base, const CAPropertyValue& by)
{
    if (base.index() != by.index())
        return std::nullopt;
    if (auto* transform = std::get_if<CGAffineTransform>(&base))
        return CGAffineTransformConcat(*transform, std::get<CGAffineTransform>(by));
    Components a = componentsOf(base);
    Components b = componentsOf(by);
    if (a.count == 0)
        return by;
    for (int i = 0; i < a.count; ++i)
        a.values[i] += b.values[i];
    return valueFromComponents(base, a);
}

std::optional<CAPropertyValue> subtract(const CAPropertyValue& to, const CAPropertyValue& by)
{
    if (to.index() != by.index())
        return std::nullopt;
    if (auto* transform = std::get_if<CGAffineTransform>(&to))
        return CGAffineTransformConcat(*transform, CGAffineTransformInvert(std::get<CGAffineTransform>(by)));
    Components a = componentsOf(to);
    Components b = componentsOf(by);
    if (a.count == 0)
        return to;
    for (int i = 0; i < a.count; ++i)
        a.values[i] -= b.values[i];
    return valueFromComponents(to, a);
}

double distance(const CAPropertyValue& first, const CAPropertyValue& second)
{
    if (first.index() != second.index())
        return 0;
    Components a = componentsOf(first);
    Components b = componentsOf(second);
    double sum = 0;
    for (int i = 0; i < a.count; ++i)
        sum += (b.values[i] - a.values[i]) * (b.values[i] - a.values[i]);
    return std::sqrt(sum);
}

CAPropertyValue clampedForKey(std::string_view key, CAPropertyValue value)
{
    if (auto* number = std::get_if<double>(&value)) {
        if (key == "opacity" || key == "shadowOpacity" || key == "transitionSnapshotOpacity")
            *number = clamp01(*number);
        else if (key == "cornerRadius" || key == "borderWidth" || key == "shadowRadius")
            *number = std::max(*number, 0.0);
    } else if (auto* color = std::get_if<std::optional<UIColor>>(&value); color && *color) {
        **color
            = { clamp01((*color)->red), clamp01((*color)->green), clamp01((*color)->blue), clamp01((*color)->alpha) };
    } else if (auto* rect = std::get_if<CGRect>(&value)) {
        rect->size = { std::max(rect->size.width, 0.0), std::max(rect->size.height, 0.0) };
    } else if (auto* size = std::get_if<CGSize>(&value); size && key == "bounds.size") {
        *size = { std::max(size->width, 0.0), std::max(size->height, 0.0) };
    }
    return value;
}

}
