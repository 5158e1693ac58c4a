#include "imaging/Autocrop.h"
#include "platform/foundation/NSLog.h"
#include "tests/platform/graphics/PictureFixtures.h"

#include <gtest/gtest.h>

namespace {

constexpr CGPixel white { 255, 255, 255, 255 };

// Every pixel differs from its neighbours by far more than the crop's threshold.
CGPixel noise(int x, int y)
{
    uint32_t h = uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return { uint8_t(h), uint8_t(h >> 8), uint8_t(h >> 16), 255 };
}

enum class Layout { NativeOpaque, NativeAlpha, RGBX, Grey };

std::shared_ptr<UIImage> pictureIn(Layout layout, int width, int height, const std::function<CGPixel(int, int)>& colour,
    UIImageOrientation orientation = UIImageOrientation::Up)
{
    if (layout == Layout::NativeOpaque || layout == Layout::NativeAlpha)
        return UIImage::make(
            PictureFixtures::raster(width, height, colour, layout == Layout::NativeOpaque), 1, orientation);
    std::vector<uint8_t> bytes;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            CGPixel p = colour(x, y);
            if (layout == Layout::RGBX)
                bytes.insert(bytes.end(), { p.red, p.green, p.blue, 0xFF });
            else
                bytes.push_back(uint8_t((p.red + p.green + p.blue) / 3));
        }
    }
    bool grey = layout == Layout::Grey;
    return UIImage::make(CGImage::make(width, height, 8, grey ? 8 : 32, width * (grey ? 1 : 4),
                             grey ? kCGImageAlphaNone : kCGImageAlphaNoneSkipLast, std::move(bytes)),
        1, orientation);
}

TEST(Autocrop, TenPixelFrameIsCutAwayInEveryRasterLayout)
{
    const Layout layouts[] = { Layout::NativeOpaque, Layout::NativeAlpha, Layout::RGBX, Layout::Grey };
    for (Layout layout : layouts) {
        SCOPED_TRACE(int(layout));
        auto framed = pictureIn(
            layout, 80, 60,
            [](int x, int y) {
                bool inside = x >= 10 && x < 70 && y >= 10 && y < 50;
                return inside ? noise(x, y) : white;
            },
            UIImageOrientation::UpMirrored);
        auto crop = Autocrop::cropImage(framed);
        EXPECT_EQ(crop->rect(), CGRectMake(10, 10, 60, 40));
        EXPECT_EQ(crop->rotation(), CGAffineTransformIdentity);
        const auto& cut = crop->image();
        EXPECT_EQ(cut->size(), CGSizeMake(60, 40));
        EXPECT_EQ(cut->scale(), 1);
        EXPECT_EQ(cut->imageOrientation(), UIImageOrientation::UpMirrored);
        EXPECT_EQ(cut->cgImage()->bitmapInfo(), framed->cgImage()->bitmapInfo());
        for (auto [x, y] : { std::pair { 0, 0 }, { 59, 39 }, { 31, 17 } })
            EXPECT_EQ(cut->cgImage()->pixelAt(x, y), framed->cgImage()->pixelAt(x + 10, y + 10)) << x << ", " << y;
    }
}

TEST(Autocrop, SingleColourAndNoisePicturesComeBackWhole)
{
    auto single = PictureFixtures::solid(30, 20, { 12, 200, 90, 255 });
    auto noisy = PictureFixtures::picture(30, 20, noise);
    auto retina = PictureFixtures::picture(30, 20, noise, 2);
    for (const auto& picture : { single, noisy, retina }) {
        auto crop = Autocrop::cropImage(picture);
        EXPECT_EQ(crop->image(), picture);
        EXPECT_EQ(crop->rect(), CGRectMake(0, 0, picture->size().width, picture->size().height));
    }
}

