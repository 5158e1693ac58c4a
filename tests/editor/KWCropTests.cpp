/*
 * Checks turning and cutting of pictures by reading sizes, scales and single pixels of the result.
 * The two-coloured picture shows where each half lands, and the solid ones serve the extreme
 * sizes. A turn keeps the canvas size; a cut is limited to the part of the rectangle inside the
 * picture, and gives null when there is no such part.
 */
#include "editor/KWCrop.h"

#include "tests/platform/graphics/PictureFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr CGPixel red { 255, 0, 0, 255 };
constexpr CGPixel blue { 0, 0, 255, 255 };
constexpr CGPixel black { 0, 0, 0, 255 };

// 30 x 10: the left half red, the right half blue.
std::shared_ptr<UIImage> halves(double scale = 1)
{
    return PictureFixtures::picture(
        30, 10, [](int x, int) { return x < 15 ? red : blue; }, scale);
}

}

TEST(KWCrop, QuarterTurnKeepsTheSizeAndLosesWhatLeavesTheCanvas)
{
    auto turned = KWCrop::kw_rotatedImageWithtransform(*halves(), CGAffineTransformMakeRotation(M_PI / 2));
    ASSERT_NE(turned, nullptr);
    EXPECT_EQ(turned->size(), CGSizeMake(30, 10));
    const CGImage& raster = *turned->cgImage();
    // Turned clockwise on screen about the centre (15, 5): the left half comes to the top.
    EXPECT_EQ(raster.pixelAt(15, 2), red);
    EXPECT_EQ(raster.pixelAt(15, 8), blue);
    // The corners the turned picture leaves uncovered are the opaque canvas.
    EXPECT_EQ(raster.pixelAt(2, 5), black);
    EXPECT_EQ(raster.pixelAt(27, 5), black);
}

TEST(KWCrop, CutToARectangleReachingBeyondThePictureKeepsOnlyWhatIsInside)
{
    // The rectangle and the expected size are in points, the width in pixels: 5 points at scale 2
    // make 10 pixels. A rectangle from (20, 5) keeps 30 - 20 = 10 by 10 - 5 = 5, however far it
    // reaches.
    struct Case {
        const char* name;
        double scale;
        CGRect rect;
        CGSize points;
        int pixelsWide;
    } cases[] = {
        { "inside", 1, CGRectMake(10, 2, 10, 5), { 10, 5 }, 10 },
        { "beyond the right and bottom", 1, CGRectMake(20, 5, 50, 50), { 10, 5 }, 10 },
        { "beyond the top left", 1, CGRectMake(-5, -5, 10, 10), { 5, 5 }, 5 },
        { "scale 2, points", 2, CGRectMake(5, 0, 5, 5), { 5, 5 }, 10 },
    };
    for (auto& c : cases) {
        auto cut = KWCrop::rotatedImageWithtransformCroppedToRect(*halves(c.scale), CGAffineTransformIdentity, c.rect);
        ASSERT_NE(cut, nullptr) << c.name;
        EXPECT_EQ(cut->size(), c.points) << c.name;
        EXPECT_EQ(cut->scale(), c.scale) << c.name;
        EXPECT_EQ(cut->cgImage()->width(), c.pixelsWide) << c.name;
    }
    auto right
        = KWCrop::rotatedImageWithtransformCroppedToRect(*halves(), CGAffineTransformIdentity, CGRectMake(20, 0, 5, 5));
    // The cut begins at column 20, past the colour change at 15, so blue at its first pixel proves
    // that the origin was honoured.
    EXPECT_EQ(right->cgImage()->pixelAt(0, 0), blue);
}

TEST(KWCrop, NothingToCutGivesNoPicture)
{
    auto picture = halves();
    // Outside the picture, empty, not a number and infinite. An infinite width is refused and not
    // clipped as a merely large one is.
    for (CGRect rect : { CGRectMake(100, 100, 10, 10), CGRectMake(0, 0, 0, 0), CGRectMake(std::nan(""), 0, 10, 10),
             CGRectMake(0, 0, INFINITY, 10) })
        EXPECT_EQ(KWCrop::rotatedImageWithtransformCroppedToRect(*picture, CGAffineTransformIdentity, rect), nullptr);
}

TEST(KWCrop, SmallestAndNarrowestPicturesTurnAndCut)
{
    auto dot = PictureFixtures::solid(1, 1, red);
    auto turned = KWCrop::rotatedImageWithtransformCroppedToRect(
        *dot, CGAffineTransformMakeRotation(0.3), CGRectMake(0, 0, 1, 1));
    ASSERT_NE(turned, nullptr);
    // A slight turn must not round the single pixel away.
    EXPECT_EQ(turned->size(), CGSizeMake(1, 1));

    auto strip = PictureFixtures::solid(20000, 100, blue);
    auto cut = KWCrop::rotatedImageWithtransformCroppedToRect(
        *strip, CGAffineTransformIdentity, CGRectMake(19990, 90, 100, 100));
    ASSERT_NE(cut, nullptr);
    // Only the last corner is left: 20000 - 19990 = 10 by 100 - 90 = 10.
    EXPECT_EQ(cut->size(), CGSizeMake(10, 10));
    EXPECT_EQ(cut->cgImage()->pixelAt(5, 5), blue);
}
