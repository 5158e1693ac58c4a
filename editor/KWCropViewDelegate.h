#pragma once

#include "platform/graphics/CGSize.h"

class KWCropView;

// Hears the size the cropped result has, or would have, while the crop changes. Main thread.
class KWCropViewDelegate {
public:
    virtual ~KWCropViewDelegate() = default;

    // In the units of the picture's size: estimated on every movement of a handle, exact when a drag ends and
    // after an animated reset. Pinching, panning and rotating send nothing.
    virtual void previewSizeChanged(KWCropView&, CGSize) = 0;
};
