#include "platform/graphics/CGBitmapContext.h"
#include "platform/graphics/UIImage.h"
#include "tests/platform/graphics/PictureFixtures.h"

#include <gtest/gtest.h>

namespace {

using PictureFixtures::letters;

constexpr CGPixel red { 255, 0, 0, 255 };
constexpr CGPixel white { 255, 255, 255, 255 };

TEST(CGBitmapContext, DrawsUnderTheCurrentTransformAtTheContextsScale)
{
    auto context = CGBitmapContext::make(CGSizeMake(10, 10), false, 2);
    ASSERT_TRUE(context);
    EXPECT_EQ(context->pixelsWide(), 20);
    context->fillRect(CGRectMake(0, 0, 10, 10), UIColor::whiteColor());
    context->saveGState();
    context->translateCTM(5, 0);
    context->drawImage(*PictureFixtures::solid(1, 1, red), CGRectMake(0, 0, 5, 5));
    context->restoreGState();
    context->drawImage(*PictureFixtures::solid(1, 1, red), CGRectMake(0, 9, 1, 1));

    auto image = context->image();
    EXPECT_EQ(image->scale(), 2);
    EXPECT_EQ(image->size(), CGSizeMake(10, 10));
    const CGImage& raster = *image->cgImage();
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 20; ++x) {
            bool inMovedSquare = x >= 10 && y < 10;
            bool inCorner = x < 2 && y >= 18;
            EXPECT_EQ(raster.pixelAt(x, y), inMovedSquare || inCorner ? red : white) << x << ", " << y;
        }
    }
}

TEST(CGBitmapContext, DrawingAppliesEveryOrientation)
{
    struct Case {
        UIImageOrientation orientation;
        std::vector<std::string> upright;
    };
    // Stored rows "ab", "cd", "ef"; each orientation as it is shown.
    const Case cases[] = {
        { UIImageOrientation::Up, { "ab", "cd", "ef" } },
        { UIImageOrientation::UpMirrored, { "ba", "dc", "fe" } },
        { UIImageOrientation::Down, { "fe", "dc", "ba" } },
        { UIImageOrientation::DownMirrored, { "ef", "cd", "ab" } },
        { UIImageOrientation::Left, { "bdf", "ace" } },
        { UIImageOrientation::Right, { "eca", "fdb" } },
        { UIImageOrientation::LeftMirrored, { "ace", "bdf" } },
        { UIImageOrientation::RightMirrored, { "fdb", "eca" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.orientation));
        auto picture = PictureFixtures::asymmetric(c.orientation);
        auto context = CGBitmapContext::make(picture->size(), false, 1);
        context->drawImage(*picture, CGRectMake(0, 0, picture->size().width, picture->size().height));
        EXPECT_EQ(letters(*context->makeImage()), c.upright);
    }
}

TEST(CGBitmapContext, ShrinkingAveragesTheAreaEachPixelCovers)
{
    // A one-pixel checkerboard: any sampling of single pixels shows black and white.
    auto checkerboard = PictureFixtures::picture(1000, 600, [](int x, int y) {
        return (x + y) % 2 ? CGPixel { 255, 255, 255, 255 } : CGPixel { 0, 0, 0, 255 };
    });
    for (CGSize size : { CGSizeMake(100, 60), CGSizeMake(77, 45) }) {
        SCOPED_TRACE(testing::Message() << size.width << " x " << size.height);
        auto context = CGBitmapContext::make(size, false, 1);
        context->drawImage(*checkerboard, CGRectMake(0, 0, size.width, size.height));
        auto raster = context->makeImage();
        for (int y = 0; y < raster->height(); ++y) {
            for (int x = 0; x < raster->width(); ++x) {
                CGPixel p = raster->pixelAt(x, y);
                ASSERT_NEAR(p.red, 128, 3) << x << ", " << y;
                ASSERT_EQ(p.alpha, 255) << x << ", " << y;
            }
        }
    }
}

TEST(CGBitmapContext, RefusesEmptyBitmapsAndFillsOpaqueOnesBlackWithAFullFiller)
{
    EXPECT_FALSE(CGBitmapContext::make(CGSizeMake(0, 10), false, 1));
    EXPECT_FALSE(CGBitmapContext::make(CGSizeMake(10, 10), false, 0));
    EXPECT_FALSE(CGBitmapContext::make(CGSizeMake(100000, 100000), false, 1));
    // Fractions of a pixel round up to a whole one.
    EXPECT_EQ(CGBitmapContext::make(CGSizeMake(2.2, 1), false, 1)->pixelsWide(), 3);

    auto opaque = CGBitmapContext::make(CGSizeMake(3, 2), true, 1);
    opaque->fillRect(CGRectMake(0, 0, 1, 1), UIColor::redColor());
    auto raster = opaque->makeImage();
    EXPECT_EQ(raster->bitmapInfo(), kCGBitmapInfoNativeOpaque);
    EXPECT_EQ(raster->pixelAt(0, 0), red);
    EXPECT_EQ(raster->pixelAt(2, 1), (CGPixel { 0, 0, 0, 255 }));
    for (size_t i = 3; i < raster->data().size(); i += 4)
        EXPECT_EQ(raster->data()[i], 0xFF);
}

}
