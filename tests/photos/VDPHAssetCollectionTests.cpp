/*
 * Checks an album backed by a photo library collection: its contents and order, the notifications
 * it posts when the library changes, and its cover and grid thumbnails. Most tests use made-up
 * library states: the fixture gives the album the photos of `before`, and announce posts the
 * change from `before` to another state, as the library would. The album works out what that did
 * to its own photos and posts the outcome on the main thread once the loop is drained. The cover
 * test instead writes real pictures and rescans the library.
 */
#include "photos/VDPHAssetCollection.h"

#include "photos/VDAssetNotifications.h"
#include "photos/VDPHAsset.h"
#include "platform/photos/PHAssetCollection.h"
#include "platform/photos/PHChange.h"
#include "platform/photos/PHFetchOptions.h"
#include "platform/photos/PhotoLibraryState.h"
#include "tests/photos/PhotoLibraryScreenTest.h"

namespace {

// Overrides nothing, so the answers of the base class itself can be tested.
class EmptyAlbum final : public VDAssetCollection { };

std::shared_ptr<const PHAsset> photoRecord(const std::string& identifier, const std::string& path, double date,
    int64_t version = 1, PHAssetMediaType type = PHAssetMediaType::image)
{
    PHAsset::Record record;
    record.localIdentifier = identifier;
    record.mediaType = type;
    record.creationDate = date;
    record.pixelWidth = 10;
    record.pixelHeight = 10;
    record.relativePath = path;
    // The version is stored as the file size, so two records with one identifier and different
    // versions stand for an edited photo.
    record.file.size = version;
    return PHAsset::make(record, "/nowhere");
}

}

TEST(VDAssetCollection, TheBaseAlbumHasNoPhotos)
{
    auto album = std::make_shared<EmptyAlbum>();
    EXPECT_EQ(album->title(), "<empty>");
    EXPECT_EQ(album->count(), 0u);
    EXPECT_EQ(album->nativeAssetCollection(), nullptr);
    EXPECT_EQ(album->nativeAssets(), nullptr);
    EXPECT_EQ(album->nativeLocalIdentifier(), "");
    EXPECT_EQ(album->assetAtIndex(0), nullptr);
    // The invalid identifier tells the caller that no request was started, so there is nothing to
    // cancel.
    EXPECT_EQ(album->requestAssetThumbnailAtIndex(0, false, nullptr), PHInvalidImageRequestID);
    EXPECT_FALSE(album->isLastInGroup());
    album->setLastInGroup(true);
    EXPECT_TRUE(album->isLastInGroup());
}

class VDPHAssetCollectionTest : public PhotoModelTest {
protected:
    void SetUp() override
    {
        PhotoModelTest::SetUp();
        // No rescan follows, so the folder has to exist before the library is asked for its
        // albums.
        NSFileManager::createDirectoryAtPath(picturePath("Trip"));
        auto library = PHPhotoLibrary::sharedPhotoLibrary();
        trip = PHAssetCollection::fetchAssetCollectionsWithType(
            PHAssetCollectionType::album, PHAssetCollectionSubtype::albumRegular, nullptr)
                   ->firstObject();
        album = VDPHAssetCollection::make(trip);
        // Only 1, 2 and 3 end up in the album: "v" is a video, which the fetch options leave out,
        // and "o" lies outside the Trip folder.
        before = state(
            { photoRecord("1", "Trip/1.jpg", 1), photoRecord("2", "Trip/2.jpg", 2), photoRecord("3", "Trip/3.jpg", 3),
                photoRecord("v", "Trip/v.mp4", 4, 1, PHAssetMediaType::video), photoRecord("o", "other.jpg", 5) });
        PHFetchOptions options;
        options.mediaType = PHAssetMediaType::image;
        options.sortDescriptors = { { "creationDate", true } };
        // Replaces what the album fetched for itself, so that its photos agree with the state that
        // announce takes as the start of every change.
        album->setAssets(before->fetchAssets(*trip, &options));
    }

    std::shared_ptr<const PhotoLibraryState> state(std::vector<std::shared_ptr<const PHAsset>> assets)
    {
        auto userLibrary = PHAssetCollection::make(PHUserLibraryLocalIdentifier, PHAssetCollectionType::smartAlbum,
            PHAssetCollectionSubtype::smartAlbumUserLibrary, PHUserLibraryTitle, "");
        return PhotoLibraryState::make("/nowhere", std::move(assets), { userLibrary, trip });
    }

