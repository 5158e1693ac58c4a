#pragma once

#include "platform/graphics/CGBitmapContext.h"
#include "platform/graphics/CGSize.h"

#include <functional>
#include <memory>

class UIImage;

// The current drawing context of this thread, as drawing code finds it: the one opened by the last
// UIGraphicsBeginImageContext, or a view's bitmap while its drawRect() runs (made when first asked for, so a view
// that draws nothing costs nothing). Null outside both, and for a bitmap without pixels.
CGBitmapContext* UIGraphicsGetCurrentContext();

// A bitmap of the size in points at the scale (0: the main screen's), current until the matching end.
void UIGraphicsBeginImageContextWithOptions(CGSize, bool opaque, double scale);
// Not opaque, at scale 1.
void UIGraphicsBeginImageContext(CGSize);
// What the current image context holds now; null when there is none.
std::shared_ptr<UIImage> UIGraphicsGetImageFromCurrentImageContext();
void UIGraphicsEndImageContext();

// For the renderer: while it lives, the current context is the one `make` gives on first request.
class UIGraphicsContextScope {
public:
    explicit UIGraphicsContextScope(std::function<std::shared_ptr<CGBitmapContext>()> make);
    ~UIGraphicsContextScope();
    UIGraphicsContextScope(const UIGraphicsContextScope&) = delete;
    UIGraphicsContextScope& operator=(const UIGraphicsContextScope&) = delete;

    // Null when nothing asked for a context.
    std::shared_ptr<CGBitmapContext> madeContext() const;
};