TEST(Autocrop, OfEqualBandsTheFirstWinsOfUnequalOnesTheLongest)
{
    // Lines 0-4, 12-16 and from the second band's end on are white; the bands are noise.
    struct Case {
        int secondBandLength;
        int expectedStart;
        int expectedLength;
    };
    const Case cases[] = { { 7, 5, 7 }, { 9, 17, 9 }, { 6, 5, 7 } };
    for (bool rows : { true, false }) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << (rows ? "rows" : "columns") << ", second band " << c.secondBandLength);
            auto inBand
                = [&](int line) { return (line >= 5 && line < 12) || (line >= 17 && line < 17 + c.secondBandLength); };
            auto bands = PictureFixtures::picture(rows ? 20 : 36, rows ? 36 : 20,
                [&](int x, int y) { return inBand(rows ? y : x) ? noise(x, y) : white; });
            auto crop = Autocrop::cropImageUnidimensional(bands, rows);
            ASSERT_TRUE(crop);
            CGRect expected = rows ? CGRectMake(0, c.expectedStart, 20, c.expectedLength)
                                   : CGRectMake(c.expectedStart, 0, c.expectedLength, 20);
            EXPECT_EQ(crop->rect(), expected);
            EXPECT_EQ(crop->image()->size(), expected.size);
        }
    }
}

TEST(Autocrop, ALineStaysUniformUpToASummedDifferenceOfNineteen)
{
    // Row 1 holds a pixel 10 + 9 = 19 away from its first pixel, row 2 one 20 away.
    auto picture = PictureFixtures::picture(4, 5, [](int x, int y) {
        if (y == 1 && x == 2)
            return CGPixel { 245, 246, 255, 255 };
        if (y == 2 && x == 3)
            return CGPixel { 255, 255, 235, 255 };
        return white;
    });
    auto crop = Autocrop::cropImageUnidimensional(picture, true);
    ASSERT_TRUE(crop);
    EXPECT_EQ(crop->rect(), CGRectMake(0, 2, 4, 1));
}

TEST(Autocrop, LinesOfASinglePositionAreUniform)
{
    auto column = PictureFixtures::picture(1, 6, noise);
    auto rowsPass = Autocrop::cropImageUnidimensional(column, true);
    ASSERT_TRUE(rowsPass);
    EXPECT_EQ(rowsPass->image(), column);
    auto row = PictureFixtures::picture(6, 1, noise);
    auto columnsPass = Autocrop::cropImageUnidimensional(row, false);
    ASSERT_TRUE(columnsPass);
    EXPECT_EQ(columnsPass->image(), row);
    auto both = Autocrop::cropImage(column);
    EXPECT_EQ(both->image(), column);
    EXPECT_EQ(both->rect(), CGRectMake(0, 0, 1, 6));
}

TEST(Autocrop, ReadsPastTheRasterGiveTheWholePicture)
{
    std::vector<std::string> log;
    NSLogSetObserver([&](const std::string& line) { log.push_back(line); });

    // A picture turned a quarter: its size (4 x 8) does not fit its stored 8 x 4 raster.
    auto framed = [](int x, int y) { return x >= 2 && x < 6 && y >= 1 && y < 3 ? noise(x, y) : white; };
    auto turned = PictureFixtures::picture(8, 4, framed, 1, UIImageOrientation::Right);
    EXPECT_FALSE(Autocrop::cropImageUnidimensional(turned, true));
    auto whole = Autocrop::cropImage(turned);
    EXPECT_EQ(whole->image(), turned);
    EXPECT_EQ(whole->rect(), CGRectMake(0, 0, 4, 8));
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), "CropInvalidOffset: width: 4, x: 0, y: 4, bytesPerRow: 32, bufferSize: 128, offset: 128");

    // Tightly packed 24-bit pixels: reading the last pixel's four values would pass the end.
    std::vector<uint8_t> rgb(27, 255);
    for (size_t i = 9; i < 18; ++i)
        rgb[i] = uint8_t(i * 37);
    auto packed = UIImage::make(CGImage::make(3, 3, 8, 24, 9, kCGImageAlphaNone, rgb));
    EXPECT_FALSE(Autocrop::cropImageUnidimensional(packed, true));
    EXPECT_EQ(Autocrop::cropImage(packed)->image(), packed);
    NSLogSetObserver(nullptr);
}

}
