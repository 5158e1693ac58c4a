#pragma once

#include "platform/graphics/CGRect.h"

// The largest rectangle of the aspect ratio's proportions that fits inside the bounding rectangle, centred in it.
// An aspect ratio without a positive, finite width and height has no proportions: the answer is then the empty
// rectangle at the bounding rectangle's centre, never one of values that are not numbers.
CGRect AVMakeRectWithAspectRatioInsideRect(CGSize aspectRatio, CGRect boundingRect);
