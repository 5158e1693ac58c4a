/*
 * Checks assets made from a file URL: which URLs are accepted, how large a picture is kept in
 * memory, and what an asset answers when its file holds no picture. The fixture writes JPEG files
 * into a scratch directory and the tests read them back through VDAsset::assetWithFileURL. Two
 * sizes must be kept apart throughout: image() is limited to a maximum pixel count, while
 * dimensions() and filesize() describe the file itself.
 */
#include "photos/VDFileAsset.h"

#include "tests/platform/graphics/QuadrantPictures.h"
#include "tests/support/ScratchDirectory.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

class VDFileAssetTest : public testing::Test {
protected:
    // A JPEG file of one colour (quick to make at any size).
    NSURL jpegFile(int width, int height)
    {
        size_t length = size_t(width) * height * 4;
        std::shared_ptr<uint8_t[]> bytes(new uint8_t[length]);
        std::memset(bytes.get(), 0x60, length);
        auto image = UIImage::make(CGImage::makeNative(width, height, true, width * 4, bytes));
        auto jpeg = UIImageJPEGRepresentation(*image, 0.5);
        std::string path = scratch.file(std::to_string(width) + "x" + std::to_string(height) + ".jpg");
        // A helper that returns a value cannot use ASSERT_TRUE, so a failed write is reported here
        // and the test goes on.
        EXPECT_TRUE(jpeg && jpeg->writeToFileAtomically(path));
        // Keyed by the path, which the test looks up again through url.path().
        fileLengths[path] = jpeg ? static_cast<int64_t>(jpeg->length()) : 0;
        return NSURL::fileURLWithPath(path);
    }

    // A JPEG file of the four quadrants, with that EXIF orientation.
    NSURL quadrantFile(int width, int height, int exifOrientation)
    {
        NSData jpeg = QuadrantPictures::withExifOrientation(
            QuadrantPictures::jpegOf(*QuadrantPictures::quadrants(width, height)), uint16_t(exifOrientation), false);
        // The orientation is part of the name because several cases share 4032 x 3024 and would
        // otherwise overwrite each other's file.
        std::string path = scratch.file("quadrants-" + std::to_string(width) + "x" + std::to_string(height) + "-"
            + std::to_string(exifOrientation) + ".jpg");
        EXPECT_TRUE(jpeg.writeToFileAtomically(path));
        return NSURL::fileURLWithPath(path);
    }

    ScratchDirectory scratch;
    std::map<std::string, int64_t> fileLengths;
};

}

TEST_F(VDFileAssetTest, OnlyFileURLsAreRead)
{
    // The scheme has to be lower-case "file". Whether /tmp/a.jpg exists plays no part, since a
    // missing file still gives an asset, as the last test shows.
    for (const char* text : { "http://example.test/a.jpg", "data:image/jpeg;base64,AAAA", "FILE:///tmp/a.jpg" })
        EXPECT_FALSE(VDAsset::assetWithFileURL(*NSURL::URLWithString(text))) << text;
}

TEST_F(VDFileAssetTest, LargePicturesAreKeptAtAboutTheMaximumPixelCount)
{
    struct Case {
        int width;
        int height;
        CGSize kept;
        bool isRedrawn;
    };
    // 6,000,000 pixels become 2851.05 x 1900.70, rounded to whole pixels; exactly the maximum is
    // redrawn at its own size; one row fewer is kept as decoded.
    const Case cases[] = {
        { 3000, 2000, CGSizeMake(2851, 1901), true },
        { 2688, 2016, CGSizeMake(2688, 2016), true },
        { 2688, 2015, CGSizeMake(2688, 2015), false },
        { 40, 30, CGSizeMake(40, 30), false },
    };
    for (const Case& c : cases) {
        NSURL url = jpegFile(c.width, c.height);
        auto asset = VDAsset::assetWithFileURL(url);
        ASSERT_TRUE(asset);
        ASSERT_TRUE(asset->image()) << c.width;
        EXPECT_EQ(asset->image()->size(), c.kept) << c.width << "x" << c.height;
        // A redraw has an alpha channel; a decoded JPEG has none.
        EXPECT_EQ(!asset->image()->cgImage()->isOpaque(), c.isRedrawn) << c.width << "x" << c.height;
        // The size of the picture in the file, even where the kept image is smaller.
        EXPECT_EQ(asset->dimensions(), CGSizeMake(c.width, c.height));
        EXPECT_EQ(asset->filesize(), fileLengths[url.path()]);
        EXPECT_EQ(asset->fileAsset()->originalFilesize, fileLengths[url.path()]);
        // No smaller picture is made for the thumbnail.
        EXPECT_EQ(asset->thumbnail(), asset->image());
    }
}

