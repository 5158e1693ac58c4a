#pragma once

#include "platform/graphics/CGBitmapContext.h"
#include "platform/graphics/CGSize.h"
#include "platform/ui/Forward.h"

#include <memory>

class UIImage;

// Draws view trees with Cairo: background colours, rounded corners and clips, borders, shadows (cast by what the
// layer draws, blurred), contents pictures by content mode, what drawRect() drew (kept per view until it asks to
// be drawn again), opacity of whole subtrees and transition snapshots, all at their presentation values; a layer
// that rasterizes shows its subtree from the bitmap it keeps. What
// snapshots, the desktop window and test screenshots are made of. Main thread only.
class ViewRenderer {
public:
    // The view's bounds land at the context's user-space origin: its own position and transform are not applied,
    // its opacity and hidden flag are. Lays nothing out.
    static void renderInContext(UIView&, CGBitmapContext&);
    // Lays the view out, then pictures its bounds size (or `size`, from its top-left corner) at the scale (0: the
    // main screen's). Null when there is nothing to show: a side below one pixel, a scale that is not positive.
    static std::shared_ptr<UIImage> imageOfView(UIView&, double scale = 0, bool opaque = false);
    static std::shared_ptr<UIImage> imageOfView(UIView&, CGSize, double scale, bool opaque);

private:
    class Painter;
};
