#include "photos/VDAsset.h"

#include "browser/ImageDownload.h"
#include "photos/ImageDownloadList.h"
#include "photos/VDImageAsset.h"
#include "tests/support/engine_server/SamplePictures.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

std::shared_ptr<UIImage> solidImage(
    int width, int height, double scale = 1, UIImageOrientation orientation = UIImageOrientation::Up)
{
    size_t length = size_t(width) * height * 4;
    std::shared_ptr<uint8_t[]> bytes(new uint8_t[length]);
    std::memset(bytes.get(), 0x80, length);
    return UIImage::make(CGImage::makeNative(width, height, true, width * 4, bytes), scale, orientation);
}

std::shared_ptr<ImageDownload> recordWithImage(int width, int height)
{
    auto record = ImageDownload::make();
    record->setImage(solidImage(width, height));
    return record;
}

}

TEST(VDAsset, AnImageOfAnotherScaleIsKeptAtScaleOneWithItsPixels)
{
    auto asset = VDAsset::assetWithImage(solidImage(64, 48, 2));
    ASSERT_TRUE(asset->image());
    EXPECT_EQ(asset->image()->scale(), 1);
    EXPECT_EQ(asset->image()->size(), CGSizeMake(64, 48));
    EXPECT_EQ(asset->dimensions(), CGSizeMake(64, 48));
    EXPECT_FALSE(asset->originalData());
    EXPECT_FALSE(asset->originalContentType());
    EXPECT_EQ(asset->filesize(), 0);
}

TEST(VDAsset, BytesBecomeAnAssetThatKeepsThem)
{
    std::string png = *SamplePictures::picture("png", 20, 10);
    auto asset = VDAsset::assetWithData(NSData::fromString(png));
    EXPECT_EQ(asset->filesize(), static_cast<int64_t>(png.size()));
    EXPECT_EQ(asset->originalData(), NSData::fromString(png));
    EXPECT_EQ(asset->originalContentType(), "PNG");
    EXPECT_FALSE(asset->URL());
    EXPECT_EQ(asset->siblingsCount(), 1);
    EXPECT_EQ(asset->index(), 0);
    EXPECT_FALSE(asset->isDeletable());
    EXPECT_FALSE(asset->shouldDisplaySmallerSample());
    EXPECT_EQ(asset->dimensions(), CGSizeMake(20, 10));
    EXPECT_EQ(asset->thumbnail(), asset->image());

    // Bytes that are no picture still make an asset, only without one.
    auto broken = VDAsset::assetWithData(NSData::fromString("GIF89a, but nothing more"));
    EXPECT_FALSE(broken->image());
    EXPECT_FALSE(broken->thumbnail());
    EXPECT_EQ(broken->dimensions(), CGSizeZero);
    EXPECT_EQ(broken->filesize(), 24);
    EXPECT_EQ(broken->originalContentType(), "GIF");
    EXPECT_FALSE(VDAsset::assetWithData(NSData())->originalContentType());
}

TEST(VDAsset, ContentTypeByFirstByte)
{
    const std::pair<uint8_t, std::optional<std::string>> cases[] = {
        { 0x89, "PNG" },
        { 0xFF, "JPG" },
        { 0x47, "GIF" },
        { 0x49, "TIFF" },
        { 0x4D, "TIFF" },
        { 0x00, std::nullopt },
        { 0x52, std::nullopt },
    };
    for (const auto& [byte, type] : cases)
        EXPECT_EQ(VDAsset::contentTypeForByte(byte), type) << int(byte);
}