TEST_F(VDFileAssetTest, AJPEGOverTheLimitIsKeptAtTheSameSizeAndUprightFromAReducedDecode)
{
    constexpr CGPixel red { 220, 40, 40, 255 }, green { 40, 200, 60, 255 }, blue { 40, 60, 210, 255 },
        white { 230, 230, 230, 255 };
    struct Case {
        const char* name;
        int width; // stored
        int height;
        int exifOrientation;
        CGSize kept;
        // The colours at the upright quarter points: top left, top right, bottom left, bottom right.
        CGPixel corners[4];
    };
    // 4032 x 3024 is decoded at six eighths (3024 x 2268) for its 2688 x 2016; 3000 x 2400 at seven eighths
    // (2625 x 2100) for its 2603 x 2082.
    const Case cases[] = {
        { "12 MP", 4032, 3024, 1, CGSizeMake(2688, 2016), { red, green, blue, white } },
        { "12 MP turned a quarter clockwise", 4032, 3024, 6, CGSizeMake(2016, 2688), { blue, red, white, green } },
        { "12 MP upside down", 4032, 3024, 3, CGSizeMake(2688, 2016), { white, blue, green, red } },
        { "7.2 MP", 3000, 2400, 1, CGSizeMake(2603, 2082), { red, green, blue, white } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto asset = VDAsset::assetWithFileURL(quadrantFile(c.width, c.height, c.exifOrientation));
        ASSERT_TRUE(asset && asset->image());
        auto image = asset->image();
        EXPECT_EQ(image->size(), c.kept);
        EXPECT_EQ(image->imageOrientation(), UIImageOrientation::Up);
        // Orientation 6 swaps the axes, so the file's 4032 x 3024 is reported as 3024 x 4032.
        // Orientation 3 turns the picture by half and leaves them alone.
        EXPECT_EQ(asset->dimensions(),
            c.exifOrientation == 6 ? CGSizeMake(c.height, c.width) : CGSizeMake(c.width, c.height));
        int w = int(c.kept.width), h = int(c.kept.height);
        // Each point is the middle of a quadrant, such as (672, 504) in 2688 x 2016, far from the
        // borders where scaling and JPEG compression mix neighbouring colours.
        const std::pair<int, int> points[4]
            = { { w / 4, h / 4 }, { 3 * w / 4, h / 4 }, { w / 4, 3 * h / 4 }, { 3 * w / 4, 3 * h / 4 } };
        for (int corner = 0; corner < 4; ++corner) {
            SCOPED_TRACE(testing::Message() << "quarter point " << corner);
            // The tolerance of 8 per channel leaves room for JPEG loss and resampling, yet is far
            // smaller than the differences between the four colours.
            QuadrantPictures::expectNear(
                image->cgImage()->pixelAt(points[corner].first, points[corner].second), c.corners[corner], 8);
        }
    }
}

TEST_F(VDFileAssetTest, AFileWithoutAPictureGivesAnAssetWithoutOne)
{
    std::string notPicture = scratch.file("notes.txt");
    ASSERT_TRUE(NSData::fromString("not a picture").writeToFileAtomically(notPicture));
    auto unreadable = VDAsset::assetWithFileURL(NSURL::fileURLWithPath(scratch.file("missing.jpg")));
    auto undecodable = VDAsset::assetWithFileURL(NSURL::fileURLWithPath(notPicture));
    // Both failures give an asset rather than null, so a caller has to test image() before using
    // it.
    ASSERT_TRUE(unreadable && undecodable);
    EXPECT_FALSE(unreadable->image());
    EXPECT_EQ(unreadable->dimensions(), CGSizeZero);
    EXPECT_EQ(unreadable->filesize(), 0);
    EXPECT_FALSE(undecodable->image());
    // The text is 13 bytes long: the size is known even though decoding fails, whereas the missing
    // file reports 0.
    EXPECT_EQ(undecodable->filesize(), 13);

    // A file has no siblings, keeps no original data, and cannot be deleted from here.
    EXPECT_EQ(undecodable->siblingsCount(), 0);
    EXPECT_FALSE(undecodable->siblingAssetAtIndex(0));
    EXPECT_FALSE(undecodable->siblingImageAtIndex(0));
    EXPECT_FALSE(undecodable->originalData());
    EXPECT_FALSE(undecodable->originalContentType());
    EXPECT_FALSE(undecodable->isDeletable());
}
