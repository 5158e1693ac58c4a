#include "platform/foundation/NSLog.h"
#include "platform/photos/PHAsset.h"
#include "platform/photos/PHAssetCollection.h"
#include "platform/photos/PHFetchOptions.h"
#include "platform/photos/PHPhotoLibrary.h"
#include "platform/photos/PhotoLibraryState.h"
#include "tests/platform/photos/PhotoLibraryFixture.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <future>
#include <unistd.h>

namespace {

std::vector<std::string> relativePaths(const PHFetchResult<PHAsset>& result)
{
    std::vector<std::string> paths;
    for (const auto& asset : result.objects())
        paths.push_back(asset->record().relativePath);
    return paths;
}

std::vector<std::string> titles(const PHFetchResult<PHAssetCollection>& result)
{
    std::vector<std::string> found;
    for (const auto& collection : result.objects())
        found.push_back(collection->localizedTitle());
    return found;
}

double localTime(int year, int month, int day, int hour, int minute, int second)
{
    struct tm parts { };
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    parts.tm_sec = second;
    parts.tm_isdst = -1;
    return double(mktime(&parts));
}

class LogRecorder {
public:
    LogRecorder()
    {
        NSLogSetObserver([this](const std::string& line) {
            std::lock_guard guard(m_lock);
            m_lines.push_back(line);
        });
    }
    ~LogRecorder() { NSLogSetObserver(nullptr); }
    size_t countContaining(const std::string& text)
    {
        std::lock_guard guard(m_lock);
        return size_t(std::count_if(
            m_lines.begin(), m_lines.end(), [&](const auto& line) { return line.find(text) != std::string::npos; }));
    }

private:
    std::mutex m_lock;
    std::vector<std::string> m_lines;
};

}

TEST_F(PhotoLibraryTest, AFolderThatDoesNotExistIsAnEmptyAuthorisedLibrary)
{
    auto library = PHPhotoLibrary::sharedPhotoLibrary();
    EXPECT_EQ(PHAsset::fetchAssetsWithOptions(nullptr)->count(), 0);
    EXPECT_EQ(PHPhotoLibrary::authorizationStatus(), PHAuthorizationStatus::authorized);
    auto userLibrary = PHAssetCollection::fetchAssetCollectionsWithType(
        PHAssetCollectionType::smartAlbum, PHAssetCollectionSubtype::smartAlbumUserLibrary, nullptr);
    ASSERT_EQ(userLibrary->count(), 1);
    EXPECT_EQ(PHAsset::fetchAssetsInAssetCollection(*userLibrary->firstObject(), nullptr)->count(), 0);
}

TEST_F(PhotoLibraryTest, AccessFollowsWhetherTheFolderCanBeRead)
{
    NSFileManager::createDirectoryAtPath(pictures());
    EXPECT_EQ(PHPhotoLibrary::authorizationStatus(), PHAuthorizationStatus::authorized);
    // Something that is no folder cannot be read as one.
    NSFileManager::removeItemAtPath(pictures());
    ASSERT_TRUE(NSData::fromString("a file").writeToFileAtomically(pictures()));
    EXPECT_EQ(PHPhotoLibrary::authorizationStatus(), PHAuthorizationStatus::denied);

    // The states a desktop does not reach by itself, and what a request answers from them.
    PHPhotoLibrary::setAuthorizationStatusForTesting(PHAuthorizationStatus::notDetermined);
    PHPhotoLibrary::setAuthorizationAnswerForTesting(PHAuthorizationStatus::restricted);
    std::promise<PHAuthorizationStatus> answer;
    PHPhotoLibrary::requestAuthorization([&](PHAuthorizationStatus status) { answer.set_value(status); });
    EXPECT_EQ(answer.get_future().get(), PHAuthorizationStatus::restricted);
    EXPECT_EQ(PHPhotoLibrary::authorizationStatus(), PHAuthorizationStatus::restricted);
}

