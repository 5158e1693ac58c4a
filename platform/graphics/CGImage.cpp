#include "platform/graphics/CGImage.h"

#include "platform/foundation/NSLog.h"
#include "platform/graphics/RasterPainting.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>

#include <sys/mman.h>

namespace {

// Where a layout keeps each channel within a pixel; -1 for a channel it does not have.
struct ChannelOffsets {
    int red { -1 };
    int green { -1 };
    int blue { -1 };
    int alpha { -1 };
    bool premultiplied { false };
    bool grey { false };
};

std::optional<ChannelOffsets> channelOffsets(int bitsPerComponent, int bitsPerPixel, uint32_t bitmapInfo)
{
    if (bitsPerComponent != 8)
        return std::nullopt;
    uint32_t alpha = bitmapInfo & kCGBitmapAlphaInfoMask;
    uint32_t order = bitmapInfo & kCGBitmapByteOrderMask;
    if ((bitmapInfo & ~(kCGBitmapAlphaInfoMask | kCGBitmapByteOrderMask)) != 0)
        return std::nullopt;
    if (bitsPerPixel == 8) {
        if (order != kCGBitmapByteOrderDefault)
            return std::nullopt;
        if (alpha == kCGImageAlphaNone)
            return ChannelOffsets { 0, 0, 0, -1, false, true };
        if (alpha == kCGImageAlphaOnly)
            return ChannelOffsets { -1, -1, -1, 0, false, false };
        return std::nullopt;
    }
    if (bitsPerPixel == 24) {
        if (order != kCGBitmapByteOrderDefault || alpha != kCGImageAlphaNone)
            return std::nullopt;
        return ChannelOffsets { 0, 1, 2, -1 };
    }
    if (bitsPerPixel != 32 || alpha == kCGImageAlphaNone || alpha == kCGImageAlphaOnly || alpha > kCGImageAlphaOnly)
        return std::nullopt;
    if (order != kCGBitmapByteOrderDefault && order != kCGBitmapByteOrder32Big && order != kCGBitmapByteOrder32Little)
        return std::nullopt;
    bool alphaFirst = alpha == kCGImageAlphaPremultipliedFirst || alpha == kCGImageAlphaFirst
        || alpha == kCGImageAlphaNoneSkipFirst;
    bool hasAlpha = alpha != kCGImageAlphaNoneSkipFirst && alpha != kCGImageAlphaNoneSkipLast;
    bool premultiplied = alpha == kCGImageAlphaPremultipliedFirst || alpha == kCGImageAlphaPremultipliedLast;
    // The logical order of a 32-bit word is A R G B or R G B A; little-endian words store it reversed.
    int logical[4];
    if (alphaFirst) {
        logical[0] = 3;
        logical[1] = 0;
        logical[2] = 1;
        logical[3] = 2;
    } else {
        logical[0] = 0;
        logical[1] = 1;
        logical[2] = 2;
        logical[3] = 3;
    }
    // logical[i] is the channel (0 R, 1 G, 2 B, 3 A) at logical position i.
    int offsetOf[4] = { 0, 0, 0, 0 };
    for (int position = 0; position < 4; ++position) {
        int byte = order == kCGBitmapByteOrder32Little ? 3 - position : position;
        offsetOf[logical[position]] = byte;
    }
    return ChannelOffsets { offsetOf[0], offsetOf[1], offsetOf[2], hasAlpha ? offsetOf[3] : -1, premultiplied, false };
}

uint8_t premultiply(uint8_t value, uint8_t alpha) { return uint8_t((value * alpha + 127) / 255); }

uint8_t unpremultiply(uint8_t value, uint8_t alpha)
{
    if (alpha == 0)
        return 0;
    return uint8_t(std::min(255, (value * 255 + alpha / 2) / alpha));
}

// The pixel as premultiplied B, G, R, A bytes, the native order.
void readNative(const ChannelOffsets& offsets, const uint8_t* pixel, uint8_t* out)
{
    uint8_t alpha = offsets.alpha >= 0 ? pixel[offsets.alpha] : 255;
    if (offsets.red < 0) {
        out[0] = out[1] = out[2] = 0;
        out[3] = alpha;
        return;
    }
    uint8_t red = pixel[offsets.red];
    uint8_t green = pixel[offsets.green];
    uint8_t blue = pixel[offsets.blue];
    if (offsets.alpha >= 0 && !offsets.premultiplied) {
        red = premultiply(red, alpha);
        green = premultiply(green, alpha);
        blue = premultiply(blue, alpha);
    }
    out[0] = blue;
    out[1] = green;
    out[2] = red;
    out[3] = alpha;
}

}

