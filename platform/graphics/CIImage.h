#pragma once

#include "platform/graphics/CGAffineTransform.h"
#include "platform/graphics/CGImage.h"
#include "platform/graphics/UIColor.h"

#include <memory>
#include <vector>

// A recipe for a picture in the image-processing coordinate system (origin at the bottom
// left, y up, one unit a pixel): a raster, a transform and colour filters. Nothing is
// computed until a CIContext renders it.
class CIImage {
public:
    struct ColorMonochrome {
        UIColor color;
        double intensity { 1 };
    };

    // The raster's bottom left corner at the origin.
    static CIImage imageWithCGImage(std::shared_ptr<const CGImage>);

    CIImage imageByApplyingTransform(CGAffineTransform) const;
    // The monochrome colour filter: each pixel's luminance times `color`, mixed with the
    // pixel by `intensity` (1 gives the monochrome pixel alone). Alpha is kept.
    CIImage imageByApplyingColorMonochrome(const UIColor& color, double intensity) const;

    // Where the picture lies: the transformed bounding box of the raster.
    CGRect extent() const;

    const std::shared_ptr<const CGImage>& source() const { return m_source; }
    CGAffineTransform transform() const { return m_transform; }
    const std::vector<ColorMonochrome>& filters() const { return m_filters; }

private:
    std::shared_ptr<const CGImage> m_source;
    CGAffineTransform m_transform { CGAffineTransformIdentity };
    std::vector<ColorMonochrome> m_filters;
};
