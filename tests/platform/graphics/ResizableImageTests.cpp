#include "platform/graphics/CGBitmapContext.h"
#include "platform/graphics/UIImage.h"
#include "tests/platform/graphics/PictureFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr CGPixel red { 255, 0, 0, 255 };
constexpr CGPixel green { 0, 255, 0, 255 };
constexpr CGPixel blue { 0, 0, 255, 255 };

// 30 x 30 pixels: a red frame 10 pixels wide around a blue centre, and a green dot in the top left corner.
std::shared_ptr<UIImage> framed(double scale)
{
    return PictureFixtures::picture(
        30, 30,
        [](int x, int y) {
            if (x < 3 && y < 3)
                return green;
            bool frame = x < 10 || y < 10 || x >= 20 || y >= 20;
            return frame ? red : blue;
        },
        scale);
}

std::shared_ptr<UIImage> draw(const UIImage& picture, CGSize size)
{
    auto context = CGBitmapContext::make(size, true, 1);
    context->drawImage(picture, CGRectMake(0, 0, size.width, size.height));
    return context->image();
}

}

TEST(ResizableImage, KeepsThePixelsAndScaleWithCapInsets)
{
    auto picture = framed(2);
    auto resizable = picture->resizableImageWithCapInsets(UIEdgeInsetsMake(5, 5, 5, 5));
    EXPECT_EQ(resizable->cgImage(), picture->cgImage());
    EXPECT_EQ(resizable->size(), picture->size());
    EXPECT_EQ(resizable->capInsets(), UIEdgeInsetsMake(5, 5, 5, 5));
    EXPECT_EQ(picture->capInsets(), UIEdgeInsetsZero);
    EXPECT_EQ(picture->resizableImageWithCapInsets(UIEdgeInsetsMake(-1, NAN, 2, INFINITY))->capInsets(),
        UIEdgeInsetsMake(0, 0, 2, 0));
}

TEST(ResizableImage, StretchedPictureKeepsItsCornersAndStretchesOnlyTheMiddle)
{
    // Caps of 5 points at scale 2: 10 pixels, the frame itself.
    auto resizable = framed(2)->resizableImageWithCapInsets(UIEdgeInsetsMake(5, 5, 5, 5));
    auto drawn = draw(*resizable, { 200, 100 });
    const CGImage& raster = *drawn->cgImage();
    // Corners at their own size: the frame stays 5 points wide, the green dot 1.5 points.
    EXPECT_EQ(raster.pixelAt(0, 0), green);
    EXPECT_EQ(raster.pixelAt(3, 3), red);
    EXPECT_EQ(raster.pixelAt(2, 50), red);
    EXPECT_EQ(raster.pixelAt(197, 50), red);
    EXPECT_EQ(raster.pixelAt(100, 2), red);
    EXPECT_EQ(raster.pixelAt(100, 97), red);
    EXPECT_EQ(raster.pixelAt(7, 50), blue);
    EXPECT_EQ(raster.pixelAt(192, 50), blue);
    EXPECT_EQ(raster.pixelAt(100, 50), blue);

    // Stretched whole, the frame grows with the picture.
    auto whole = draw(*framed(2), { 200, 100 });
    EXPECT_EQ(whole->cgImage()->pixelAt(40, 50), red);
}

TEST(ResizableImage, TargetSmallerThanTheCapsShrinksThemTogether)
{
    auto resizable = framed(1)->resizableImageWithCapInsets(UIEdgeInsetsMake(10, 10, 10, 10));
    auto drawn = draw(*resizable, { 10, 10 });
    ASSERT_NE(drawn, nullptr);
    EXPECT_EQ(drawn->cgImage()->pixelAt(0, 0), green);
    EXPECT_EQ(drawn->cgImage()->pixelAt(9, 9), red);
}

TEST(ResizableImage, CapsCoveringThePictureStretchThePixelBetweenThem)
{
    // 15 + 15 of 30: no centre of its own.
    auto resizable = framed(1)->resizableImageWithCapInsets(UIEdgeInsetsMake(15, 15, 15, 15));
    auto drawn = draw(*resizable, { 100, 100 });
    ASSERT_NE(drawn, nullptr);
    EXPECT_EQ(drawn->cgImage()->pixelAt(50, 50), blue);
    EXPECT_EQ(drawn->cgImage()->pixelAt(0, 0), green);
}
