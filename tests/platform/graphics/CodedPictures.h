#pragma once

// Coded picture files for the decoder tests, written in code or with the codec libraries.

#include "platform/foundation/NSData.h"
#include "platform/graphics/CGImage.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include <libheif/heif.h>

namespace CodedPictures {

// The CRC-32 that PNG chunks carry.
inline uint32_t crc32Of(const uint8_t* bytes, size_t length)
{
    uint32_t crc = 0xFFFFFFFF;
    for (size_t i = 0; i < length; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
    }
    return ~crc;
}

inline void appendBigEndian32(std::vector<uint8_t>& out, uint32_t value)
{
    out.insert(out.end(), { uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value) });
}

// A PNG chunk with its CRC; `claimedLength`, when given, is written in place of the body's length.
inline void appendPNGChunk(std::vector<uint8_t>& png, const char* type, const std::vector<uint8_t>& body,
    std::optional<uint32_t> claimedLength = std::nullopt)
{
    appendBigEndian32(png, claimedLength.value_or(uint32_t(body.size())));
    size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), body.begin(), body.end());
    appendBigEndian32(png, crc32Of(png.data() + start, png.size() - start));
}

inline heif_error appendHEIFBytes(heif_context*, const void* data, size_t size, void* userdata)
{
    auto* out = static_cast<std::vector<uint8_t>*>(userdata);
    auto* bytes = static_cast<const uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
    return { heif_error_Ok, heif_suberror_Unspecified, "" };
}

// An HEVC-coded HEIF of colour(x, y), or nothing when libheif has no HEVC encoder here.
inline std::optional<NSData> heifOf(int width, int height, const std::function<CGPixel(int x, int y)>& colour)
{
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    if (heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code != heif_error_Ok) {
        heif_context_free(context);
        return std::nullopt;
    }
    heif_encoder_set_lossy_quality(encoder, 95);
    heif_image* image = nullptr;
    heif_image_create(width, height, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image);
    heif_image_add_plane(image, heif_channel_interleaved, width, height, 8);
    int stride = 0;
    uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            CGPixel p = colour(x, y);
            uint8_t* out = plane + size_t(y) * stride + size_t(x) * 3;
            out[0] = p.red;
            out[1] = p.green;
            out[2] = p.blue;
        }
    }
    std::vector<uint8_t> bytes;
    heif_error encoded = heif_context_encode_image(context, image, encoder, nullptr, nullptr);
    if (encoded.code == heif_error_Ok) {
        heif_writer writer { 1, appendHEIFBytes };
        heif_context_write(context, &writer, &bytes);
    }
    heif_image_release(image);
    heif_encoder_release(encoder);
    heif_context_free(context);
    if (bytes.empty())
        return std::nullopt;
    return NSData(std::move(bytes));
}

}
