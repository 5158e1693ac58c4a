#include "platform/graphics/ImageCodecs.h"

#include "platform/foundation/NSLog.h"

#include <libheif/heif.h>

#include <algorithm>
#include <memory>

namespace {

struct ContextDeleter {
    void operator()(heif_context* context) const { heif_context_free(context); }
};
struct HandleDeleter {
    void operator()(heif_image_handle* handle) const { heif_image_handle_release(handle); }
};
struct ImageDeleter {
    void operator()(heif_image* image) const { heif_image_release(image); }
};

}

std::shared_ptr<const CGImage> decodeHEIF(std::span<const uint8_t> bytes)
{
    if (heif_check_filetype(bytes.data(), int(std::min<size_t>(bytes.size(), 64))) == heif_filetype_no)
        return nullptr;
    std::unique_ptr<heif_context, ContextDeleter> context(heif_context_alloc());
    if (!context)
        return nullptr;
    if (heif_context_read_from_memory_without_copy(context.get(), bytes.data(), bytes.size(), nullptr).code
        != heif_error_Ok)
        return nullptr;
    heif_image_handle* rawHandle = nullptr;
    if (heif_context_get_primary_image_handle(context.get(), &rawHandle).code != heif_error_Ok)
        return nullptr;
    std::unique_ptr<heif_image_handle, HandleDeleter> handle(rawHandle);
    if (!CGImage::isAcceptableSize(
            heif_image_handle_get_width(handle.get()), heif_image_handle_get_height(handle.get()), "HEIF"))
        return nullptr;
    bool hasAlpha = heif_image_handle_has_alpha_channel(handle.get());

    heif_image* rawImage = nullptr;
    heif_error decoded = heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB,
        hasAlpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, nullptr);
    if (decoded.code != heif_error_Ok) {
        NSLog("HEIF: cannot decode the picture: %s", decoded.message);
        return nullptr;
    }
    std::unique_ptr<heif_image, ImageDeleter> image(rawImage);
    int width = heif_image_get_width(image.get(), heif_channel_interleaved);
    int height = heif_image_get_height(image.get(), heif_channel_interleaved);
    int stride = 0;
    const uint8_t* plane = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    if (!plane || !CGImage::isAcceptableSize(width, height, "HEIF"))
        return nullptr;

    int channels = hasAlpha ? 4 : 3;
    int bytesPerRow = width * 4;
    auto pixels = CGImage::allocateBytes(size_t(bytesPerRow) * height);
    for (int y = 0; y < height; ++y) {
        const uint8_t* source = plane + size_t(y) * stride;
        uint8_t* destination = pixels.get() + size_t(y) * bytesPerRow;
        for (int x = 0; x < width; ++x, source += channels, destination += 4) {
            int alpha = hasAlpha ? source[3] : 255;
            destination[0] = uint8_t((source[2] * alpha + 127) / 255);
            destination[1] = uint8_t((source[1] * alpha + 127) / 255);
            destination[2] = uint8_t((source[0] * alpha + 127) / 255);
            destination[3] = uint8_t(alpha);
        }
    }
    return CGImage::makeNative(width, height, !hasAlpha, bytesPerRow, std::move(pixels));
}
