#include "platform/graphics/ImageCodecs.h"

#include <webp/decode.h>

std::shared_ptr<const CGImage> decodeWebP(std::span<const uint8_t> bytes)
{
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config))
        return nullptr;
    if (WebPGetFeatures(bytes.data(), bytes.size(), &config.input) != VP8_STATUS_OK)
        return nullptr;
    if (config.input.has_animation)
        return nullptr;
    int width = config.input.width;
    int height = config.input.height;
    if (!CGImage::isAcceptableSize(width, height, "WebP"))
        return nullptr;
    bool hasAlpha = config.input.has_alpha != 0;
    int bytesPerRow = width * 4;
    size_t length = size_t(bytesPerRow) * height;
    auto pixels = CGImage::allocateBytes(length);
    // MODE_bgrA is premultiplied B, G, R, A: the native layout as it is.
    config.output.colorspace = hasAlpha ? MODE_bgrA : MODE_BGRA;
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = pixels.get();
    config.output.u.RGBA.stride = bytesPerRow;
    config.output.u.RGBA.size = length;
    VP8StatusCode status = WebPDecode(bytes.data(), bytes.size(), &config);
    WebPFreeDecBuffer(&config.output);
    if (status != VP8_STATUS_OK)
        return nullptr;
    return CGImage::makeNative(width, height, !hasAlpha, bytesPerRow, std::move(pixels));
}
