#include "imaging/ImageHelper.h"
#include "platform/ui/UIScreen.h"
#include "tests/platform/graphics/PictureFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>

namespace {

using PictureFixtures::letters;

std::shared_ptr<UIImage> blank(int width, int height, double scale = 1)
{
    std::vector<uint8_t> bytes(size_t(width) * height * 4, 0x80);
    return UIImage::make(
        CGImage::make(width, height, 8, 32, width * 4, kCGBitmapInfoNativeOpaque, std::move(bytes)), scale);
}

TEST(ImageHelper, ResizeToAMaximumSideFitsTheLongestSideAndNeverEnlarges)
{
    struct Case {
        int width, height;
        int64_t maximum;
        CGSize expected;
    };
    const Case cases[] = {
        { 4000, 3000, 640, { 640, 480 } },
        { 300, 200, 640, { 300, 200 } },
        { 1000, 333, 500, { 500, 167 } },
        { 333, 1000, 500, { 167, 500 } },
        // A side that rounds to nothing is one pixel, and nothing is enlarged past int32.
        { 4000, 3, 320, { 320, 1 } },
        { 10, 10, 0, { 1, 1 } },
        { 300, 200, 2147483648, { 300, 200 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " into " << c.maximum);
        auto image = blank(c.width, c.height);
        auto resized = ImageHelper::resizeImage(image, c.maximum);
        ASSERT_TRUE(resized);
        EXPECT_NE(resized, image) << "always redrawn";
        EXPECT_EQ(resized->size(), c.expected);
        EXPECT_EQ(resized->scale(), 1);
    }
    // The size in points is what is fitted: 600 x 400 pixels at scale 2 stay 300 x 200.
    auto retina = ImageHelper::resizeImage(blank(600, 400, 2), 640);
    EXPECT_EQ(retina->size(), CGSizeMake(300, 200));
    EXPECT_EQ(retina->scale(), 1);
}

TEST(ImageHelper, ResizeDrawsTheOrientationAndRefusesEmptySizes)
{
    auto right = PictureFixtures::asymmetric(UIImageOrientation::Right);
    auto resized = ImageHelper::resizeImageUI(right, CGSizeMake(3, 2));
    ASSERT_TRUE(resized);
    EXPECT_EQ(letters(*resized->cgImage()), (std::vector<std::string> { "eca", "fdb" }));
    EXPECT_FALSE(resized->cgImage()->isOpaque()) << "redraws keep an alpha channel";
    EXPECT_EQ(ImageHelper::resizeImage(right, CGSizeMake(2.6, 1.4))->size(), CGSizeMake(3, 1));
    EXPECT_FALSE(ImageHelper::resizeImageUI(right, CGSizeMake(0, 10)));
}

TEST(ImageHelper, FastNormalizeTurnsUprightAndDropsMirroring)
{
    struct Case {
        UIImageOrientation orientation;
        std::vector<std::string> expected;
    };
    // Stored rows "ab", "cd", "ef".
    const Case cases[] = {
        { UIImageOrientation::Down, { "fe", "dc", "ba" } },
        { UIImageOrientation::Left, { "bdf", "ace" } },
        { UIImageOrientation::Right, { "eca", "fdb" } },
        { UIImageOrientation::UpMirrored, { "ab", "cd", "ef" } },
        { UIImageOrientation::DownMirrored, { "ab", "cd", "ef" } },
        { UIImageOrientation::LeftMirrored, { "ab", "cd", "ef" } },
        { UIImageOrientation::RightMirrored, { "ab", "cd", "ef" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.orientation));
        auto normalised = ImageHelper::fastNormalizeImageOrientation(PictureFixtures::asymmetric(c.orientation));
        ASSERT_TRUE(normalised);
        EXPECT_EQ(normalised->imageOrientation(), UIImageOrientation::Up);
        EXPECT_EQ(normalised->scale(), 1);
        EXPECT_EQ(letters(*normalised->cgImage()), c.expected);
    }
    auto upright = PictureFixtures::asymmetric();
    EXPECT_EQ(ImageHelper::fastNormalizeImageOrientation(upright), upright);
}

TEST(ImageHelper, QuarterTurnsAndTransformsOfTheStoredRaster)
{
    // The flag is ignored: the stored pixels turn.
    auto picture = PictureFixtures::asymmetric(UIImageOrientation::Down);
    auto left = ImageHelper::rotateImageLeft(picture);
    ASSERT_TRUE(left);
    EXPECT_EQ(letters(*left->cgImage()), (std::vector<std::string> { "bdf", "ace" }));
    auto clockwise = ImageHelper::transformImage(picture, CGAffineTransformMakeRotation(-std::numbers::pi / 2));
    EXPECT_EQ(letters(*clockwise->cgImage()), (std::vector<std::string> { "eca", "fdb" }));

    auto fullTurn = picture;
    for (int i = 0; i < 4; ++i)
        fullTurn = ImageHelper::rotateImageLeft(fullTurn);
    EXPECT_EQ(letters(*fullTurn->cgImage()), (std::vector<std::string> { "ab", "cd", "ef" }));

    // Rendered over the transformed bounding box: a translation does not move anything.
    auto moved = ImageHelper::transformImage(
        picture, CGAffineTransformTranslate(CGAffineTransformMakeRotation(std::numbers::pi / 2), 40, -7));
    EXPECT_EQ(letters(*moved->cgImage()), (std::vector<std::string> { "bdf", "ace" }));
    auto doubled = ImageHelper::transformImage(picture, CGAffineTransformMakeScale(2, 2));
    EXPECT_EQ(doubled->size(), CGSizeMake(4, 6));
    EXPECT_NEAR(ImageHelper::degreesToRadians(90), std::numbers::pi / 2, 1e-15);
}

TEST(ImageHelper, GrayScaleGivesEachPixelTheGreyOfItsLuminanceAndKeepsAlpha)
{
    auto raster = PictureFixtures::raster(
        3, 1,
        [](int x, int) {
            const CGPixel colours[] = { { 255, 0, 0, 255 }, { 0, 255, 0, 255 }, { 0, 0, 255, 128 } };
            return colours[x];
        },
        false);
    auto grey = ImageHelper::grayScaleImage(UIImage::make(raster, 3, UIImageOrientation::Left));
    ASSERT_TRUE(grey);
    EXPECT_EQ(grey->scale(), 1);
    EXPECT_EQ(grey->imageOrientation(), UIImageOrientation::Up);
    const int expected[] = { 54, 182, 18 };
    for (int x = 0; x < 3; ++x) {
        CGPixel p = grey->cgImage()->pixelAt(x, 0);
        EXPECT_NEAR(p.red, expected[x], 2) << x;
        EXPECT_EQ(p.red, p.green) << x;
        EXPECT_EQ(p.green, p.blue) << x;
    }
    EXPECT_NEAR(grey->cgImage()->pixelAt(2, 0).alpha, 128, 1);
}

TEST(ImageHelper, RemoveColorClearsExactlyTheMatchingPixels)
{
    const CGPixel colours[]
        = { { 255, 255, 255, 255 }, { 255, 255, 254, 255 }, { 254, 255, 255, 255 }, { 10, 20, 30, 255 } };
    auto picture = PictureFixtures::picture(
        4, 1, [&](int x, int) { return colours[x]; }, 2, UIImageOrientation::Right);
    auto removed = ImageHelper::removeColorInImage(picture, UIColor::whiteColor());
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->scale(), 2);
    EXPECT_EQ(removed->imageOrientation(), UIImageOrientation::Right);
    const CGImage& raster = *removed->cgImage();
    EXPECT_EQ(raster.alphaInfo(), kCGImageAlphaPremultipliedLast);
    const uint8_t* bytes = raster.data().data();
    const std::vector<uint8_t> expected = { 0, 0, 0, 0, 255, 255, 254, 255, 254, 255, 255, 255, 10, 20, 30, 255 };
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 16), expected) << "R, G, B, A bytes";
}

