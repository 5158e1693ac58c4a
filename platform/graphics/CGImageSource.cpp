#include "platform/graphics/CGImageSource.h"

#include "platform/graphics/ImageCodecs.h"

#include <cmath>
#include <cstring>

#include <webp/decode.h>

namespace {

bool startsWith(std::span<const uint8_t> bytes, size_t offset, const char* signature, size_t length)
{
    return bytes.size() >= offset + length && std::memcmp(bytes.data() + offset, signature, length) == 0;
}

uint32_t bigEndian32(const uint8_t* bytes)
{
    return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
}

bool isQuarterTurned(UIImageOrientation orientation)
{
    return orientation == UIImageOrientation::Left || orientation == UIImageOrientation::Right
        || orientation == UIImageOrientation::LeftMirrored || orientation == UIImageOrientation::RightMirrored;
}

CGImageSourceProperties uprightProperties(int64_t width, int64_t height, UIImageOrientation orientation)
{
    bool turned = isQuarterTurned(orientation);
    return { turned ? height : width, turned ? width : height, orientation, std::nullopt };
}

}

std::optional<CGImageSourceProperties> CGImageSource::propertiesOfData(const NSData& data)
{
    auto bytes = data.span();
    if (startsWith(bytes, 0, "\xFF\xD8\xFF", 3)) {
        auto header = probeJPEG(bytes);
        if (!header || header->width <= 0 || header->height <= 0)
            return std::nullopt;
        auto properties
            = uprightProperties(header->width, header->height, UIImageOrientationFromEXIF(header->orientation));
        properties.dateTimeOriginal = header->dateTimeOriginal;
        return properties;
    }
    if (startsWith(bytes, 0, "\x89PNG\r\n\x1A\n", 8) && startsWith(bytes, 12, "IHDR", 4) && bytes.size() >= 24) {
        int64_t width = bigEndian32(bytes.data() + 16), height = bigEndian32(bytes.data() + 20);
        if (width <= 0 || height <= 0)
            return std::nullopt;
        return uprightProperties(width, height, UIImageOrientation::Up);
    }
    if ((startsWith(bytes, 0, "GIF87a", 6) || startsWith(bytes, 0, "GIF89a", 6)) && bytes.size() >= 10) {
        int64_t width = bytes[6] | bytes[7] << 8, height = bytes[8] | bytes[9] << 8;
        if (width <= 0 || height <= 0)
            return std::nullopt;
        return uprightProperties(width, height, UIImageOrientation::Up);
    }
    if (startsWith(bytes, 0, "RIFF", 4) && startsWith(bytes, 8, "WEBP", 4)) {
        int width = 0, height = 0;
        if (!WebPGetInfo(bytes.data(), bytes.size(), &width, &height) || width <= 0 || height <= 0)
            return std::nullopt;
        return uprightProperties(width, height, UIImageOrientation::Up);
    }
    auto image = UIImage::imageWithData(data);
    if (!image)
        return std::nullopt;
    return uprightProperties(int64_t(image->size().width), int64_t(image->size().height), image->imageOrientation());
}

std::shared_ptr<UIImage> CGImageSource::imageWithData(const NSData& data, CGSize minimumSize, bool* wasReduced)
{
    return imageWithMinimum(
        data, [minimumSize](CGSize) { return minimumSize; }, nullptr, wasReduced);
}

std::shared_ptr<UIImage> CGImageSource::imageWithData(
    const NSData& data, int64_t pixelCount, CGSize* pixelSize, bool* wasReduced)
{
    auto holdingPixelCount = [pixelCount](CGSize whole) {
        double pixels = whole.width * whole.height;
        if (pixelCount <= 0 || pixels <= double(pixelCount))
            return CGSizeZero;
        double factor = std::sqrt(double(pixelCount) / pixels);
        return CGSizeMake(whole.width * factor, whole.height * factor);
    };
    return imageWithMinimum(data, holdingPixelCount, pixelSize, wasReduced);
}

std::shared_ptr<UIImage> CGImageSource::imageWithMinimum(const NSData& data,
    const std::function<CGSize(CGSize wholeUpright)>& minimumFor, CGSize* pixelSize, bool* wasReduced)
{
    if (wasReduced)
        *wasReduced = false;
    auto bytes = data.span();
    if (startsWith(bytes, 0, "\xFF\xD8\xFF", 3)) {
        auto header = probeJPEG(bytes);
        if (!header || header->width <= 0 || header->height <= 0)
            return nullptr;
        auto orientation = UIImageOrientationFromEXIF(header->orientation);
        bool turned = isQuarterTurned(orientation);
        CGSize whole = turned ? CGSizeMake(header->height, header->width) : CGSizeMake(header->width, header->height);
        CGSize minimum = minimumFor(whole);
        int eighths = 8;
        if (minimum.width > 0 && minimum.height > 0)
            eighths = jpegScaleEighthsCovering(header->width, header->height, turned ? minimum.height : minimum.width,
                turned ? minimum.width : minimum.height);
        auto decoded = decodeJPEG(bytes, eighths);
        if (!decoded)
            return nullptr;
        if (pixelSize)
            *pixelSize = whole;
        if (wasReduced)
            *wasReduced = eighths < 8;
        return UIImage::make(std::move(decoded->raster), 1, decoded->orientation);
    }
    auto image = UIImage::imageWithData(data);
    if (image && pixelSize)
        *pixelSize = image->size();
    return image;
}