TEST(VDAsset, TheImageIsLoadedOnceUprightAndOnlyASuccessIsKept)
{
    auto record = ImageDownload::make();
    auto asset = VDAsset::assetWithDownload(record);
    EXPECT_FALSE(asset->image());
    EXPECT_FALSE(asset->cachedImage());

    // Stored lying on its side: the asset's picture is turned upright.
    record->setImage(solidImage(30, 20, 1, UIImageOrientation::Right));
    auto first = asset->image();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->imageOrientation(), UIImageOrientation::Up);
    EXPECT_EQ(first->size(), CGSizeMake(20, 30));
    EXPECT_EQ(asset->image(), first);
    EXPECT_EQ(asset->cachedImage(), first);

    // Kept, even when the record lets its picture go.
    record->setImage(nullptr);
    EXPECT_EQ(asset->image(), first);
}

TEST(VDAsset, SiblingsAreTheSharedListOfRecords)
{
    auto list = ImageDownloadList::make({ nullptr, recordWithImage(10, 10), recordWithImage(30, 20) });
    auto asset = VDAsset::assetWithDownload(list->downloadAtIndex(1), list, 1);
    EXPECT_EQ(asset->siblingsCount(), 3);
    EXPECT_EQ(asset->array(), list);

    auto third = asset->siblingAssetAtIndex(2);
    ASSERT_TRUE(third);
    EXPECT_EQ(third->index(), 2);
    EXPECT_EQ(third->array(), list);
    EXPECT_EQ(third->dimensions(), CGSizeMake(30, 20));
    EXPECT_EQ(asset->siblingImageAtIndex(2)->size(), CGSizeMake(30, 20));

    // A placeholder is no picture yet...
    EXPECT_FALSE(asset->siblingAssetAtIndex(0));
    EXPECT_FALSE(asset->siblingImageAtIndex(0));
    // ...until the list's owner puts the finished record in its place.
    list->setDownloadAtIndex(0, recordWithImage(5, 5));
    EXPECT_EQ(third->siblingImageAtIndex(0)->size(), CGSizeMake(5, 5));
    ASSERT_TRUE(third->siblingAssetAtIndex(0));

    // Purging lets the shared record's picture go; the siblings are not cached by the asset.
    asset->purgeSiblingImageAtIndex(2);
    EXPECT_FALSE(list->downloadAtIndex(2)->image());
    EXPECT_FALSE(asset->siblingImageAtIndex(2));
    asset->purgeSiblingImageAtIndex(0);
    EXPECT_FALSE(asset->siblingImageAtIndex(0));
}

TEST(VDAsset, ARecordWithBytesDecodesThemWhenItsPictureWasLetGo)
{
    auto record = ImageDownload::make();
    record->setData(NSData::fromString(*SamplePictures::picture("jpg", 16, 8)));
    auto list = ImageDownloadList::make({ record });
    auto asset = VDAsset::assetWithDownload(record, list, 0);
    asset->purgeSiblingImageAtIndex(0);
    ASSERT_TRUE(asset->siblingImageAtIndex(0));
    EXPECT_EQ(asset->siblingImageAtIndex(0)->size(), CGSizeMake(16, 8));
}

TEST(VDAsset, TheSavedCameraPhotoArrivesByNotification)
{
    auto cameraPhoto = VDAsset::assetWithImage(solidImage(8, 8));
    std::shared_ptr<VDAsset> libraryCopy = VDAsset::assetWithImage(solidImage(8, 8));
    auto center = NSNotificationCenter::make();
    std::weak_ptr<VDAsset> listener = cameraPhoto;
    center->addObserver(cameraPhoto.get(), kZTNewAssetSavedFromCameraNotification, nullptr,
        [listener](const NSNotification& notification) {
            if (auto asset = listener.lock())
                asset->assetSaved(notification);
        });

    center->postNotificationName(kZTNewAssetSavedFromCameraNotification, nullptr, { { "other", 1 } });
    EXPECT_FALSE(cameraPhoto->savedAsset());
    center->postNotificationName(kZTNewAssetSavedFromCameraNotification, nullptr, { { "asset", libraryCopy } });
    EXPECT_EQ(cameraPhoto->savedAsset(), libraryCopy);
    center->removeObserver(cameraPhoto.get());
}
