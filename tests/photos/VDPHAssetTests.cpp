#include "photos/VDPHAsset.h"

#include "photos/VDAssetNotifications.h"
#include "photos/VDImageAsset.h"
#include "photos/VDPHAssetCollection.h"
#include "platform/photos/PHAssetCollection.h"
#include "platform/photos/PhotoLibraryState.h"
#include "platform/ui/UIScreen.h"
#include "tests/photos/PhotoLibraryScreenTest.h"

#include <cmath>
#include <unistd.h>

namespace {

void expectRect(CGRect actual, CGRect expected, const std::string& name)
{
    EXPECT_NEAR(actual.origin.x, expected.origin.x, 1e-9) << name;
    EXPECT_NEAR(actual.origin.y, expected.origin.y, 1e-9) << name;
    EXPECT_NEAR(actual.size.width, expected.size.width, 1e-9) << name;
    EXPECT_NEAR(actual.size.height, expected.size.height, 1e-9) << name;
}

}

TEST(VDPHAssetGeometry, TheGridThumbnailIsTheCentredSquareAtAQuarterOfTheScreen)
{
    struct Case {
        const char* name;
        CGSize photo;
        CGRect crop;
        CGSize target;
    } cases[] = {
        { "landscape", { 4032, 3024 }, { 0.125, 0, 0.75, 1 }, { 487.5, 365.625 } },
        { "portrait", { 3024, 4032 }, { 0, 0.125, 1, 0.75 }, { 365.625, 487.5 } },
        { "square", { 1000, 1000 }, { 0, 0, 1, 1 }, { 365.625, 365.625 } },
        // A photo without a size is taken as square instead of dividing by zero.
        { "no size", { 0, 0 }, { 0, 0, 1, 1 }, { 365.625, 365.625 } },
        { "no height", { 100, 0 }, { 0, 0, 1, 1 }, { 365.625, 365.625 } },
        { "no width", { 0, 100 }, { 0, 0, 1, 1 }, { 365.625, 365.625 } },
    };
    // A screen of 1170 x 2532 pixels: t = 292.5.
    for (const auto& test : cases) {
        auto request = VDPHAsset::squareThumbnailRequest(test.photo, 292.5);
        expectRect(request.normalizedCropRect, test.crop, test.name);
        EXPECT_NEAR(request.targetSize.width, test.target.width, 1e-9) << test.name;
        EXPECT_NEAR(request.targetSize.height, test.target.height, 1e-9) << test.name;
    }

    EXPECT_NEAR(VDPHAsset::quickThumbnailTargetSize({ 3000, 2000 }).height, 53.333333, 1e-5);
    EXPECT_EQ(VDPHAsset::quickThumbnailTargetSize({ 3000, 2000 }).width, 80);
    EXPECT_EQ(VDPHAsset::quickThumbnailTargetSize({ 0, 0 }), CGSizeMake(80, 80));
    EXPECT_EQ(VDPHAsset::quickThumbnailTargetSize({ 0, 10 }), CGSizeMake(80, 80));

    // The phone's screen: 750 x 1334 pixels.
    EXPECT_EQ(VDPHAsset::screenSize(), CGSizeMake(750, 1334));
    EXPECT_EQ(VDPHAsset::thumbnailSize(), CGSizeMake(187.5, 187.5));
    EXPECT_EQ(VDPHAsset::imageManager(), VDPHAsset::imageManager());
}

class VDPHAssetTest : public PhotoModelTest {
protected:
    void SetUp() override
    {
        PhotoModelTest::SetUp();
        writeJPEG("a.jpg", 300, 200, 1000);
        writeJPEG("b.jpg", 200, 300, 2000);
        writeJPEG("c.jpg", 64, 48, 3000);
        auto cameraRoll = PHAssetCollection::fetchAssetCollectionsWithType(
            PHAssetCollectionType::smartAlbum, PHAssetCollectionSubtype::smartAlbumUserLibrary, nullptr)
                              ->firstObject();
        album = VDPHAssetCollection::make(cameraRoll);
    }

    std::shared_ptr<VDPHAsset> photo(uint64_t index)
    {
        return std::dynamic_pointer_cast<VDPHAsset>(album->assetAtIndex(index));
    }

    std::shared_ptr<VDPHAssetCollection> album;
};

TEST_F(VDPHAssetTest, ALibraryPhotoPagesThroughItsAlbum)
{
    auto first = photo(0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->siblingsCount(), 3);
    EXPECT_EQ(first->index(), 0);
    EXPECT_EQ(first->albumIdentifier(), PHUserLibraryLocalIdentifier);
    EXPECT_TRUE(first->isDeletable());
    EXPECT_TRUE(first->shouldDisplaySmallerSample());
    EXPECT_FALSE(first->originalData());
    EXPECT_FALSE(first->URL());
    EXPECT_EQ(first->dimensions(), CGSizeMake(300, 200));

    auto last = std::dynamic_pointer_cast<VDPHAsset>(first->siblingAssetAtIndex(2));
    ASSERT_TRUE(last);
    EXPECT_EQ(last->index(), 2);
    EXPECT_EQ(last->albumIdentifier(), first->albumIdentifier());
    EXPECT_EQ(last->fetchResult(), first->fetchResult());
    EXPECT_EQ(last->dimensions(), CGSizeMake(64, 48));

    // Pictures come from the library: the whole one, a sibling's, and the quick one 80 pixels wide.
    auto image = first->image();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), CGSizeMake(300, 200));
    EXPECT_EQ(first->image(), image);
    EXPECT_EQ(first->siblingImageAtIndex(1)->size(), CGSizeMake(200, 300));
    first->purgeSiblingImageAtIndex(1);
    EXPECT_TRUE(first->siblingImageAtIndex(1));
    auto quick = first->thumbnail();
    ASSERT_TRUE(quick);
    EXPECT_EQ(quick->size().width, 80);
    EXPECT_EQ(quick->size().height, 53);

    // The grid's square, on the main thread.
    std::shared_ptr<UIImage> square;
    bool isOnMainThread = false;
    VDPHAsset::thumbnailForAsset(first->phAsset(), false, [&](auto image, const PHImageInfo& info) {
        if (!std::any_cast<bool>(info.at(PHImageResultIsDegradedKey)))
            square = image;
        isOnMainThread = NSRunLoop::isMainThread();
    });
    ASSERT_TRUE(waitFor([&] { return square != nullptr; }));
    EXPECT_TRUE(isOnMainThread);
    // 1.25 x 187.5 pixels asked, but a photo is never enlarged: its 200-pixel square.
    EXPECT_EQ(square->size(), CGSizeMake(200, 200));
}

