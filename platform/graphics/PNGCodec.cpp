#include "platform/graphics/ImageCodecs.h"

#include "platform/foundation/NSLog.h"

#include <png.h>

#include <algorithm>
#include <vector>

// libpng's simplified interface catches the library's own errors inside (its setjmp), so a
// damaged file comes back here as a failed call, never as a jump or an abort.

std::shared_ptr<const CGImage> decodePNG(std::span<const uint8_t> bytes)
{
    png_image image {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        return nullptr;
    if (!CGImage::isAcceptableSize(image.width, image.height, "PNG")) {
        png_image_free(&image);
        return nullptr;
    }
    bool hasAlpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    image.format = PNG_FORMAT_BGRA;
    int width = int(image.width);
    int height = int(image.height);
    int bytesPerRow = width * 4;
    auto pixels = CGImage::allocateBytes(size_t(bytesPerRow) * height);
    if (!png_image_finish_read(&image, nullptr, pixels.get(), bytesPerRow, nullptr)) {
        png_image_free(&image);
        return nullptr;
    }
    if (hasAlpha) {
        uint8_t* pixel = pixels.get();
        uint8_t* end = pixel + size_t(bytesPerRow) * height;
        for (; pixel < end; pixel += 4) {
            int alpha = pixel[3];
            if (alpha == 255)
                continue;
            pixel[0] = uint8_t((pixel[0] * alpha + 127) / 255);
            pixel[1] = uint8_t((pixel[1] * alpha + 127) / 255);
            pixel[2] = uint8_t((pixel[2] * alpha + 127) / 255);
        }
    }
    return CGImage::makeNative(width, height, !hasAlpha, bytesPerRow, std::move(pixels));
}

std::optional<NSData> encodePNG(const CGImage& raster)
{
    bool opaque = raster.isOpaque();
    int width = raster.width();
    int height = raster.height();
    int channels = opaque ? 3 : 4;
    std::vector<uint8_t> straight(size_t(width) * height * channels);
    for (int y = 0; y < height; ++y) {
        const uint8_t* source = raster.data().data() + size_t(y) * raster.bytesPerRow();
        uint8_t* destination = straight.data() + size_t(y) * width * channels;
        for (int x = 0; x < width; ++x, source += 4, destination += channels) {
            int alpha = source[3];
            for (int channel = 0; channel < 3; ++channel) {
                int value = source[channel];
                if (!opaque)
                    value = alpha == 0 ? 0 : std::min(255, (value * 255 + alpha / 2) / alpha);
                destination[channel] = uint8_t(value);
            }
            if (!opaque)
                destination[3] = uint8_t(alpha);
        }
    }

    png_image image {};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    image.format = opaque ? PNG_FORMAT_BGR : PNG_FORMAT_BGRA;
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, straight.data(), 0, nullptr)) {
        NSLog("PNG: encoding a picture of %d x %d pixels failed: %s", width, height, image.message);
        return std::nullopt;
    }
    std::vector<uint8_t> output(size);
    if (!png_image_write_to_memory(&image, output.data(), &size, 0, straight.data(), 0, nullptr)) {
        NSLog("PNG: encoding a picture of %d x %d pixels failed: %s", width, height, image.message);
        return std::nullopt;
    }
    output.resize(size);
    return NSData(std::move(output));
}
