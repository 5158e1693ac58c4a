#include "photos/VDFileAsset.h"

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
        EXPECT_TRUE(jpeg && jpeg->writeToFileAtomically(path));
        fileLengths[path] = jpeg ? static_cast<int64_t>(jpeg->length()) : 0;
        return NSURL::fileURLWithPath(path);
    }

    ScratchDirectory scratch;
    std::map<std::string, int64_t> fileLengths;
};

}

TEST_F(VDFileAssetTest, OnlyFileURLsAreRead)
{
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
        EXPECT_EQ(asset->dimensions(), CGSizeMake(c.width, c.height));
        EXPECT_EQ(asset->filesize(), fileLengths[url.path()]);
        EXPECT_EQ(asset->fileAsset()->originalFilesize, fileLengths[url.path()]);
        EXPECT_EQ(asset->thumbnail(), asset->image());
    }
}

TEST_F(VDFileAssetTest, AFileWithoutAPictureGivesAnAssetWithoutOne)
{
    std::string notPicture = scratch.file("notes.txt");
    ASSERT_TRUE(NSData::fromString("not a picture").writeToFileAtomically(notPicture));
    auto unreadable = VDAsset::assetWithFileURL(NSURL::fileURLWithPath(scratch.file("missing.jpg")));
    auto undecodable = VDAsset::assetWithFileURL(NSURL::fileURLWithPath(notPicture));
    ASSERT_TRUE(unreadable && undecodable);
    EXPECT_FALSE(unreadable->image());
    EXPECT_EQ(unreadable->dimensions(), CGSizeZero);
    EXPECT_EQ(unreadable->filesize(), 0);
    EXPECT_FALSE(undecodable->image());
    EXPECT_EQ(undecodable->filesize(), 13);

    // A file has no siblings, keeps no original data, and cannot be deleted from here.
    EXPECT_EQ(undecodable->siblingsCount(), 0);
    EXPECT_FALSE(undecodable->siblingAssetAtIndex(0));
    EXPECT_FALSE(undecodable->siblingImageAtIndex(0));
    EXPECT_FALSE(undecodable->originalData());
    EXPECT_FALSE(undecodable->originalContentType());
    EXPECT_FALSE(undecodable->isDeletable());
}