TEST_F(PhotoLibraryTest, PicturesAnywhereInTheTreeAreAssetsAndEachSubFolderIsAnAlbum)
{
    writeJPEG("a.jpg", 40, 30);
    writeJPEG("Holiday/b.jpg", 30, 40);
    writeJPEG("Holiday/Day 2/c.jpg");
    write("Holiday/d.png", *UIImagePNGRepresentation(*PhotoFixtures::bandedImage(10, 20)));
    write("Work/clip.mp4", NSData::fromString("not decoded"));
    writeJPEG(".hidden/e.jpg");
    setModificationTime("a.jpg", 1000);
    setModificationTime("Holiday/b.jpg", 2000);
    setModificationTime("Holiday/Day 2/c.jpg", 3000);
    setModificationTime("Holiday/d.png", 4000);
    setModificationTime("Work/clip.mp4", 5000);

    PHPhotoLibrary::sharedPhotoLibrary();
    auto all = PHAsset::fetchAssetsWithOptions(nullptr);
    EXPECT_EQ(relativePaths(*all),
        (std::vector<std::string> {
            "a.jpg", "Holiday/b.jpg", "Holiday/Day 2/c.jpg", "Holiday/d.png", "Work/clip.mp4" }));
    EXPECT_EQ(all->objectAtIndex(0)->pixelWidth(), 40);
    EXPECT_EQ(all->objectAtIndex(0)->pixelHeight(), 30);
    EXPECT_EQ(all->objectAtIndex(0)->creationDate(), 1000);
    EXPECT_EQ(all->objectAtIndex(3)->pixelWidth(), 10);
    EXPECT_EQ(all->lastObject()->mediaType(), PHAssetMediaType::video);
    EXPECT_EQ(all->objectAtIndex(0)->originalData(), NSData::contentsOfFile(picturePath("a.jpg")));

    PHFetchOptions imagesNewestFirst;
    imagesNewestFirst.mediaType = PHAssetMediaType::image;
    imagesNewestFirst.sortDescriptors = { { "creationDate", false } };
    auto images = PHAsset::fetchAssetsWithOptions(&imagesNewestFirst);
    EXPECT_EQ(relativePaths(*images),
        (std::vector<std::string> { "Holiday/d.png", "Holiday/Day 2/c.jpg", "Holiday/b.jpg", "a.jpg" }));

    auto albums = PHAssetCollection::fetchAssetCollectionsWithType(
        PHAssetCollectionType::album, PHAssetCollectionSubtype::albumRegular, nullptr);
    EXPECT_EQ(titles(*albums), (std::vector<std::string> { "Holiday", "Work" }));
    auto holiday = albums->firstObject();
    EXPECT_EQ(holiday->assetCollectionType(), PHAssetCollectionType::album);
    EXPECT_EQ(relativePaths(*PHAsset::fetchAssetsInAssetCollection(*holiday, &imagesNewestFirst)),
        (std::vector<std::string> { "Holiday/d.png", "Holiday/Day 2/c.jpg", "Holiday/b.jpg" }));
    auto smart = PHAssetCollection::fetchAssetCollectionsWithType(
        PHAssetCollectionType::smartAlbum, PHAssetCollectionSubtype::any, nullptr);
    EXPECT_EQ(titles(*smart), (std::vector<std::string> { "Camera Roll" }));
    EXPECT_EQ(smart->firstObject()->localIdentifier(), PHUserLibraryLocalIdentifier);
    EXPECT_EQ(PHAssetCollection::fetchAssetCollectionsWithType(
                  PHAssetCollectionType::smartAlbum, PHAssetCollectionSubtype::albumRegular, nullptr)
                  ->count(),
        0);
}

TEST_F(PhotoLibraryTest, AFetchResultIsASnapshotWithBoundedReads)
{
    writeJPEG("a.jpg");
    writeJPEG("b.jpg");
    setModificationTime("a.jpg", 100);
    setModificationTime("b.jpg", 200);
    auto result = PHAsset::fetchAssetsWithOptions(nullptr);
    ASSERT_EQ(result->count(), 2);
    EXPECT_EQ(result->firstObject()->filename(), "a.jpg");
    EXPECT_EQ(result->lastObject()->filename(), "b.jpg");
    EXPECT_EQ(result->objectAtIndex(2), nullptr);
    EXPECT_EQ(result->objectAtIndex(-1), nullptr);
    EXPECT_EQ(result->indexOfObject(*result->lastObject()), 1);

    ::unlink(picturePath("a.jpg").c_str());
    PHPhotoLibrary::sharedPhotoLibrary()->rescan();
    EXPECT_EQ(result->count(), 2);
    EXPECT_EQ(PHAsset::fetchAssetsWithOptions(nullptr)->count(), 1);
    EXPECT_EQ(PHAsset::fetchAssetsWithOptions(nullptr)->indexOfObject(*result->lastObject()), 0);
    EXPECT_FALSE(PHAsset::fetchAssetsWithOptions(nullptr)->indexOfObject(*result->firstObject()));
}

TEST_F(PhotoLibraryTest, TheCreationDateIsTheOriginalDateAndTheSizeIsUpright)
{
    write("turned.jpg", PhotoFixtures::withEXIF(PhotoFixtures::jpeg(60, 20), 6, "2021:07:14 09:30:05"));
    write("mirrored.jpg", PhotoFixtures::withEXIF(PhotoFixtures::jpeg(60, 20), 2));
    write("bad-date.jpg", PhotoFixtures::withEXIF(PhotoFixtures::jpeg(60, 20), 1, "0000:00:00 00:00:00"));
    setModificationTime("mirrored.jpg", 5000);
    setModificationTime("bad-date.jpg", 6000);
    auto state = PHPhotoLibrary::sharedPhotoLibrary()->currentState();
    auto byName = [&](const std::string& name) {
        for (const auto& asset : state->assets()) {
            if (asset->filename() == name)
                return asset;
        }
        return std::shared_ptr<const PHAsset>();
    };
    ASSERT_TRUE(byName("turned.jpg"));
    EXPECT_EQ(byName("turned.jpg")->pixelWidth(), 20);
    EXPECT_EQ(byName("turned.jpg")->pixelHeight(), 60);
    EXPECT_EQ(byName("turned.jpg")->creationDate(), localTime(2021, 7, 14, 9, 30, 5));
    EXPECT_EQ(byName("mirrored.jpg")->pixelWidth(), 60);
    EXPECT_EQ(byName("mirrored.jpg")->creationDate(), 5000);
    EXPECT_EQ(byName("bad-date.jpg")->creationDate(), 6000);
}

