#include "platform/foundation/NSLog.h"
#include "platform/graphics/CGImage.h"

#include <gtest/gtest.h>

namespace {

// One pixel (straight 200, 100, 50 at alpha 128 where the layout has alpha) in each layout.
TEST(CGImage, PixelAtReadsEveryLayoutAndTheNativeCopyAgrees)
{
    struct Case {
        const char* name;
        int bitsPerPixel;
        uint32_t bitmapInfo;
        std::vector<uint8_t> bytes;
        CGPixel expected;
    };
    // 200, 100, 50 premultiplied by 128/255: 100, 50, 25.
    const Case cases[] = {
        { "native opaque BGRX", 32, kCGBitmapInfoNativeOpaque, { 50, 100, 200, 7 }, { 200, 100, 50, 255 } },
        { "native premultiplied BGRA", 32, kCGBitmapInfoNativeAlpha, { 25, 50, 100, 128 }, { 199, 100, 50, 128 } },
        { "premultiplied RGBA", 32, kCGImageAlphaPremultipliedLast | kCGBitmapByteOrder32Big, { 100, 50, 25, 128 },
            { 199, 100, 50, 128 } },
        { "straight ARGB", 32, kCGImageAlphaFirst, { 128, 200, 100, 50 }, { 199, 100, 50, 128 } },
        { "straight ABGR as little-endian RGBA", 32, kCGImageAlphaLast | kCGBitmapByteOrder32Little,
            { 128, 50, 100, 200 }, { 199, 100, 50, 128 } },
        { "RGBX", 32, kCGImageAlphaNoneSkipLast, { 200, 100, 50, 0 }, { 200, 100, 50, 255 } },
        { "24-bit RGB", 24, kCGImageAlphaNone, { 200, 100, 50 }, { 200, 100, 50, 255 } },
        { "8-bit grey", 8, kCGImageAlphaNone, { 90 }, { 90, 90, 90, 255 } },
        { "alpha only", 8, kCGImageAlphaOnly, { 77 }, { 0, 0, 0, 77 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto image = CGImage::make(1, 1, 8, c.bitsPerPixel, int(c.bytes.size()), c.bitmapInfo, c.bytes);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->pixelAt(0, 0), c.expected);
        auto native = image->nativeImage();
        EXPECT_TRUE(native->isNativeLayout());
        EXPECT_EQ(native->pixelAt(0, 0), c.expected);
        EXPECT_EQ(native->isOpaque(), image->isOpaque());
    }
}

TEST(CGImage, MakeRefusesUnknownLayoutsShortBytesAndOversizedRasters)
{
    std::vector<uint8_t> pixel(8, 0);
    EXPECT_FALSE(CGImage::make(1, 1, 16, 64, 8, kCGImageAlphaLast, pixel)) << "16 bits per component";
    EXPECT_FALSE(CGImage::make(1, 1, 8, 32, 4, kCGImageAlphaNone, pixel)) << "32 bits without alpha or filler";
    EXPECT_FALSE(CGImage::make(2, 2, 8, 32, 8, kCGBitmapInfoNativeOpaque, pixel)) << "two rows need 16 bytes";
    EXPECT_FALSE(CGImage::make(2, 1, 8, 32, 4, kCGBitmapInfoNativeOpaque, pixel)) << "a row shorter than its pixels";

    std::vector<std::string> log;
    NSLogSetObserver([&](const std::string& line) { log.push_back(line); });
    EXPECT_FALSE(CGImage::isAcceptableSize(100000, 100000, "test"));
    EXPECT_FALSE(CGImage::isAcceptableSize(40000, 10, "test"));
    EXPECT_TRUE(CGImage::isAcceptableSize(8000, 8000, "test"));
    NSLogSetObserver(nullptr);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_NE(log[0].find("100000 x 100000"), std::string::npos) << log[0];
}

TEST(CGImage, SubRectangleIsClippedToTheRasterAndKeepsTheLayout)
{
    std::vector<uint8_t> bytes;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            bytes.insert(bytes.end(), { uint8_t(x * 10), uint8_t(y * 10), 0, 255 });
    auto image = CGImage::make(4, 3, 8, 32, 16, kCGImageAlphaNoneSkipLast, bytes);
    auto part = image->createWithImageInRect(CGRectMake(2.5, 1, 10, 10));
    ASSERT_TRUE(part);
    EXPECT_EQ(part->width(), 2);
    EXPECT_EQ(part->height(), 2);
    EXPECT_EQ(part->bitmapInfo(), image->bitmapInfo());
    EXPECT_EQ(part->pixelAt(0, 0), (CGPixel { 20, 10, 0, 255 }));
    EXPECT_EQ(part->pixelAt(1, 1), (CGPixel { 30, 20, 0, 255 }));
    EXPECT_FALSE(image->createWithImageInRect(CGRectMake(5, 0, 2, 2)));
}

}
