#pragma once

#include "imaging/Crop.h"
#include "platform/foundation/NSData.h"
#include "platform/graphics/CIContext.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"

#include <cstdint>
#include <memory>

// Picture operations for the search and the screens. Class operations only; any thread.
// Every redraw gives nullptr when no bitmap of the size can be made (a side below one pixel).
class ImageHelper {
public:
    ImageHelper() = delete;

    // The automatic border crop (Autocrop::cropImage).
    static std::shared_ptr<Crop> cropImage(const std::shared_ptr<UIImage>&);
    // The longest side fitted into maximumSideSize, never enlarged; always redrawn, so the
    // result has scale 1 and is upright. A side that would round to nothing is one pixel.
    static std::shared_ptr<UIImage> resizeImage(const std::shared_ptr<UIImage>&, int64_t maximumSideSize);
    static std::shared_ptr<UIImage> resizeImage(const std::shared_ptr<UIImage>&, CGSize size);
    // A new bitmap of `size` pixels (a fraction rounded to the nearest whole pixel), scale 1,
    // with alpha, the picture stretched over all of it with its orientation applied.
    static std::shared_ptr<UIImage> resizeImageUI(const std::shared_ptr<UIImage>&, CGSize size);
    // Upright: the same object when up; down, left and right turned by the matching
    // transform; mirrored pictures keep their stored pixels (the mirroring is dropped).
    static std::shared_ptr<UIImage> fastNormalizeImageOrientation(const std::shared_ptr<UIImage>&);
    // The stored pixels a quarter turn counter-clockwise on screen; the orientation is ignored.
    static std::shared_ptr<UIImage> rotateImageLeft(const std::shared_ptr<UIImage>&);
    // The stored raster transformed in the image-processing plane (y up) and rendered over
    // its bounding box, so a translation does not move the result; scale 1, up.
    static std::shared_ptr<UIImage> transformImage(const std::shared_ptr<UIImage>&, CGAffineTransform);
    // Each pixel the grey of its luminance; scale 1, up.
    static std::shared_ptr<UIImage> grayScaleImage(const std::shared_ptr<UIImage>&);
    // The shared image-processing context, made on first use.
    static std::shared_ptr<CIContext> context();
    static double degreesToRadians(double degrees);
    // Drawn at once into a bitmap of its size and scale; upright.
    static std::shared_ptr<UIImage> immediateImageWithImage(const std::shared_ptr<UIImage>&);
    static std::shared_ptr<UIImage> immediateImageWithData(const NSData&);
    // The main screen's longer side in pixels.
    static double screenSideSize();
    // Pixels whose premultiplied R, G and B bytes equal the colour's components times 255
    // become fully transparent; the result is an RGBA raster with the input's scale and orientation.
    static std::shared_ptr<UIImage> removeColorInImage(const std::shared_ptr<UIImage>&, const UIColor&);
    // The same raster and orientation at scale 1.
    static std::shared_ptr<UIImage> descaleImage(const std::shared_ptr<UIImage>&);
};
