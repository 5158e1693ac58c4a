#pragma once

#include "platform/graphics/CIImage.h"

#include <memory>

// Renders CIImage recipes into rasters. It keeps no caches, so one context may serve every
// thread at once; it exists as an object so that callers share one and make it early.
class CIContext {
public:
    static std::shared_ptr<CIContext> make();

    // The part `rect` of the picture (image-processing coordinates; made integral after
    // snapping values within a millionth of a whole number) as a raster with alpha, in the
    // native layout; nullptr for an empty part or one over the raster limits.
    std::shared_ptr<CGImage> createCGImage(const CIImage&, CGRect rect) const;

private:
    CIContext() = default;
};
