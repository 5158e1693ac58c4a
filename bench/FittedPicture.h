#pragma once

#include "imaging/ImageHelper.h"
#include "platform/graphics/CGImageSource.h"

#include <algorithm>
#include <cmath>
#include <memory>

// A picture file to a picture of `side` pixels on its longer side: decoded whole and shrunk, or decoded at the
// fewest eighths of its size that still hold that size and shrunk from there. Both give the same size.
inline std::shared_ptr<UIImage> fittedPicture(const NSData& bytes, double side, bool isScaled)
{
    auto properties = CGImageSource::propertiesOfData(bytes);
    if (!properties)
        return nullptr;
    double width = double(properties->pixelWidth), height = double(properties->pixelHeight);
    double factor = std::min(1.0, side / std::max(width, height));
    CGSize target = CGSizeMake(std::max(1.0, std::round(width * factor)), std::max(1.0, std::round(height * factor)));
    auto image = isScaled ? CGImageSource::imageWithData(bytes, target) : UIImage::imageWithData(bytes);
    return ImageHelper::resizeImage(image, target);
}