TEST_F(VDPHAssetTest, TheFileSizeIsFetchedOnceAndAnnounced)
{
    auto first = photo(0);
    int64_t bytes = int64_t(*NSFileManager::fileSizeAtPath(picturePath("a.jpg")));
    EXPECT_EQ(first->filesize(), 0);
    // Asked again while the fetch runs: still one fetch, one notification.
    EXPECT_EQ(first->filesize(), 0);
    EXPECT_FALSE(first->originalContentType());
    ASSERT_TRUE(waitFor([&] { return !posted(kVDAssetSizeReadyNotification).empty(); }));
    waitFor([] { return false; }, 0.2);
    auto ready = posted(kVDAssetSizeReadyNotification);
    ASSERT_EQ(ready.size(), 1u);
    EXPECT_TRUE(ready[0].isOnMainThread);
    EXPECT_EQ(std::any_cast<std::shared_ptr<VDAsset>>(ready[0].userInfo.at("asset")), first);
    EXPECT_EQ(first->filesize(), bytes);
    EXPECT_EQ(first->cachedFilesize(), bytes);
    EXPECT_EQ(first->firstByte(), 0xFF);
    EXPECT_EQ(first->originalContentType(), "JPG");
    waitFor([] { return false; }, 0.1);
    EXPECT_EQ(posted(kVDAssetSizeReadyNotification).size(), 1u);
}

TEST_F(VDPHAssetTest, AFailedSizeFetchIsNotKeptAsZero)
{
    auto first = photo(0);
    auto bytes = NSData::contentsOfFile(picturePath("a.jpg"));
    ::unlink(picturePath("a.jpg").c_str());
    EXPECT_EQ(first->filesize(), 0);
    bool isDone = false;
    first->fetchMetadataWithCompletion([&] { isDone = true; });
    ASSERT_TRUE(waitFor([&] { return isDone; }));
    waitFor([] { return false; }, 0.2);
    EXPECT_FALSE(first->cachedFilesize());
    EXPECT_TRUE(posted(kVDAssetSizeReadyNotification).empty()) << "no size is announced that was not read";

    // The file back (another program restored it), the next call reads it.
    ASSERT_TRUE(bytes->writeToFileAtomically(picturePath("a.jpg")));
    EXPECT_EQ(first->filesize(), 0);
    ASSERT_TRUE(waitFor([&] { return !posted(kVDAssetSizeReadyNotification).empty(); }));
    EXPECT_EQ(first->filesize(), int64_t(bytes->length()));
}

TEST_F(VDPHAssetTest, APhotoWithoutASizeGivesPicturesWithoutDividingByZero)
{
    PHAsset::Record record;
    record.localIdentifier = "zero";
    record.mediaType = PHAssetMediaType::image;
    record.relativePath = "c.jpg";
    auto zero = PHAsset::make(record, pictures());
    auto asset = VDAsset::assetWithPHAsset(zero, nullptr, 0, std::nullopt);
    EXPECT_EQ(asset->dimensions(), CGSizeZero);
    EXPECT_EQ(asset->siblingsCount(), 0);
    // The picture itself is still read, whatever the index said of it.
    auto quick = asset->thumbnail();
    ASSERT_TRUE(quick);
    EXPECT_TRUE(std::isfinite(quick->size().width) && std::isfinite(quick->size().height));
    std::shared_ptr<UIImage> square;
    VDPHAsset::thumbnailForAsset(zero, true, [&](auto image, const PHImageInfo&) { square = image; });
    ASSERT_TRUE(waitFor([&] { return square != nullptr; }));
    EXPECT_GT(square->size().width, 0);
}

TEST_F(VDPHAssetTest, TheCameraPhotoLearnsItsLibraryCopyOfAnyKind)
{
    auto camera = VDAsset::assetWithImage(photo(0)->image());
    NSNotification saved { "kZTNewAssetSavedFromCameraNotification", nullptr, { { "asset", photo(1) } } };
    camera->assetSaved(saved);
    ASSERT_TRUE(camera->savedAsset());
    EXPECT_EQ(std::dynamic_pointer_cast<VDPHAsset>(camera->savedAsset())->index(), 1);
    camera->assetSaved({ "kZTNewAssetSavedFromCameraNotification", nullptr, {} });
    EXPECT_FALSE(camera->savedAsset());
}
