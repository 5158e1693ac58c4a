/*
 * Redraws a picture turned about its centre, then cuts a rectangle out of the result.
 */
#include "editor/KWCrop.h"

#include "platform/graphics/CGBitmapContext.h"

#include <cmath>

namespace KWCrop {

std::shared_ptr<UIImage> kw_rotatedImageWithtransform(const UIImage& image, CGAffineTransform transform)
{
    CGSize size = image.size();
    auto context = CGBitmapContext::make(size, true, image.scale());
    if (!context)
        return nullptr;
    // Read from the last call up: the centre moves to the origin, the transform acts, and the
    // centre moves back. In a 100 by 60 picture (50, 30) goes to (0, 0) and returns, so a rotation
    // leaves it fixed.
    context->translateCTM(size.width / 2, size.height / 2);
    context->concatCTM(transform);
    context->translateCTM(-size.width / 2, -size.height / 2);
    context->drawImage(image, CGRectMake(0, 0, size.width, size.height));
    return context->image();
}

std::shared_ptr<UIImage> rotatedImageWithtransformCroppedToRect(
    const UIImage& image, CGAffineTransform transform, CGRect rect)
{
    if (!std::isfinite(rect.origin.x) || !std::isfinite(rect.origin.y) || !std::isfinite(rect.size.width)
        || !std::isfinite(rect.size.height))
        return nullptr;
    auto rotated = kw_rotatedImageWithtransform(image, transform);
    if (!rotated)
        return nullptr;
    // The bitmap is cut in pixels, the rectangle is in points: at scale 2, x = 10 becomes 20.
    double scale = rotated->scale();
    CGRect pixels
        = CGRectMake(rect.origin.x * scale, rect.origin.y * scale, rect.size.width * scale, rect.size.height * scale);
    auto cut = rotated->cgImage()->createWithImageInRect(pixels);
    if (!cut)
        return nullptr;
    return UIImage::make(std::move(cut), image.scale(), rotated->imageOrientation());
}

}