    // The library's announcement of a change from `before` to that state, as the manager posts it.
    void announce(std::shared_ptr<const PhotoLibraryState> after)
    {
        // Observers run inside this call, on the thread that makes it. A test can therefore play
        // the library's thread by calling announce from a thread of its own.
        NSNotificationCenter::defaultCenter().postNotificationName(
            kVDAssetLibraryChangedNotification, nullptr, { { "change", PHChange::make(before, after) } });
    }

    std::shared_ptr<const PHAssetCollection> trip;
    std::shared_ptr<VDPHAssetCollection> album;
    std::shared_ptr<const PhotoLibraryState> before;
};

TEST_F(VDPHAssetCollectionTest, AnAlbumHoldsItsImagesOldestFirst)
{
    EXPECT_EQ(album->title(), "Trip");
    EXPECT_EQ(album->count(), 3u);
    EXPECT_EQ(album->nativeAssetCollection(), trip);
    EXPECT_EQ(album->nativeLocalIdentifier(), trip->localIdentifier());
    auto last = std::dynamic_pointer_cast<VDPHAsset>(album->assetAtIndex(2));
    ASSERT_TRUE(last);
    EXPECT_EQ(last->phAsset()->localIdentifier(), "3");
    EXPECT_EQ(last->index(), 2);
    EXPECT_EQ(last->siblingsCount(), 3);
    EXPECT_EQ(last->albumIdentifier(), trip->localIdentifier());
    // Index 3 is one past the end and gives null rather than failing.
    EXPECT_EQ(album->assetAtIndex(3), nullptr);
}

TEST_F(VDPHAssetCollectionTest, ChangesPostWhatTheyDidToTheAlbumOnTheMainThread)
{
    struct Case {
        const char* name;
        std::vector<std::shared_ptr<const PHAsset>> after;
        std::vector<std::string> expected;
        // The number of photos afterwards; `expected` lists the notifications in the order they
        // are posted. An edit posts nothing because no photo joined or left, while "one of each"
        // posts both kinds although the count stays at 3.
        uint64_t count;
    } cases[] = {
        { "an edit only",
            { photoRecord("1", "Trip/1.jpg", 1, 2), photoRecord("2", "Trip/2.jpg", 2),
                photoRecord("3", "Trip/3.jpg", 3) },
            {}, 3 },
        { "another album's photo",
            { photoRecord("1", "Trip/1.jpg", 1), photoRecord("2", "Trip/2.jpg", 2), photoRecord("3", "Trip/3.jpg", 3),
                photoRecord("v", "Trip/v.mp4", 4, 1, PHAssetMediaType::video) },
            {}, 3 },
        { "one added",
            { photoRecord("1", "Trip/1.jpg", 1), photoRecord("2", "Trip/2.jpg", 2), photoRecord("3", "Trip/3.jpg", 3),
                photoRecord("4", "Trip/4.jpg", 6) },
            { kVDAssetCollectionChangedNotification, kVDNewAssetSavedNotification }, 4 },
        { "two removed", { photoRecord("3", "Trip/3.jpg", 3) },
            { kVDAssetCollectionChangedNotification, kVDAssetDeletedNotification }, 1 },
        { "one of each",
            { photoRecord("2", "Trip/2.jpg", 2), photoRecord("3", "Trip/3.jpg", 3), photoRecord("5", "Trip/5.jpg", 7) },
            { kVDAssetCollectionChangedNotification, kVDNewAssetSavedNotification, kVDAssetDeletedNotification }, 3 },
    };
    for (const auto& test : cases) {
        forgetPosted();
        auto original = album->assets();
        album->setAssets(original);
        // Joining means the album has handled the announcement completely, so the check below sees
        // what it did on that thread and not a half-finished change.
        std::thread([&] { announce(state(test.after)); }).join();
        // Replaced on the main thread, never under the grid's feet on the library's.
        EXPECT_EQ(album->assets(), original) << test.name;
        loop.drain();
        EXPECT_EQ(postedNames(), test.expected) << test.name;
        EXPECT_EQ(album->count(), test.count) << test.name;
        for (const auto& note : posted()) {
            // announce posts this one from the worker thread, so it must be passed over before the
            // main-thread check.
            if (note.name == kVDAssetLibraryChangedNotification)
                continue;
            EXPECT_TRUE(note.isOnMainThread) << test.name;
            if (note.name == kVDAssetCollectionChangedNotification) {
                // any_cast needs the exact stored type: the album travels as a pointer to
                // VDAssetCollection, and asking for VDPHAssetCollection would throw.
                EXPECT_EQ(
                    std::any_cast<std::shared_ptr<VDAssetCollection>>(note.userInfo.at("assetCollection")), album);
            }
            if (note.name == kVDNewAssetSavedNotification) {
                EXPECT_EQ(std::any_cast<std::string>(note.userInfo.at("albumIdentifier")), trip->localIdentifier());
            }
            if (note.name == kVDAssetDeletedNotification) {
                // However many photos went, there is one notification, and it carries the first of
                // them. When 1 and 2 are removed it names "1".
                EXPECT_EQ(
                    std::any_cast<std::shared_ptr<const PHAsset>>(note.userInfo.at("deletedAsset"))->localIdentifier(),
                    "1")
                    << test.name;
                EXPECT_EQ(
                    std::any_cast<std::shared_ptr<VDAssetCollection>>(note.userInfo.at("assetCollection")), album);
            }
        }
        // Every case is announced as a change from `before`, so the album has to hold the photos
        // of `before` again.
        album->setAssets(original);
    }
}