TEST(ImageHelper, ImmediateImagesAreUprightAtTheirScale)
{
    auto immediate = ImageHelper::immediateImageWithImage(
        UIImage::make(PictureFixtures::asymmetric()->cgImage(), 1, UIImageOrientation::RightMirrored));
    ASSERT_TRUE(immediate);
    EXPECT_EQ(letters(*immediate->cgImage()), (std::vector<std::string> { "fdb", "eca" }));

    auto scaled = ImageHelper::immediateImageWithImage(blank(40, 20, 2));
    EXPECT_EQ(scaled->scale(), 2);
    EXPECT_EQ(scaled->size(), CGSizeMake(20, 10));

    auto png = UIImagePNGRepresentation(*PictureFixtures::asymmetric());
    auto decoded = ImageHelper::immediateImageWithData(*png);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(letters(*decoded->cgImage()), (std::vector<std::string> { "ab", "cd", "ef" }));
    EXPECT_FALSE(ImageHelper::immediateImageWithData(NSData::fromString("no picture")));
}

TEST(ImageHelper, DescaleKeepsRasterAndOrientationAndScreenSideIsInPixels)
{
    auto picture = UIImage::make(blank(40, 20)->cgImage(), 2, UIImageOrientation::Left);
    auto descaled = ImageHelper::descaleImage(picture);
    EXPECT_EQ(descaled->cgImage(), picture->cgImage());
    EXPECT_EQ(descaled->imageOrientation(), UIImageOrientation::Left);
    EXPECT_EQ(descaled->size(), CGSizeMake(20, 40));

    EXPECT_EQ(ImageHelper::screenSideSize(), 1334);
    UIScreen::mainScreen()->setBounds(CGRectMake(0, 0, 1024, 768));
    UIScreen::mainScreen()->setScale(1);
    EXPECT_EQ(ImageHelper::screenSideSize(), 1024);
    UIScreen::mainScreen()->setBounds(CGRectMake(0, 0, 375, 667));
    UIScreen::mainScreen()->setScale(2);
}

}
