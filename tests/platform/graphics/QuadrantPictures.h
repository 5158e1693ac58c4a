#pragma once

// Pictures of four flat quadrants for the codec tests: their colours show where each part of a picture went
// through a decode, a reduction or a turn.

#include "platform/foundation/NSData.h"
#include "platform/graphics/UIImage.h"
#include "tests/platform/graphics/PictureFixtures.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace QuadrantPictures {

// Four flat quadrants: lossy codecs keep the colour well inside each one.
inline CGPixel quadrant(int x, int y, int width, int height)
{
    bool right = x >= width / 2;
    bool bottom = y >= height / 2;
    if (!right && !bottom)
        return { 220, 40, 40, 255 };
    if (right && !bottom)
        return { 40, 200, 60, 255 };
    if (!right)
        return { 40, 60, 210, 255 };
    return { 230, 230, 230, 255 };
}

inline void expectNear(CGPixel actual, CGPixel expected, int tolerance)
{
    EXPECT_NEAR(actual.red, expected.red, tolerance);
    EXPECT_NEAR(actual.green, expected.green, tolerance);
    EXPECT_NEAR(actual.blue, expected.blue, tolerance);
    EXPECT_NEAR(actual.alpha, expected.alpha, tolerance);
}

inline void expectQuadrants(const UIImage& image, int width, int height, int tolerance)
{
    const CGImage& raster = *image.cgImage();
    ASSERT_EQ(raster.width(), width);
    ASSERT_EQ(raster.height(), height);
    for (auto [x, y] : { std::pair { width / 4, height / 4 }, { 3 * width / 4, height / 4 },
             { width / 4, 3 * height / 4 }, { 3 * width / 4, 3 * height / 4 } }) {
        SCOPED_TRACE(testing::Message() << "pixel " << x << ", " << y);
        expectNear(raster.pixelAt(x, y), quadrant(x, y, width, height), tolerance);
    }
}

inline std::shared_ptr<UIImage> quadrants(int width, int height)
{
    return PictureFixtures::picture(width, height, [=](int x, int y) { return quadrant(x, y, width, height); });
}

inline NSData jpegOf(const UIImage& image, double quality = 0.9) { return *UIImageJPEGRepresentation(image, quality); }

// An APP1 segment holding only the orientation tag, inserted after the start marker, as a
// camera writes it.
inline NSData withExifOrientation(const NSData& jpeg, uint16_t value, bool bigEndian)
{
    auto u16 = [&](uint16_t v) {
        return bigEndian ? std::vector<uint8_t> { uint8_t(v >> 8), uint8_t(v) }
                         : std::vector<uint8_t> { uint8_t(v), uint8_t(v >> 8) };
    };
    auto u32 = [&](uint32_t v) {
        return bigEndian ? std::vector<uint8_t> { uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v) }
                         : std::vector<uint8_t> { uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24) };
    };
    std::vector<uint8_t> payload = { 'E', 'x', 'i', 'f', 0, 0 };
    auto append = [&](const std::vector<uint8_t>& bytes) { payload.insert(payload.end(), bytes.begin(), bytes.end()); };
    append(bigEndian ? std::vector<uint8_t> { 'M', 'M' } : std::vector<uint8_t> { 'I', 'I' });
    append(u16(42));
    append(u32(8));
    append(u16(1));
    append(u16(0x0112));
    append(u16(3));
    append(u32(1));
    append(u16(value));
    append(u16(0));
    append(u32(0));

    std::vector<uint8_t> bytes(jpeg.bytes(), jpeg.bytes() + 2);
    size_t segmentLength = payload.size() + 2;
    bytes.insert(bytes.end(), { 0xFF, 0xE1, uint8_t(segmentLength >> 8), uint8_t(segmentLength) });
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    bytes.insert(bytes.end(), jpeg.bytes() + 2, jpeg.bytes() + jpeg.length());
    return NSData(std::move(bytes));
}

}