bool CGImage::isAcceptableSize(int64_t width, int64_t height, const char* source)
{
    if (width <= 0 || height <= 0) {
        NSLog("%s: refused a picture of %lld x %lld pixels: no pixels", source, static_cast<long long>(width),
            static_cast<long long>(height));
        return false;
    }
    if (!isWithinLimits(width, height)) {
        NSLog("%s: refused a picture of %lld x %lld pixels: the limit is %lld pixels a side, %lld pixels and %lld "
              "bytes",
            source, static_cast<long long>(width), static_cast<long long>(height), static_cast<long long>(maximumSide),
            static_cast<long long>(maximumPixels), static_cast<long long>(maximumBytes));
        return false;
    }
    return true;
}

bool CGImage::isWithinLimits(int64_t width, int64_t height)
{
    return width > 0 && height > 0 && width <= maximumSide && height <= maximumSide && width * height <= maximumPixels
        && width * height * 4 <= maximumBytes;
}

std::shared_ptr<uint8_t[]> CGImage::allocateBytes(size_t length)
{
    // The bytes are left as they are: the decoders write every one, and clearing 48 MB first
    // would cost as much as a tenth of the decode. A photograph's raster is tens of megabytes,
    // and touching it page by page costs more than the decode's colour conversion; in huge
    // pages, where the kernel offers them, that cost mostly goes.
    constexpr size_t hugePage = size_t(2) << 20;
    if (length < 2 * hugePage)
        return std::shared_ptr<uint8_t[]>(new uint8_t[std::max<size_t>(length, 1)]);
    size_t rounded = (length + hugePage - 1) / hugePage * hugePage;
    void* memory = std::aligned_alloc(hugePage, rounded);
    if (!memory)
        throw std::bad_alloc();
    madvise(memory, rounded, MADV_HUGEPAGE);
    return std::shared_ptr<uint8_t[]>(static_cast<uint8_t*>(memory), [](uint8_t* bytes) { std::free(bytes); });
}

std::shared_ptr<CGImage> CGImage::make(int width, int height, int bitsPerComponent, int bitsPerPixel, int bytesPerRow,
    uint32_t bitmapInfo, std::shared_ptr<const uint8_t[]> bytes, size_t length)
{
    if (!bytes || !channelOffsets(bitsPerComponent, bitsPerPixel, bitmapInfo))
        return nullptr;
    if (!isAcceptableSize(width, height, "CGImage"))
        return nullptr;
    size_t rowLength = size_t(width) * size_t(bitsPerPixel / 8);
    if (bytesPerRow < 0 || size_t(bytesPerRow) < rowLength)
        return nullptr;
    if (length < size_t(bytesPerRow) * size_t(height - 1) + rowLength)
        return nullptr;
    auto image = std::shared_ptr<CGImage>(new CGImage);
    image->m_width = width;
    image->m_height = height;
    image->m_bitsPerComponent = bitsPerComponent;
    image->m_bitsPerPixel = bitsPerPixel;
    image->m_bytesPerRow = bytesPerRow;
    image->m_bitmapInfo = bitmapInfo;
    image->m_bytes = std::move(bytes);
    image->m_length = length;
    return image;
}

std::shared_ptr<CGImage> CGImage::make(int width, int height, int bitsPerComponent, int bitsPerPixel, int bytesPerRow,
    uint32_t bitmapInfo, std::vector<uint8_t> bytes)
{
    size_t length = bytes.size();
    auto storage = allocateBytes(std::max<size_t>(length, 1));
    std::copy(bytes.begin(), bytes.end(), storage.get());
    return make(width, height, bitsPerComponent, bitsPerPixel, bytesPerRow, bitmapInfo, std::move(storage), length);
}