TEST_F(PhotoLibraryTest, BadFilesAreLeftOutAndLoggedOnce)
{
    LogRecorder log;
    writeJPEG("good.jpg");
    write("notes.txt", NSData::fromString("shopping list"));
    auto whole = PhotoFixtures::jpeg(64, 48);
    write("truncated.jpg", whole.subdata(0, 20));
    write("empty.jpg", NSData());
    // A folder that links back to its parent, one that links out of the library and one that links nowhere.
    NSFileManager::createDirectoryAtPath(picturePath("Album"));
    ASSERT_EQ(::symlink("..", picturePath("Album/loop").c_str()), 0);
    ASSERT_EQ(::symlink("../..", picturePath("outside").c_str()), 0);
    ASSERT_EQ(::symlink(picturePath("nowhere").c_str(), picturePath("dangling").c_str()), 0);

    auto library = PHPhotoLibrary::sharedPhotoLibrary();
    EXPECT_EQ(relativePaths(*PHAsset::fetchAssetsWithOptions(nullptr)), (std::vector<std::string> { "good.jpg" }));
    EXPECT_EQ(log.countContaining("notes.txt"), 1u);
    EXPECT_EQ(log.countContaining("truncated.jpg"), 1u);

    // Known for what they are, they are not read or logged again, not even by the next process.
    library->rescan();
    reopen();
    EXPECT_EQ(PHPhotoLibrary::sharedPhotoLibrary()->filesReadInLastScan(), 0);
    EXPECT_EQ(log.countContaining("notes.txt"), 1u);
    EXPECT_EQ(PHAsset::fetchAssetsWithOptions(nullptr)->count(), 1);
}

TEST_F(PhotoLibraryTest, IdentifiersSurviveRestartsAndRenamesAndTheIndexSparesTheReads)
{
    writeJPEG("a.jpg");
    writeJPEG("Trip/b.jpg");
    PHPhotoLibrary::sharedPhotoLibrary();
    auto before = PHAsset::fetchAssetsWithOptions(nullptr);
    ASSERT_EQ(before->count(), 2);
    std::string a = before->firstObject()->localIdentifier();
    std::string b = before->lastObject()->localIdentifier();
    std::string trip = PHAssetCollection::fetchAssetCollectionsWithType(
        PHAssetCollectionType::album, PHAssetCollectionSubtype::albumRegular, nullptr)
                           ->firstObject()
                           ->localIdentifier();
    EXPECT_NE(a, b);
    EXPECT_EQ(PHPhotoLibrary::sharedPhotoLibrary()->filesReadInLastScan(), 2);

    reopen();
    EXPECT_EQ(PHPhotoLibrary::sharedPhotoLibrary()->filesReadInLastScan(), 0);
    auto identifiers = [] {
        std::vector<std::string> found;
        auto all = PHAsset::fetchAssetsWithOptions(nullptr);
        for (const auto& asset : all->objects())
            found.push_back(asset->localIdentifier() + " " + asset->record().relativePath);
        std::sort(found.begin(), found.end());
        return found;
    };
    auto expected = std::vector<std::string> { a + " a.jpg", b + " Trip/b.jpg" };
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(identifiers(), expected);

    // Renamed and moved while the program was not running.
    ASSERT_EQ(::rename(picturePath("a.jpg").c_str(), picturePath("Trip/renamed.jpg").c_str()), 0);
    ASSERT_EQ(::rename(picturePath("Trip").c_str(), picturePath("Voyage").c_str()), 0);
    reopen();
    EXPECT_EQ(PHPhotoLibrary::sharedPhotoLibrary()->filesReadInLastScan(), 0);
    expected = { a + " Voyage/renamed.jpg", b + " Voyage/b.jpg" };
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(identifiers(), expected);
    auto album = PHAssetCollection::fetchAssetCollectionsWithType(
        PHAssetCollectionType::album, PHAssetCollectionSubtype::albumRegular, nullptr)
                     ->firstObject();
    EXPECT_EQ(album->localizedTitle(), "Voyage");
    EXPECT_EQ(album->localIdentifier(), trip);

    // A file replaced in place is the same asset, read again.
    writeJPEG("Voyage/b.jpg", 30, 30);
    PHPhotoLibrary::sharedPhotoLibrary()->rescan();
    EXPECT_EQ(PHPhotoLibrary::sharedPhotoLibrary()->filesReadInLastScan(), 1);
    EXPECT_EQ(PHPhotoLibrary::sharedPhotoLibrary()->currentState()->assetWithIdentifier(b)->pixelWidth(), 30);
}
