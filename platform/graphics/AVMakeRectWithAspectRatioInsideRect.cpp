#include "platform/graphics/AVMakeRectWithAspectRatioInsideRect.h"

#include <algorithm>
#include <cmath>

CGRect AVMakeRectWithAspectRatioInsideRect(CGSize aspectRatio, CGRect boundingRect)
{
    CGRect bounds = CGRectStandardize(boundingRect);
    auto isFinite = [](double value) { return std::isfinite(value); };
    if (!isFinite(bounds.origin.x) || !isFinite(bounds.origin.y) || !isFinite(bounds.size.width)
        || !isFinite(bounds.size.height))
        return CGRectZero;
    CGPoint center { bounds.origin.x + bounds.size.width / 2, bounds.origin.y + bounds.size.height / 2 };
    double width = std::abs(aspectRatio.width);
    double height = std::abs(aspectRatio.height);
    if (!(width > 0) || !(height > 0) || !isFinite(width) || !isFinite(height))
        return { center, CGSizeZero };
    double scale = std::min(bounds.size.width / width, bounds.size.height / height);
    CGSize size { width * scale, height * scale };
    return { { center.x - size.width / 2, center.y - size.height / 2 }, size };
}
