#pragma once

#include "imaging/Crop.h"

#include <memory>

// The automatic border crop: trims uniform rows and columns around a picture's content.
// Reads the raster directly in its stored layout (CGImage.h); any thread.
class Autocrop {
public:
    // Rows, then columns of what is left. Never fails: on any failure the whole picture.
    static std::shared_ptr<Crop> cropImage(const std::shared_ptr<UIImage>&);
    // One pass: rows (top and bottom) when scanVertical, else columns (left and right).
    // nullptr when the picture's size reaches past its raster ("CropInvalidOffset", logged).
    static std::shared_ptr<Crop> cropImageUnidimensional(const std::shared_ptr<UIImage>&, bool scanVertical);
};
