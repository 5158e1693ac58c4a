#include "platform/ui/UIViewContentMode.h"

#include <algorithm>

CGRect UIViewContentModeRect(UIViewContentMode mode, CGSize content, CGRect bounds)
{
    if (content.width <= 0 || content.height <= 0)
        return bounds;
    double width = bounds.size.width;
    double height = bounds.size.height;
    switch (mode) {
    case UIViewContentMode::ScaleToFill:
    case UIViewContentMode::Redraw:
        return bounds;
    case UIViewContentMode::ScaleAspectFit:
    case UIViewContentMode::ScaleAspectFill: {
        double sx = width / content.width;
        double sy = height / content.height;
        double scale = mode == UIViewContentMode::ScaleAspectFit ? std::min(sx, sy) : std::max(sx, sy);
        CGSize size { content.width * scale, content.height * scale };
        return { { bounds.origin.x + (width - size.width) / 2, bounds.origin.y + (height - size.height) / 2 }, size };
    }
    default:
        break;
    }
    double left = bounds.origin.x;
    double centreX = bounds.origin.x + (width - content.width) / 2;
    double right = bounds.origin.x + width - content.width;
    double top = bounds.origin.y;
    double centreY = bounds.origin.y + (height - content.height) / 2;
    double bottom = bounds.origin.y + height - content.height;
    CGPoint origin;
    switch (mode) {
    case UIViewContentMode::Top:
        origin = { centreX, top };
        break;
    case UIViewContentMode::Bottom:
        origin = { centreX, bottom };
        break;
    case UIViewContentMode::Left:
        origin = { left, centreY };
        break;
    case UIViewContentMode::Right:
        origin = { right, centreY };
        break;
    case UIViewContentMode::TopLeft:
        origin = { left, top };
        break;
    case UIViewContentMode::TopRight:
        origin = { right, top };
        break;
    case UIViewContentMode::BottomLeft:
        origin = { left, bottom };
        break;
    case UIViewContentMode::BottomRight:
        origin = { right, bottom };
        break;
    default:
        origin = { centreX, centreY };
        break;
    }
    return { origin, content };
}