TEST_F(VDPHAssetCollectionTest, AnAlbumThatIsGoneStopsListening)
{
    album.reset();
    // This state has no photos at all, so an album that was still listening would have posted a
    // deletion.
    announce(state({}));
    loop.drain();
    EXPECT_EQ(postedNames(), std::vector<std::string> {});
}

TEST_F(VDPHAssetCollectionTest, TheCoverIsTheNewestOfTheCameraRollAndTheOldestOfAnAlbum)
{
    writeJPEG("Trip/old.jpg", 40, 20, 1000);
    writeJPEG("Trip/new.jpg", 20, 40, 2000);
    // Lies outside Trip and has the latest date, so it belongs to the camera roll alone.
    writeJPEG("loose.jpg", 30, 30, 3000);
    PHPhotoLibrary::sharedPhotoLibrary()->rescan();
    auto cover = [&](const std::shared_ptr<VDAssetCollection>& collection) {
        std::shared_ptr<UIImage> image;
        collection->requestThumbnailWithCompletion([&](auto delivered) { image = delivered; });
        waitFor([&] { return image != nullptr; });
        return image;
    };
    auto tripAlbum = VDPHAssetCollection::make(trip);
    // This album is new and has fetched the two files in the folder; the fixture's `album` still
    // holds the made-up photos.
    ASSERT_EQ(tripAlbum->count(), 2u);
    // Covers are square with the side of the shorter edge, so 40 x 20 gives 20 x 20.
    EXPECT_EQ(cover(tripAlbum)->size(), CGSizeMake(20, 20));
    auto cameraRoll = VDPHAssetCollection::make(PHAssetCollection::fetchAssetCollectionsWithType(
        PHAssetCollectionType::smartAlbum, PHAssetCollectionSubtype::smartAlbumUserLibrary, nullptr)
                                                    ->firstObject());
    // Only loose.jpg can give 30 x 30, which shows that the camera roll took its newest photo.
    EXPECT_EQ(cover(cameraRoll)->size(), CGSizeMake(30, 30));

    // Thumbnails of the grid by index; a request can be cancelled.
    std::shared_ptr<UIImage> cell;
    auto identifier
        = tripAlbum->requestAssetThumbnailAtIndex(1, true, [&](auto image, const PHImageInfo&) { cell = image; });
    EXPECT_NE(identifier, PHInvalidImageRequestID);
    ASSERT_TRUE(waitFor([&] { return cell != nullptr; }));
    EXPECT_EQ(cell->size(), CGSizeMake(20, 20));
    // With two photos, index 5 starts no request.
    EXPECT_EQ(tripAlbum->requestAssetThumbnailAtIndex(5, false, nullptr), PHInvalidImageRequestID);
    cell = nullptr;
    identifier
        = tripAlbum->requestAssetThumbnailAtIndex(0, false, [&](auto image, const PHImageInfo&) { cell = image; });
    tripAlbum->cancelRequestWithID(identifier);
    // The condition is never true, so this waits the full time and gives a picture that was not
    // cancelled the chance to arrive.
    waitFor([] { return false; }, 0.3);
    EXPECT_EQ(cell, nullptr);

    // An empty album asks for nothing and never answers.
    NSFileManager::createDirectoryAtPath(picturePath("Empty"));
    PHPhotoLibrary::sharedPhotoLibrary()->rescan();
    bool isCalled = false;
    auto empty = VDPHAssetCollection::make(PHAssetCollection::fetchAssetCollectionsWithType(
        PHAssetCollectionType::album, PHAssetCollectionSubtype::albumRegular, nullptr)
                                               ->firstObject());
    // Two albums exist by now; this makes sure that the first one fetched is the new, empty one.
    EXPECT_EQ(empty->title(), "Empty");
    empty->requestThumbnailWithCompletion([&](auto) { isCalled = true; });
    waitFor([] { return false; }, 0.2);
    EXPECT_FALSE(isCalled);
}
