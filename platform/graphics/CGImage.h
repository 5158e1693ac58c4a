#pragma once

#include "platform/graphics/CGRect.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

// The alpha-info code, kept in the low five bits of a raster's bitmap info.
enum CGImageAlphaInfo : uint32_t {
    kCGImageAlphaNone = 0,
    kCGImageAlphaPremultipliedLast = 1,
    kCGImageAlphaPremultipliedFirst = 2,
    kCGImageAlphaLast = 3,
    kCGImageAlphaFirst = 4,
    kCGImageAlphaNoneSkipLast = 5,
    kCGImageAlphaNoneSkipFirst = 6,
    kCGImageAlphaOnly = 7,
};

inline constexpr uint32_t kCGBitmapAlphaInfoMask = 0x1F;
inline constexpr uint32_t kCGBitmapByteOrderMask = 0x7000;
inline constexpr uint32_t kCGBitmapByteOrderDefault = 0;
inline constexpr uint32_t kCGBitmapByteOrder32Little = 2 << 12;
inline constexpr uint32_t kCGBitmapByteOrder32Big = 4 << 12;

// Raster layouts. Every decoder, every bitmap context and every redraw produces one of the
// two native layouts below, which are also Cairo's own image formats on this (little-endian)
// host, so a raster is drawn without conversion. The border crop reads these bytes directly.
//
//   opaque pictures:      8 bits per component, 32 bits per pixel, bytes B, G, R, X per pixel
//                         with X = 0xFF; alpha info kCGImageAlphaNoneSkipFirst (6) with
//                         kCGBitmapByteOrder32Little (Cairo's RGB24).
//   pictures with alpha:  8 bits per component, 32 bits per pixel, bytes B, G, R, A per pixel,
//                         colour premultiplied by alpha; kCGImageAlphaPremultipliedFirst (2)
//                         with kCGBitmapByteOrder32Little (Cairo's ARGB32).
//
// In both, bytes per row is width times 4 for decoded pictures (a multiple of 4 in general)
// and rows run from the top of the stored picture down; the EXIF orientation is not applied
// to the pixels. Other layouts (RGBA or ARGB byte orders, straight alpha, 24-bit RGB, 8-bit
// grey or alpha only) can be made with CGImage::make and are converted when drawn.
static_assert(std::endian::native == std::endian::little, "the native raster layouts assume a little-endian host");
inline constexpr uint32_t kCGBitmapInfoNativeOpaque = kCGImageAlphaNoneSkipFirst | kCGBitmapByteOrder32Little;
inline constexpr uint32_t kCGBitmapInfoNativeAlpha = kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Little;

// One pixel as straight (not premultiplied) 8-bit red, green, blue and alpha.
struct CGPixel {
    uint8_t red { 0 };
    uint8_t green { 0 };
    uint8_t blue { 0 };
    uint8_t alpha { 0 };

    friend bool operator==(const CGPixel&, const CGPixel&) = default;
};

// An immutable pixel raster, shared between pictures and threads.
class CGImage : public std::enable_shared_from_this<CGImage> {
public:
    // Rasters larger than this are refused before anything is allocated: a hostile header
    // must not make a decoder reserve gigabytes. 32767 is also Cairo's largest side.
    static constexpr int64_t maximumSide = 32767;
    static constexpr int64_t maximumPixels = int64_t(1) << 27;
    static constexpr int64_t maximumBytes = int64_t(512) << 20;
    // Whether a raster of this size may be made; logs the reason when not. `source` names the caller.
    static bool isAcceptableSize(int64_t width, int64_t height, const char* source);
    // The same test, silent, for a decoder weighing one size against another.
    static bool isWithinLimits(int64_t width, int64_t height);

    // Uninitialised bytes for a raster that the caller fills completely.
    static std::shared_ptr<uint8_t[]> allocateBytes(size_t length);

    // nullptr when the layout is not one this platform reads, or the bytes are too few.
    static std::shared_ptr<CGImage> make(int width, int height, int bitsPerComponent, int bitsPerPixel, int bytesPerRow,
        uint32_t bitmapInfo, std::shared_ptr<const uint8_t[]> bytes, size_t length);
    static std::shared_ptr<CGImage> make(int width, int height, int bitsPerComponent, int bitsPerPixel, int bytesPerRow,
        uint32_t bitmapInfo, std::vector<uint8_t> bytes);
    // A raster in one of the native layouts, rows of bytesPerRow bytes.
    static std::shared_ptr<CGImage> makeNative(
        int width, int height, bool opaque, int bytesPerRow, std::shared_ptr<const uint8_t[]> bytes);

    int width() const { return m_width; }
    int height() const { return m_height; }
    int bitsPerComponent() const { return m_bitsPerComponent; }
    int bitsPerPixel() const { return m_bitsPerPixel; }
    int bytesPerRow() const { return m_bytesPerRow; }
    uint32_t bitmapInfo() const { return m_bitmapInfo; }
    CGImageAlphaInfo alphaInfo() const { return CGImageAlphaInfo(m_bitmapInfo & kCGBitmapAlphaInfoMask); }
    // The raster's bytes: at least bytesPerRow times (height - 1) plus one row of pixels.
    std::span<const uint8_t> data() const { return { m_bytes.get(), m_length }; }

    bool isNativeLayout() const;
    // No alpha channel (or a filler byte in its place).
    bool isOpaque() const;

    // The pixel at column x and row y of the stored raster; transparent black outside it.
    CGPixel pixelAt(int x, int y) const;

    // A copy of the pixels inside `rect` (in pixels; made integral and clipped to the raster),
    // in the same layout; nullptr when nothing of the raster is inside.
    std::shared_ptr<CGImage> createWithImageInRect(CGRect rect) const;

    // This raster when it is native already, else a native copy.
    std::shared_ptr<const CGImage> nativeImage() const;

    // A native copy of width x height pixels, neither larger than this raster's, each pixel the area-weighted mean
    // of the pixels it covers; nullptr for any other size.
    std::shared_ptr<const CGImage> reducedImage(int width, int height) const;

private:
    CGImage() = default;

    int m_width { 0 };
    int m_height { 0 };
    int m_bitsPerComponent { 8 };
    int m_bitsPerPixel { 32 };
    int m_bytesPerRow { 0 };
    uint32_t m_bitmapInfo { kCGBitmapInfoNativeOpaque };
    std::shared_ptr<const uint8_t[]> m_bytes;
    size_t m_length { 0 };
};
