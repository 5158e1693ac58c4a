/*
 * Draws the benchmarks' pictures pixel by pixel from formulas and a fixed-seed generator, so a
 * given size yields the same pixels on every run. Each buffer holds four bytes a pixel in rows
 * without padding, the fourth byte 0xFF, and becomes an image through CGImage::makeNative. The
 * photograph also goes to disk as a JPEG, which later processes reuse.
 */
#include "bench/ImagingFixtures.h"

#include "platform/graphics/CGImage.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>

namespace {

// A small deterministic generator (xorshift), so every run measures the same pixels.
struct Noise {
    // Must not be zero: shifts and xors would keep it zero for ever.
    uint32_t state { 2463534242u };
    // Gives -(range / 2) up to range - 1 - range / 2, so 17 gives -8 to 8 and 4 gives -2 to 1. The
    // range must be positive.
    int next(int range)
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return int(state % uint32_t(range)) - range / 2;
    }
};

// Limits before the cast, which would otherwise wrap: 260 would become 4.
uint8_t clampByte(double value) { return uint8_t(std::lround(std::fmin(255, std::fmax(0, value)))); }

std::shared_ptr<UIImage> makeNative(int width, int height, const std::shared_ptr<uint8_t[]>& pixels)
{
    return UIImage::make(CGImage::makeNative(width, height, true, width * 4, pixels));
}

}

namespace ImagingFixtures {

std::shared_ptr<UIImage> photograph(int width, int height)
{
    auto pixels = CGImage::allocateBytes(size_t(width) * height * 4);
    Noise noise;
    for (int y = 0; y < height; ++y) {
        double v = double(y) / height;
        for (int x = 0; x < width; ++x) {
            double u = double(x) / width;
            // Stays between 0.20 and 0.90, so the light never reaches black.
            double light = 0.55 + 0.35 * std::sin(u * 5.1 + v * 2.3) * std::cos(v * 3.7 - u);
            double hue = std::sin(u * 9 + std::sin(v * 7) * 2);
            // A few hard edges, as buildings or a horizon give.
            bool shadow = ((x / 600 + y / 500) % 3) == 0 && std::sin(u * 40) > 0.2;
            double edge = shadow ? 0.6 : 1.0;
            // One draw per pixel, added alike to all three colours, so the grain changes
            // brightness rather than tint. Draws follow row order, so another width moves the
            // grain.
            int grain = noise.next(17);
            uint8_t* pixel = pixels.get() + (size_t(y) * width + x) * 4;
            // At the top left corner hue is 0, light 0.55 and edge 1, so red is 49.5, green 66 and
            // blue 82.5 before grain.
            pixel[0] = clampByte((90 + 80 * v - 30 * hue) * light * edge + grain);
            pixel[1] = clampByte((120 + 60 * hue) * light * edge + grain);
            pixel[2] = clampByte((150 + 70 * hue - 40 * v) * light * edge + grain);
            pixel[3] = 0xFF;
        }
    }
    return makeNative(width, height, pixels);
}

std::shared_ptr<UIImage> borderedScreenshot(int width, int height)
{
    auto pixels = CGImage::allocateBytes(size_t(width) * height * 4);
    Noise noise;
    int top = 150, bottom = 200, side = 30;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t* pixel = pixels.get() + (size_t(y) * width + x) * 4;
            // At the default size this leaves a middle of 1110 by 2182 pixels.
            bool border = y < top || y >= height - bottom || x < side || x >= width - side;
            uint8_t value = 0xF2;
            if (!border) {
                // Lines of "text": dark strokes on white, every 40 rows.
                bool stroke = (y % 40) < 14 && (x % 9) < 5 && noise.next(4) != 0;
                // One of the four possible draws is 0, so about a quarter of the stroke pixels
                // stay white.
                value = stroke ? 0x30 : 0xFF;
            }
            pixel[0] = pixel[1] = pixel[2] = value;
            pixel[3] = 0xFF;
        }
    }
    return makeNative(width, height, pixels);
}

std::shared_ptr<UIImage> uniform(int width, int height)
{
    auto pixels = CGImage::allocateBytes(size_t(width) * height * 4);
    for (size_t i = 0; i < size_t(width) * height; ++i) {
        uint8_t* pixel = pixels.get() + i * 4;
        pixel[0] = 0x40;
        pixel[1] = 0x80;
        pixel[2] = 0xC0;
        pixel[3] = 0xFF;
    }
    return makeNative(width, height, pixels);
}

std::shared_ptr<UIImage> gradients(int width, int height)
{
    const int bytesPerRow = width * 4;
    auto bytes = CGImage::allocateBytes(size_t(bytesPerRow) * height);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = bytes.get() + size_t(y) * bytesPerRow;
        for (int x = 0; x < width; ++x) {
            // Integer division keeps this below 255: at width 4000, column 2000 gives 127 and the
            // last column 254.
            row[x * 4 + 0] = uint8_t(x * 255 / width);
            row[x * 4 + 1] = uint8_t(y * 255 / height);
            // Runs from 64 to 188 in steps of 4 and repeats every 32 pixels both ways.
            row[x * 4 + 2] = uint8_t(((x ^ y) & 31) * 4 + 64);
            row[x * 4 + 3] = 0xFF;
        }
    }
    return UIImage::make(CGImage::makeNative(width, height, true, bytesPerRow, std::move(bytes)), 1);
}

std::shared_ptr<UIImage> detailedGradients()
{
    static const auto image = [] {
        const int width = 4032;
        const int height = 3024;
        std::shared_ptr<uint8_t[]> bytes(new uint8_t[size_t(width) * height * 4]);
        for (int y = 0; y < height; ++y) {
            uint8_t* row = bytes.get() + size_t(y) * width * 4;
            for (int x = 0; x < width; ++x) {
                // Near the right edge the sum can pass 255 and wraps in the cast: 251 + 7 is
                // stored as 2.
                row[x * 4 + 0] = uint8_t(x / 16 + ((x * y) & 7));
                row[x * 4 + 1] = uint8_t(y / 12 + ((x ^ y) & 15));
                row[x * 4 + 2] = uint8_t((x + y) / 28);
                row[x * 4 + 3] = 0xFF;
            }
        }
        return UIImage::make(CGImage::makeNative(width, height, true, width * 4, bytes));
    }();
    return image;
}

std::string directory()
{
    const char* configured = std::getenv("ZORVANTA_BENCH_DIR");
    // A variable set to nothing counts as unset.
    std::string folder = configured && *configured ? configured : "/tmp/zorvanta-bench";
    std::filesystem::create_directories(folder);
    return folder;
}

std::string photographPath()
{
    std::string path = directory() + "/photo.jpg";
    // Only existence is checked: after a change to photograph() or the quality, delete the old
    // file, or the benchmarks go on measuring it.
    if (!std::filesystem::exists(path)) {
        auto jpeg = UIImageJPEGRepresentation(*photograph(), 0.9);
        if (jpeg)
            jpeg->writeToFileAtomically(path);
    }
    return path;
}

}
