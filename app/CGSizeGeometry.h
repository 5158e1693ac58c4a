#pragma once

#include "platform/graphics/CGSize.h"

// The size scaled to fit inside bounds, aspect kept, enlarging as well as shrinking.
CGSize CGSizeResize(CGSize size, CGSize bounds);
CGSize CGSizeMultiply(CGSize size, double factor);
