#include "platform/graphics/ImageCodecs.h"

#include "platform/foundation/NSLog.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <string>
#include <vector>

namespace {

// libpng reports a fatal error through its error function, which must not return; ours keeps
// the message and jumps back to the setjmp in readPNG. Everything to clean up afterwards lives
// in the state below, outside the jumping frame.
struct ReadState {
    png_structp png { nullptr };
    png_infop info { nullptr };
    std::span<const uint8_t> bytes;
    size_t position { 0 };
    std::string error;
    std::shared_ptr<uint8_t[]> pixels;
    std::vector<png_bytep> rows;
    int width { 0 };
    int height { 0 };
    bool hasAlpha { false };

    ~ReadState()
    {
        if (png)
            png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    }
};

[[noreturn]] void failRead(png_structp png, png_const_charp message)
{
    auto* state = static_cast<ReadState*>(png_get_error_ptr(png));
    state->error = message ? message : "unknown error";
    png_longjmp(png, 1);
}

void ignoreWarning(png_structp, png_const_charp) { }

void readFromMemory(png_structp png, png_bytep out, size_t length)
{
    auto* state = static_cast<ReadState*>(png_get_io_ptr(png));
    if (length > state->bytes.size() - state->position)
        png_error(png, "the file ends inside a chunk");
    std::memcpy(out, state->bytes.data() + state->position, length);
    state->position += length;
}

uint32_t bigEndian32(const uint8_t* bytes)
{
    return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
}

// The chunks that change the pixels; every other ancillary chunk (text, profiles, metadata) is
// skipped unread, so its claimed length never becomes an allocation.
constexpr png_byte chunksThatChangePixels[]
    = { 't', 'R', 'N', 'S', '\0', 'g', 'A', 'M', 'A', '\0', 's', 'R', 'G', 'B', '\0', 'c', 'H', 'R', 'M', '\0' };

// The same transformations as libpng's simplified reader gives for 8-bit BGRA, so pictures come
// out as they always have: palette and low bit depths expanded, grey made colour, 16-bit samples
// (taken as linear when the file does not say) scaled to 8-bit sRGB, opaque alpha added.
bool readPNG(ReadState& state)
{
    if (setjmp(png_jmpbuf(state.png)))
        return false;
    png_set_read_fn(state.png, &state, readFromMemory);
    // Nothing inside a file is longer than the file; a chunk that claims more is refused before
    // anything is allocated for it.
    png_set_chunk_malloc_max(state.png, std::max<png_alloc_size_t>(state.bytes.size(), 4096));
    png_set_chunk_cache_max(state.png, 128);
    png_set_user_limits(state.png, png_uint_32(CGImage::maximumSide), png_uint_32(CGImage::maximumSide));
    png_set_keep_unknown_chunks(state.png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_set_keep_unknown_chunks(
        state.png, PNG_HANDLE_CHUNK_AS_DEFAULT, chunksThatChangePixels, int(sizeof chunksThatChangePixels / 5));
    png_set_benign_errors(state.png, 1);
    png_read_info(state.png, state.info);

    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bitDepth = 0;
    int colorType = 0;
    png_get_IHDR(state.png, state.info, &width, &height, &bitDepth, &colorType, nullptr, nullptr, nullptr);
    if (!CGImage::isAcceptableSize(width, height, "PNG"))
        return false;
    state.hasAlpha = (colorType & PNG_COLOR_MASK_ALPHA) || png_get_valid(state.png, state.info, PNG_INFO_tRNS);
    png_set_expand(state.png);
    if (!(colorType & PNG_COLOR_MASK_COLOR))
        png_set_gray_to_rgb(state.png);
    png_set_alpha_mode(state.png, PNG_ALPHA_PNG, bitDepth == 16 ? PNG_GAMMA_LINEAR : PNG_DEFAULT_sRGB);
    if (bitDepth == 16)
        png_set_scale_16(state.png);
    if (!state.hasAlpha)
        png_set_add_alpha(state.png, 0xFF, PNG_FILLER_AFTER);
    png_set_alpha_mode(state.png, PNG_ALPHA_PNG, PNG_DEFAULT_sRGB);
    png_set_bgr(state.png);
    png_set_interlace_handling(state.png);
    png_read_update_info(state.png, state.info);
    if (png_get_rowbytes(state.png, state.info) != size_t(width) * 4)
        png_error(state.png, "unexpected row layout");

    state.width = int(width);
    state.height = int(height);
    size_t bytesPerRow = size_t(width) * 4;
    state.pixels = CGImage::allocateBytes(bytesPerRow * height);
    state.rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y)
        state.rows[y] = state.pixels.get() + y * bytesPerRow;
    png_read_image(state.png, state.rows.data());
    return true;
}

}

std::shared_ptr<const CGImage> decodePNG(std::span<const uint8_t> bytes)
{
    // The header chunk comes first and gives the size: a picture beyond the raster limits is
    // refused before libpng reads on.
    if (bytes.size() >= 24 && std::memcmp(bytes.data() + 12, "IHDR", 4) == 0
        && !CGImage::isAcceptableSize(bigEndian32(bytes.data() + 16), bigEndian32(bytes.data() + 20), "PNG"))
        return nullptr;
    ReadState state;
    state.bytes = bytes;
    state.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, failRead, ignoreWarning);
    if (!state.png)
        return nullptr;
    state.info = png_create_info_struct(state.png);
    if (!state.info)
        return nullptr;
    if (!readPNG(state)) {
        if (!state.error.empty())
            NSLog("PNG: cannot decode the file: %s", state.error.c_str());
        return nullptr;
    }
    int bytesPerRow = state.width * 4;
    if (state.hasAlpha) {
        uint8_t* pixel = state.pixels.get();
        uint8_t* end = pixel + size_t(bytesPerRow) * state.height;
        for (; pixel < end; pixel += 4) {
            int alpha = pixel[3];
            if (alpha == 255)
                continue;
            pixel[0] = uint8_t((pixel[0] * alpha + 127) / 255);
            pixel[1] = uint8_t((pixel[1] * alpha + 127) / 255);
            pixel[2] = uint8_t((pixel[2] * alpha + 127) / 255);
        }
    }
    return CGImage::makeNative(state.width, state.height, !state.hasAlpha, bytesPerRow, std::move(state.pixels));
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
