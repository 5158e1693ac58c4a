#include "platform/graphics/CGImageSource.h"
#include "platform/graphics/ImageCodecs.h"
#include "tests/platform/graphics/QuadrantPictures.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>

namespace {

using namespace QuadrantPictures;

// The quadrants of a picture made at width x height and encoded as a JPEG, made once for each size.
const NSData& quadrantJPEG(int width, int height)
{
    static std::map<std::pair<int, int>, NSData> made;
    auto key = std::pair { width, height };
    auto found = made.find(key);
    if (found == made.end())
        found = made.emplace(key, jpegOf(*quadrants(width, height))).first;
    return found->second;
}

}

TEST(CGImageSource, TheScaleIsTheFewestEighthsThatKeepTheMinimum)
{
    struct Case {
        const char* name;
        int width;
        int height;
        CGSize minimum;
        int eighths;
        int scaledWidth;
        int scaledHeight;
    };
    const Case cases[] = {
        { "12 MP to a 320 upload", 4032, 3024, CGSizeMake(320, 240), 1, 504, 378 },
        { "12 MP to a 1334 screen", 4032, 3024, CGSizeMake(1334, 1000.5), 3, 1512, 1134 },
        { "12 MP to the file asset's 5.4 MP", 4032, 3024, CGSizeMake(2688, 2016), 6, 3024, 2268 },
        { "16 MP to a 1334 screen", 4608, 3456, CGSizeMake(1334, 1000.5), 3, 1728, 1296 },
        { "20 MP to a 1334 screen", 5472, 3648, CGSizeMake(1334, 889.33), 2, 1368, 912 },
        { "20 MP to the file asset's 5.4 MP", 5472, 3648, CGSizeMake(2851.1, 1900.7), 5, 3420, 2280 },
        { "21 MP to a 1334 screen", 5616, 3744, CGSizeMake(1334, 889.33), 2, 1404, 936 },
        { "21 MP to a 2000 picture", 5616, 3744, CGSizeMake(2000, 1333.3), 3, 2106, 1404 },
        { "seven eighths just hold", 4000, 3000, CGSizeMake(3500, 2625), 7, 3500, 2625 },
        { "one pixel more needs the whole", 4000, 3000, CGSizeMake(3501, 2625), 8, 4000, 3000 },
        { "the height decides", 4000, 3000, CGSizeMake(100, 1000), 3, 1500, 1125 },
        { "sides round up", 1001, 751, CGSizeMake(126, 94), 1, 126, 94 },
        { "half a pixel more", 1001, 751, CGSizeMake(126.5, 94), 2, 251, 188 },
        { "larger than the picture", 640, 480, CGSizeMake(1280, 960), 8, 640, 480 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int eighths = jpegScaleEighthsCovering(c.width, c.height, c.minimum.width, c.minimum.height);
        EXPECT_EQ(eighths, c.eighths);
        EXPECT_EQ(jpegScaledSide(c.width, eighths), c.scaledWidth);
        EXPECT_EQ(jpegScaledSide(c.height, eighths), c.scaledHeight);
    }
}

TEST(CGImageSource, AReducedJPEGHasTheScaledSizeTheOrientationAndTheContent)
{
    struct Case {
        const char* name;
        int width; // stored
        int height;
        int exifOrientation;
        CGSize minimum; // upright
        int rasterWidth; // stored
        int rasterHeight;
        bool isReduced;
    };
    const Case cases[] = {
        { "three eighths", 1000, 750, 1, CGSizeMake(320, 240), 375, 282, true },
        { "one eighth, rounded up", 1001, 751, 1, CGSizeMake(126, 94), 126, 94, true },
        { "quarter-turned: the minimum is upright", 1000, 750, 6, CGSizeMake(240, 320), 375, 282, true },
        { "quarter-turned the other way", 1000, 750, 8, CGSizeMake(282, 375), 375, 282, true },
        { "turned half: sides as stored", 1000, 750, 3, CGSizeMake(500, 375), 500, 375, true },
        { "the whole picture asked for", 1000, 750, 1, CGSizeMake(1000, 750), 1000, 750, false },
        { "no minimum", 1000, 750, 1, CGSizeZero, 1000, 750, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NSData bytes = withExifOrientation(quadrantJPEG(c.width, c.height), uint16_t(c.exifOrientation), false);
        bool wasReduced = !c.isReduced;
        auto image = CGImageSource::imageWithData(bytes, c.minimum, &wasReduced);
        ASSERT_TRUE(image);
        EXPECT_EQ(wasReduced, c.isReduced);
        EXPECT_EQ(image->imageOrientation(), UIImageOrientationFromEXIF(c.exifOrientation));
        EXPECT_EQ(image->scale(), 1);
        EXPECT_GE(image->size().width, c.minimum.width);
        EXPECT_GE(image->size().height, c.minimum.height);
        // The stored pixels keep their quadrants at the reduced size; the flag turns them.
        expectQuadrants(*image, c.rasterWidth, c.rasterHeight, 8);
    }
}

TEST(CGImageSource, APixelCountKeepsThePictureShrunkToItAndTellsTheWholeSize)
{
    struct Case {
        const char* name;
        int width; // stored
        int height;
        int exifOrientation;
        int64_t pixelCount;
        int rasterWidth; // stored
        int rasterHeight;
        CGSize pixelSize; // upright, of the whole picture
    };
    // 1600 x 1200 shrunk to 400,000 pixels is 730.3 x 547.7: half the picture holds it, three eighths do not.
    const Case cases[] = {
        { "half holds it", 1600, 1200, 1, 400000, 800, 600, CGSizeMake(1600, 1200) },
        { "quarter-turned", 1600, 1200, 6, 400000, 800, 600, CGSizeMake(1200, 1600) },
        { "just over the count", 1600, 1200, 1, 1919999, 1600, 1200, CGSizeMake(1600, 1200) },
        { "exactly the count", 1600, 1200, 1, 1920000, 1600, 1200, CGSizeMake(1600, 1200) },
        { "fewer pixels than the count", 640, 480, 1, 400000, 640, 480, CGSizeMake(640, 480) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NSData bytes = withExifOrientation(quadrantJPEG(c.width, c.height), uint16_t(c.exifOrientation), false);
        CGSize pixelSize = CGSizeZero;
        bool wasReduced = false;
        auto image = CGImageSource::imageWithData(bytes, c.pixelCount, &pixelSize, &wasReduced);
        ASSERT_TRUE(image);
        EXPECT_EQ(pixelSize, c.pixelSize);
        EXPECT_EQ(wasReduced, c.rasterWidth != c.width);
        EXPECT_EQ(image->imageOrientation(), UIImageOrientationFromEXIF(c.exifOrientation));
        expectQuadrants(*image, c.rasterWidth, c.rasterHeight, 8);
    }

    // Other formats are decoded whole, with their size.
    auto png = UIImagePNGRepresentation(*quadrants(64, 48));
    ASSERT_TRUE(png);
    CGSize pixelSize = CGSizeZero;
    bool wasReduced = true;
    auto image = CGImageSource::imageWithData(*png, 1000, &pixelSize, &wasReduced);
    ASSERT_TRUE(image);
    EXPECT_FALSE(wasReduced);
    EXPECT_EQ(pixelSize, CGSizeMake(64, 48));
    expectQuadrants(*image, 64, 48, 0);

    // Bytes that are no picture give none, at any size.
    EXPECT_FALSE(CGImageSource::imageWithData(NSData::fromString("no picture"), 1000, &pixelSize));
    EXPECT_FALSE(CGImageSource::imageWithData(quadrantJPEG(64, 48).subdata(0, 40), CGSizeMake(8, 8)));
}
