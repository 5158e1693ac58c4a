#pragma once

#include "platform/graphics/CGRect.h"

// How a view shows content whose size differs from its bounds: its image, or what its drawRect() drew for
// another size.
enum class UIViewContentMode {
    ScaleToFill,
    ScaleAspectFit,
    ScaleAspectFill,
    // Drawn again whenever the bounds change size; shown like ScaleToFill until then.
    Redraw,
    Center,
    Top,
    Bottom,
    Left,
    Right,
    TopLeft,
    TopRight,
    BottomLeft,
    BottomRight,
};

// Where content of contentSize goes inside bounds under the mode. An empty content size fills the bounds.
CGRect UIViewContentModeRect(UIViewContentMode, CGSize contentSize, CGRect bounds);
