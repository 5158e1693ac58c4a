#include "imaging/ImageHelper.h"

#include "imaging/Autocrop.h"
#include "platform/graphics/CGBitmapContext.h"
#include "platform/ui/UIScreen.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double singlePrecisionEpsilon = 1.1920928955078125e-7;

std::shared_ptr<UIImage> redraw(const UIImage& image, CGSize size, double scale)
{
    auto context = CGBitmapContext::make(size, false, scale);
    if (!context)
        return nullptr;
    context->drawImage(image, CGRectMake(0, 0, size.width, size.height));
    return context->image();
}

}

std::shared_ptr<Crop> ImageHelper::cropImage(const std::shared_ptr<UIImage>& image)
{
    return Autocrop::cropImage(image);
}

std::shared_ptr<UIImage> ImageHelper::resizeImage(const std::shared_ptr<UIImage>& image, int64_t maximumSideSize)
{
    if (!image)
        return nullptr;
    CGSize size = image->size();
    auto maximum = static_cast<double>(maximumSideSize);
    double factor = maximum / size.width;
    if (size.height * factor > maximum)
        factor = maximum / size.height;
    CGSize target = size.width * factor > size.width ? size : CGSizeMake(size.width * factor, size.height * factor);
    // A long thin strip, or a maximum of 0, must still give a picture an engine can take.
    return resizeImage(
        image, CGSizeMake(std::max(1.0, std::round(target.width)), std::max(1.0, std::round(target.height))));
}

std::shared_ptr<UIImage> ImageHelper::resizeImage(const std::shared_ptr<UIImage>& image, CGSize size)
{
    return resizeImageUI(image, size);
}

std::shared_ptr<UIImage> ImageHelper::resizeImageUI(const std::shared_ptr<UIImage>& image, CGSize size)
{
    if (!image)
        return nullptr;
    // Whole pixels, so that no edge row or column is left partly covered.
    return redraw(*image, CGSizeMake(std::round(size.width), std::round(size.height)), 1);
}

std::shared_ptr<UIImage> ImageHelper::fastNormalizeImageOrientation(const std::shared_ptr<UIImage>& image)
{
    if (!image)
        return nullptr;
    switch (image->imageOrientation()) {
    case UIImageOrientation::Up:
        return image;
    case UIImageOrientation::Down:
        return transformImage(image, CGAffineTransformMakeRotation(std::numbers::pi));
    case UIImageOrientation::Left:
        return transformImage(image, CGAffineTransformMakeRotation(std::numbers::pi / 2));
    case UIImageOrientation::Right:
        return transformImage(image, CGAffineTransformMakeRotation(-std::numbers::pi / 2));
    default:
        return transformImage(image, CGAffineTransformIdentity);
    }
}

std::shared_ptr<UIImage> ImageHelper::rotateImageLeft(const std::shared_ptr<UIImage>& image)
{
    return transformImage(image, CGAffineTransformMakeRotation(std::numbers::pi / 2));
}

std::shared_ptr<UIImage> ImageHelper::transformImage(const std::shared_ptr<UIImage>& image, CGAffineTransform transform)
{
    if (!image)
        return nullptr;
    CIImage transformed = CIImage::imageWithCGImage(image->cgImage()).imageByApplyingTransform(transform);
    return UIImage::make(context()->createCGImage(transformed, transformed.extent()));
}

std::shared_ptr<UIImage> ImageHelper::grayScaleImage(const std::shared_ptr<UIImage>& image)
{
    if (!image)
        return nullptr;
    CIImage grey
        = CIImage::imageWithCGImage(image->cgImage()).imageByApplyingColorMonochrome(UIColor::whiteColor(), 1.0);
    return UIImage::make(context()->createCGImage(grey, grey.extent()));
}

std::shared_ptr<CIContext> ImageHelper::context()
{
    static const std::shared_ptr<CIContext> shared = CIContext::make();
    return shared;
}

double ImageHelper::degreesToRadians(double degrees) { return degrees * std::numbers::pi / 180; }

std::shared_ptr<UIImage> ImageHelper::immediateImageWithImage(const std::shared_ptr<UIImage>& image)
{
    if (!image)
        return nullptr;
    return redraw(*image, image->size(), image->scale());
}

std::shared_ptr<UIImage> ImageHelper::immediateImageWithData(const NSData& data)
{
    return immediateImageWithImage(UIImage::imageWithData(data));
}

double ImageHelper::screenSideSize()
{
    auto screen = UIScreen::mainScreen();
    CGRect bounds = screen->bounds();
    return std::max(bounds.size.width, bounds.size.height) * screen->scale();
}

std::shared_ptr<UIImage> ImageHelper::removeColorInImage(const std::shared_ptr<UIImage>& image, const UIColor& color)
{
    if (!image)
        return nullptr;
    const CGImage& raster = *image->cgImage();
    // The native copy holds premultiplied B, G, R, A; the result is laid out R, G, B, A.
    std::shared_ptr<const CGImage> native = raster.nativeImage();
    int width = native->width();
    int height = native->height();
    size_t bytesPerRow = size_t(width) * 4;
    std::vector<uint8_t> pixels(bytesPerRow * height);
    const double target[3] = { color.red * 255, color.green * 255, color.blue * 255 };
    for (int y = 0; y < height; ++y) {
        const uint8_t* source = native->data().data() + size_t(y) * native->bytesPerRow();
        uint8_t* destination = pixels.data() + size_t(y) * bytesPerRow;
        for (int x = 0; x < width; ++x, source += 4, destination += 4) {
            uint8_t rgba[4] = { source[2], source[1], source[0], source[3] };
            bool matches = std::abs(rgba[0] - target[0]) < singlePrecisionEpsilon
                && std::abs(rgba[1] - target[1]) < singlePrecisionEpsilon
                && std::abs(rgba[2] - target[2]) < singlePrecisionEpsilon;
            for (int c = 0; c < 4; ++c)
                destination[c] = matches ? 0 : rgba[c];
        }
    }
    auto result = CGImage::make(width, height, 8, 32, int(bytesPerRow),
        kCGImageAlphaPremultipliedLast | kCGBitmapByteOrder32Big, std::move(pixels));
    return UIImage::make(result, image->scale(), image->imageOrientation());
}

std::shared_ptr<UIImage> ImageHelper::descaleImage(const std::shared_ptr<UIImage>& image)
{
    if (!image)
        return nullptr;
    return UIImage::make(image->cgImage(), 1, image->imageOrientation());
}
