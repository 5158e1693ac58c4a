#include "platform/graphics/CGRect.h"

#include <algorithm>
#include <cmath>

CGRect CGRectStandardize(CGRect rect)
{
    if (CGRectIsNull(rect))
        return rect;
    if (rect.size.width < 0) {
        rect.origin.x += rect.size.width;
        rect.size.width = -rect.size.width;
    }
    if (rect.size.height < 0) {
        rect.origin.y += rect.size.height;
        rect.size.height = -rect.size.height;
    }
    return rect;
}

double CGRectGetMinX(CGRect rect) { return CGRectStandardize(rect).origin.x; }
double CGRectGetMidX(CGRect rect) { return CGRectGetMinX(rect) + CGRectGetWidth(rect) / 2; }
double CGRectGetMaxX(CGRect rect) { return CGRectGetMinX(rect) + CGRectGetWidth(rect); }
double CGRectGetMinY(CGRect rect) { return CGRectStandardize(rect).origin.y; }
double CGRectGetMidY(CGRect rect) { return CGRectGetMinY(rect) + CGRectGetHeight(rect) / 2; }
double CGRectGetMaxY(CGRect rect) { return CGRectGetMinY(rect) + CGRectGetHeight(rect); }
double CGRectGetWidth(CGRect rect) { return std::abs(rect.size.width); }
double CGRectGetHeight(CGRect rect) { return std::abs(rect.size.height); }

bool CGRectIsNull(CGRect rect) { return std::isinf(rect.origin.x) && rect.origin.x > 0; }

bool CGRectIsEmpty(CGRect rect) { return CGRectIsNull(rect) || rect.size.width == 0 || rect.size.height == 0; }

bool CGRectIsInfinite(CGRect rect) { return std::isinf(rect.size.width) || std::isinf(rect.size.height); }

CGRect CGRectIntegral(CGRect rect)
{
    if (CGRectIsNull(rect) || CGRectIsInfinite(rect))
        return rect;
    rect = CGRectStandardize(rect);
    double minX = std::floor(rect.origin.x);
    double minY = std::floor(rect.origin.y);
    double maxX = std::ceil(rect.origin.x + rect.size.width);
    double maxY = std::ceil(rect.origin.y + rect.size.height);
    return CGRectMake(minX, minY, maxX - minX, maxY - minY);
}

CGRect CGRectInset(CGRect rect, double dx, double dy)
{
    if (CGRectIsNull(rect))
        return rect;
    rect = CGRectStandardize(rect);
    CGRect inset
        = CGRectMake(rect.origin.x + dx, rect.origin.y + dy, rect.size.width - 2 * dx, rect.size.height - 2 * dy);
    if (inset.size.width < 0 || inset.size.height < 0)
        return CGRectNull;
    return inset;
}

CGRect CGRectOffset(CGRect rect, double dx, double dy)
{
    if (CGRectIsNull(rect))
        return rect;
    rect = CGRectStandardize(rect);
    rect.origin.x += dx;
    rect.origin.y += dy;
    return rect;
}

CGRect CGRectIntersection(CGRect a, CGRect b)
{
    if (CGRectIsNull(a) || CGRectIsNull(b))
        return CGRectNull;
    double minX = std::max(CGRectGetMinX(a), CGRectGetMinX(b));
    double minY = std::max(CGRectGetMinY(a), CGRectGetMinY(b));
    double maxX = std::min(CGRectGetMaxX(a), CGRectGetMaxX(b));
    double maxY = std::min(CGRectGetMaxY(a), CGRectGetMaxY(b));
    if (maxX < minX || maxY < minY)
        return CGRectNull;
    return CGRectMake(minX, minY, maxX - minX, maxY - minY);
}

CGRect CGRectUnion(CGRect a, CGRect b)
{
    if (CGRectIsNull(a))
        return CGRectStandardize(b);
    if (CGRectIsNull(b))
        return CGRectStandardize(a);
    double minX = std::min(CGRectGetMinX(a), CGRectGetMinX(b));
    double minY = std::min(CGRectGetMinY(a), CGRectGetMinY(b));
    double maxX = std::max(CGRectGetMaxX(a), CGRectGetMaxX(b));
    double maxY = std::max(CGRectGetMaxY(a), CGRectGetMaxY(b));
    return CGRectMake(minX, minY, maxX - minX, maxY - minY);
}

bool CGRectIntersectsRect(CGRect a, CGRect b)
{
    CGRect intersection = CGRectIntersection(a, b);
    return !CGRectIsNull(intersection) && intersection.size.width > 0 && intersection.size.height > 0;
}

bool CGRectContainsPoint(CGRect rect, CGPoint point)
{
    if (CGRectIsNull(rect))
        return false;
    return point.x >= CGRectGetMinX(rect) && point.x < CGRectGetMaxX(rect) && point.y >= CGRectGetMinY(rect)
        && point.y < CGRectGetMaxY(rect);
}

bool CGRectContainsRect(CGRect outer, CGRect inner)
{
    if (CGRectIsNull(outer) || CGRectIsNull(inner))
        return false;
    return CGRectGetMinX(inner) >= CGRectGetMinX(outer) && CGRectGetMinY(inner) >= CGRectGetMinY(outer)
        && CGRectGetMaxX(inner) <= CGRectGetMaxX(outer) && CGRectGetMaxY(inner) <= CGRectGetMaxY(outer);
}

bool CGRectEqualToRect(CGRect a, CGRect b)
{
    if (CGRectIsNull(a) || CGRectIsNull(b))
        return CGRectIsNull(a) && CGRectIsNull(b);
    return CGRectStandardize(a) == CGRectStandardize(b);
}