std::shared_ptr<CGImage> CGImage::makeNative(
    int width, int height, bool opaque, int bytesPerRow, std::shared_ptr<const uint8_t[]> bytes)
{
    return make(width, height, 8, 32, bytesPerRow, opaque ? kCGBitmapInfoNativeOpaque : kCGBitmapInfoNativeAlpha,
        std::move(bytes), size_t(bytesPerRow) * size_t(height));
}

bool CGImage::isNativeLayout() const
{
    return m_bitsPerComponent == 8 && m_bitsPerPixel == 32 && m_bytesPerRow % 4 == 0
        && (m_bitmapInfo == kCGBitmapInfoNativeOpaque || m_bitmapInfo == kCGBitmapInfoNativeAlpha);
}

bool CGImage::isOpaque() const
{
    auto offsets = channelOffsets(m_bitsPerComponent, m_bitsPerPixel, m_bitmapInfo);
    return offsets && offsets->alpha < 0;
}

CGPixel CGImage::pixelAt(int x, int y) const
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return {};
    auto offsets = channelOffsets(m_bitsPerComponent, m_bitsPerPixel, m_bitmapInfo);
    const uint8_t* pixel = m_bytes.get() + size_t(y) * m_bytesPerRow + size_t(x) * (m_bitsPerPixel / 8);
    uint8_t bgra[4];
    readNative(*offsets, pixel, bgra);
    return { unpremultiply(bgra[2], bgra[3]), unpremultiply(bgra[1], bgra[3]), unpremultiply(bgra[0], bgra[3]),
        bgra[3] };
}

std::shared_ptr<CGImage> CGImage::createWithImageInRect(CGRect rect) const
{
    CGRect bounds = CGRectMake(0, 0, m_width, m_height);
    CGRect part = CGRectIntersection(CGRectIntegral(rect), bounds);
    if (CGRectIsEmpty(part))
        return nullptr;
    int x = int(part.origin.x);
    int y = int(part.origin.y);
    int width = int(part.size.width);
    int height = int(part.size.height);
    int bytesPerPixel = m_bitsPerPixel / 8;
    int bytesPerRow = (width * bytesPerPixel + 3) / 4 * 4;
    size_t length = size_t(bytesPerRow) * height;
    auto bytes = allocateBytes(length);
    for (int row = 0; row < height; ++row) {
        const uint8_t* source = m_bytes.get() + size_t(y + row) * m_bytesPerRow + size_t(x) * bytesPerPixel;
        uint8_t* destination = bytes.get() + size_t(row) * bytesPerRow;
        std::memcpy(destination, source, size_t(width) * bytesPerPixel);
        std::memset(destination + size_t(width) * bytesPerPixel, 0, bytesPerRow - size_t(width) * bytesPerPixel);
    }
    return make(width, height, m_bitsPerComponent, m_bitsPerPixel, bytesPerRow, m_bitmapInfo, std::move(bytes), length);
}

std::shared_ptr<const CGImage> CGImage::nativeImage() const
{
    if (isNativeLayout())
        return shared_from_this();
    auto offsets = channelOffsets(m_bitsPerComponent, m_bitsPerPixel, m_bitmapInfo);
    bool opaque = offsets->alpha < 0;
    int bytesPerRow = m_width * 4;
    auto bytes = allocateBytes(size_t(bytesPerRow) * m_height);
    int sourceBytesPerPixel = m_bitsPerPixel / 8;
    for (int y = 0; y < m_height; ++y) {
        const uint8_t* source = m_bytes.get() + size_t(y) * m_bytesPerRow;
        uint8_t* destination = bytes.get() + size_t(y) * bytesPerRow;
        for (int x = 0; x < m_width; ++x)
            readNative(*offsets, source + size_t(x) * sourceBytesPerPixel, destination + size_t(x) * 4);
    }
    return makeNative(m_width, m_height, opaque, bytesPerRow, std::move(bytes));
}

std::shared_ptr<const CGImage> CGImage::reducedImage(int width, int height) const
{
    auto native = nativeImage();
    if (!native)
        return nullptr;
    return reduceByAreaAveraging(*native, width, height);
}
