#pragma once

// Drawing rasters with Cairo, shared by the bitmap context and the image-processing context.
// Private to the graphics library.

#include "platform/graphics/CGAffineTransform.h"
#include "platform/graphics/CGImage.h"

#include <memory>

typedef struct _cairo cairo_t;

// Fills the raster's area, mapped by rasterToUser (raster pixel coordinates, y down) into the
// context's user space, with the raster's pixels. Large reductions are first averaged over
// the area each target pixel covers, so a photograph shrunk to a thumbnail does not shimmer
// and costs one pass over its pixels.
void paintRaster(cairo_t*, const CGImage&, CGAffineTransform rasterToUser);

// The native raster reduced to width x height pixels (neither larger than the raster's), each
// target pixel the exact area-weighted mean of the source pixels it covers.
std::shared_ptr<const CGImage> reduceByAreaAveraging(const CGImage& nativeRaster, int width, int height);
