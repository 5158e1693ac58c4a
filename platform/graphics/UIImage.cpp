#include "platform/graphics/UIImage.h"

#include "platform/foundation/NSBundle.h"
#include "platform/graphics/CGBitmapContext.h"
#include "platform/graphics/ImageCodecs.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

bool startsWith(std::span<const uint8_t> bytes, size_t offset, const char* signature, size_t length)
{
    return bytes.size() >= offset + length && std::memcmp(bytes.data() + offset, signature, length) == 0;
}

std::optional<DecodedPicture> decode(std::span<const uint8_t> bytes)
{
    if (startsWith(bytes, 0, "\xFF\xD8\xFF", 3))
        return decodeJPEG(bytes);
    std::shared_ptr<const CGImage> raster;
    if (startsWith(bytes, 0, "\x89PNG\r\n\x1A\n", 8))
        raster = decodePNG(bytes);
    else if (startsWith(bytes, 0, "GIF87a", 6) || startsWith(bytes, 0, "GIF89a", 6))
        raster = decodeGIF(bytes);
    else if (startsWith(bytes, 0, "RIFF", 4) && startsWith(bytes, 8, "WEBP", 4))
        raster = decodeWebP(bytes);
    else if (startsWith(bytes, 4, "ftyp", 4))
        raster = decodeHEIF(bytes);
    if (!raster)
        return std::nullopt;
    return DecodedPicture { std::move(raster), UIImageOrientation::Up };
}

bool isQuarterTurned(UIImageOrientation orientation)
{
    switch (orientation) {
    case UIImageOrientation::Left:
    case UIImageOrientation::Right:
    case UIImageOrientation::LeftMirrored:
    case UIImageOrientation::RightMirrored:
        return true;
    default:
        return false;
    }
}

// The picture's pixels turned upright, in a native layout.
std::shared_ptr<const CGImage> uprightRaster(const UIImage& image)
{
    const auto& raster = image.cgImage();
    if (image.imageOrientation() == UIImageOrientation::Up)
        return raster->nativeImage();
    auto pixelImage = UIImage::make(raster, 1, image.imageOrientation());
    CGSize size = pixelImage->size();
    auto context = CGBitmapContext::make(size, raster->isOpaque(), 1);
    if (!context)
        return nullptr;
    context->drawImage(*pixelImage, CGRectMake(0, 0, size.width, size.height));
    return context->makeImage();
}

}

UIImageOrientation UIImageOrientationFromEXIF(int value)
{
    switch (value) {
    case 2:
        return UIImageOrientation::UpMirrored;
    case 3:
        return UIImageOrientation::Down;
    case 4:
        return UIImageOrientation::DownMirrored;
    case 5:
        return UIImageOrientation::LeftMirrored;
    case 6:
        return UIImageOrientation::Right;
    case 7:
        return UIImageOrientation::RightMirrored;
    case 8:
        return UIImageOrientation::Left;
    default:
        return UIImageOrientation::Up;
    }
}

CGAffineTransform UIImageOrientationTransform(UIImageOrientation orientation, double width, double height)
{
    switch (orientation) {
    case UIImageOrientation::Up:
        return CGAffineTransformIdentity;
    case UIImageOrientation::UpMirrored:
        return { -1, 0, 0, 1, width, 0 };
    case UIImageOrientation::Down:
        return { -1, 0, 0, -1, width, height };
    case UIImageOrientation::DownMirrored:
        return { 1, 0, 0, -1, 0, height };
    case UIImageOrientation::LeftMirrored:
        return { 0, 1, 1, 0, 0, 0 };
    case UIImageOrientation::Right:
        return { 0, 1, -1, 0, height, 0 };
    case UIImageOrientation::RightMirrored:
        return { 0, -1, -1, 0, height, width };
    case UIImageOrientation::Left:
        return { 0, -1, 1, 0, 0, width };
    }
    return CGAffineTransformIdentity;
}

std::shared_ptr<UIImage> UIImage::make(
    std::shared_ptr<const CGImage> raster, double scale, UIImageOrientation orientation)
{
    if (!raster || !(scale > 0) || !std::isfinite(scale))
        return nullptr;
    auto image = std::shared_ptr<UIImage>(new UIImage);
    image->m_raster = std::move(raster);
    image->m_scale = scale;
    image->m_orientation = orientation;
    return image;
}

std::shared_ptr<UIImage> UIImage::resizableImageWithCapInsets(UIEdgeInsets insets) const
{
    auto usable = [](double inset) { return std::isfinite(inset) && inset > 0 ? inset : 0.0; };
    auto image = make(m_raster, m_scale, m_orientation);
    image->m_capInsets = { usable(insets.top), usable(insets.left), usable(insets.bottom), usable(insets.right) };
    return image;
}

std::shared_ptr<UIImage> UIImage::imageWithData(const NSData& data, double scale)
{
    auto picture = decode(data.span());
    if (!picture)
        return nullptr;
    return make(std::move(picture->raster), scale, picture->orientation);
}

std::shared_ptr<UIImage> UIImage::imageWithContentsOfFile(const std::string& path)
{
    auto data = NSData::contentsOfFile(path);
    if (!data)
        return nullptr;
    return imageWithData(*data);
}

std::shared_ptr<UIImage> UIImage::imageNamed(const std::string& name)
{
    std::string base = name;
    std::string type = "png";
    if (auto dot = name.rfind('.'); dot != std::string::npos && dot > 0) {
        base = name.substr(0, dot);
        type = name.substr(dot + 1);
    }
    auto bundle = NSBundle::mainBundle();
    for (double scale : { 2.0, 1.0 }) {
        auto path = bundle->pathForResource(scale == 2 ? base + "@2x" : base, type);
        if (!path)
            continue;
        auto data = NSData::contentsOfFile(*path);
        if (auto image = data ? imageWithData(*data, scale) : nullptr)
            return image;
    }
    return nullptr;
}

CGSize UIImage::size() const
{
    double width = m_raster->width() / m_scale;
    double height = m_raster->height() / m_scale;
    if (isQuarterTurned(m_orientation))
        std::swap(width, height);
    return { width, height };
}

std::optional<NSData> UIImageJPEGRepresentation(const UIImage& image, double compressionQuality)
{
    auto raster = uprightRaster(image);
    if (!raster)
        return std::nullopt;
    double quality = std::isfinite(compressionQuality) ? std::clamp(compressionQuality, 0.0, 1.0) : 1.0;
    // libjpeg treats 0 as 1, its lowest quality.
    return encodeJPEG(*raster, std::max(1, int(std::lround(quality * 100))));
}

std::optional<NSData> UIImagePNGRepresentation(const UIImage& image)
{
    auto raster = uprightRaster(image);
    if (!raster)
        return std::nullopt;
    return encodePNG(*raster);
}
