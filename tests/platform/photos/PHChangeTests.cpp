/*
 * Checks the photo library against real files in both directions: edits made on disk must arrive
 * as changes, and requests given to performChanges must arrive on disk. The fixture writes three
 * dated pictures and then registers a recorder, which the tests wait on or count. Details of a
 * change are worked out against fetch results, so a fetch has to come before the edit it is
 * compared with. Requests are waited for through a promise that the completion fulfils.
 */
#include "platform/photos/PHAsset.h"
#include "platform/photos/PHAssetChangeRequest.h"
#include "platform/photos/PHAssetCollection.h"
#include "platform/photos/PHAssetCreationRequest.h"
#include "platform/photos/PHChange.h"
#include "platform/photos/PHFetchOptions.h"
#include "platform/photos/PHPhotoLibrary.h"
#include "platform/photos/PhotoLibraryState.h"
#include "platform/ui/UIAlertController.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIViewController.h"
#include "platform/ui/UIWindow.h"
#include "tests/platform/photos/PhotoLibraryFixture.h"

#include <functional>
#include <future>
#include <thread>
#include <unistd.h>

namespace {

// Gives null when no album bears the title. Several callers dereference the result at once, so the
// folder has to exist by then.
std::shared_ptr<PHAssetCollection> album(const std::string& title)
{
    auto albums = PHAssetCollection::fetchAssetCollectionsWithType(
        PHAssetCollectionType::album, PHAssetCollectionSubtype::albumRegular, nullptr);
    for (const auto& collection : albums->objects()) {
        if (collection->localizedTitle() == title)
            return std::const_pointer_cast<PHAssetCollection>(collection);
    }
    return nullptr;
}

struct Outcome {
    bool success { false };
    std::optional<NSError> error;
    bool isOnMainThread { true };
};

// Turns the asynchronous request into a blocking one: the caller sleeps in get() until the
// completion sets the promise. The completion therefore has to run on another thread, and a change
// that needs the main run loop, such as a deletion that asks the user, would wait for ever if
// called from the main thread.
Outcome perform(std::function<void()> changes)
{
    std::promise<Outcome> done;
    PHPhotoLibrary::sharedPhotoLibrary()->performChanges(
        std::move(changes), [&](bool success, const std::optional<NSError>& error) {
            done.set_value({ success, error, NSRunLoop::isMainThread() });
        });
    return done.get_future().get();
}

}

class PhotoLibraryChangeTest : public PhotoLibraryTest {
protected:
    void SetUp() override
    {
        PhotoLibraryTest::SetUp();
        NSFileManager::createDirectoryAtPath(picturePath("Trip"));
        writeJPEG("Trip/one.jpg");
        writeJPEG("Trip/two.jpg");
        writeJPEG("three.jpg");
        // Dates 100, 200 and 300 fix the order of a fetch: one, two, three at indexes 0, 1 and 2.
        // The indexes expected below rest on this.
        setModificationTime("Trip/one.jpg", 100);
        setModificationTime("Trip/two.jpg", 200);
        setModificationTime("three.jpg", 300);
        library = PHPhotoLibrary::sharedPhotoLibrary();
        // Registered after the files are written, because tests count changes from zero and the
        // set-up's own writes must not be among them.
        library->registerChangeObserver(recorder);
    }

    // The changes up to the first state that satisfies the condition, as one. A burst is one change; a machine
    // busy enough to pause the test between two writes for longer than the quiet time makes two of it.
    std::shared_ptr<PHChange> changeUntil(const std::function<bool(const PhotoLibraryState&)>& isReached)
    {
        // Null from the recorder means that no further change came. It is passed on, so callers
        // have to assert the result before use.
        auto first = recorder->next();
        if (!first)
            return nullptr;
        auto last = first;
        while (!isReached(*last->stateAfter())) {
            last = recorder->next();
            if (!last)
                return nullptr;
        }
        // Joins the outer ends of the run. If four.jpg came in one change and five.jpg in the
        // next, the result goes from three pictures straight to five and shows both as inserted.
        return PHChange::make(first->stateBefore(), last->stateAfter());
    }

    std::shared_ptr<PHPhotoLibrary> library;
    std::shared_ptr<ChangeRecorder> recorder { std::make_shared<ChangeRecorder>() };
};

namespace {

std::shared_ptr<const PHAsset> named(const PhotoLibraryState& state, const std::string& relative)
{
    for (const auto& asset : state.assets()) {
        if (asset->record().relativePath == relative)
            return asset;
    }
    return nullptr;
}

}

TEST_F(PhotoLibraryChangeTest, WhatOtherProgramsDoInTheFolderBecomesOneChangePerBurst)
{
    auto all = PHAsset::fetchAssetsWithOptions(nullptr);
    auto trip = PHAsset::fetchAssetsInAssetCollection(*album("Trip"), nullptr);
    ASSERT_EQ(all->count(), 3);

    // A burst: two pictures arrive at once in the top folder.
    writeJPEG("four.jpg");
    writeJPEG("five.jpg");
    setModificationTime("four.jpg", 400);
    setModificationTime("five.jpg", 500);
    // The dates are part of the condition because a file bears the time of writing until
    // setModificationTime runs; a state seen in between would sort the new pictures by other
    // dates.
    auto change = changeUntil([](const PhotoLibraryState& state) {
        auto five = named(state, "five.jpg");
        return state.assets().size() == 5 && five && five->creationDate() == 500
            && named(state, "four.jpg")->creationDate() == 400;
    });
    ASSERT_TRUE(change);
    auto details = change->changeDetailsForFetchResult(all);
    ASSERT_TRUE(details);
    EXPECT_TRUE(details->removedIndexes().empty());
    // 400 and 500 are later than the three earlier dates, so the new pictures go to the end.
    EXPECT_EQ(details->insertedIndexes(), (std::vector<int64_t> { 3, 4 }));
    EXPECT_EQ(details->insertedObjects()[0]->filename(), "four.jpg");
    EXPECT_EQ(details->fetchResultAfterChanges()->count(), 5);
    EXPECT_EQ(details->fetchResultBeforeChanges(), all);
    // The album did not change.
    EXPECT_EQ(change->changeDetailsForFetchResult(trip), nullptr);
    // The next change starts from five pictures, so its details need the newer result. The one for
    // the album still holds, since nothing there changed.
    all = details->fetchResultAfterChanges();

    // A picture of the album removed, another replaced by a new version.
    ::unlink(picturePath("Trip/one.jpg").c_str());
    writeJPEG("Trip/two.jpg", 20, 20);
    setModificationTime("Trip/two.jpg", 200);
    change = changeUntil([](const PhotoLibraryState& state) {
        auto two = named(state, "Trip/two.jpg");
        return !named(state, "Trip/one.jpg") && two && two->pixelWidth() == 20 && two->creationDate() == 200;
    });
    ASSERT_TRUE(change);
    details = change->changeDetailsForFetchResult(trip);
    ASSERT_TRUE(details);
    // Removed indexes count in the old result, where one.jpg stood at 0 and two.jpg at 1.
    EXPECT_EQ(details->removedIndexes(), (std::vector<int64_t> { 0 }));
    EXPECT_EQ(details->removedObjects()[0]->filename(), "one.jpg");
    EXPECT_TRUE(details->insertedIndexes().empty());
    // Changed indexes count once the removal is done: two.jpg has moved from 1 to 0.
    EXPECT_EQ(details->changedIndexes(), (std::vector<int64_t> { 0 }));
    EXPECT_EQ(details->changedObjects()[0]->pixelWidth(), 20);
    // trip is still the old result, so its index 1 is two.jpg before it was rewritten; new
    // contents keep the identifier.
    EXPECT_EQ(details->changedObjects()[0]->localIdentifier(), trip->objectAtIndex(1)->localIdentifier());
    // The same change, seen from the whole library.
    auto whole = change->changeDetailsForFetchResult(all);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->removedIndexes(), (std::vector<int64_t> { 0 }));

    // A rename within the library is an edit of the same asset, not a removal.
    std::string threeIdentifier = whole->fetchResultAfterChanges()->objectAtIndex(1)->localIdentifier();
    // With one.jpg gone, index 1 is three.jpg. Its identifier is noted before the rename, to be
    // compared with that of the moved file.
    ASSERT_EQ(::rename(picturePath("three.jpg").c_str(), picturePath("Trip/three.jpg").c_str()), 0);
    change = changeUntil([](const PhotoLibraryState& state) { return named(state, "Trip/three.jpg") != nullptr; });
    ASSERT_TRUE(change);
    details = change->changeDetailsForFetchResult(whole->fetchResultAfterChanges());
    ASSERT_TRUE(details);
    EXPECT_TRUE(details->removedIndexes().empty());
    EXPECT_TRUE(details->insertedIndexes().empty());
    ASSERT_EQ(details->changedObjects().size(), 1u);
    EXPECT_EQ(details->changedObjects()[0]->localIdentifier(), threeIdentifier);
}

TEST_F(PhotoLibraryChangeTest, NewSubFoldersAreWatchedToo)
{
    NSFileManager::createDirectoryAtPath(picturePath("New"));
    // Waiting here keeps the folder and the picture in separate bursts. Written together they
    // could come as one change, and the second wait would find nothing.
    ASSERT_TRUE(recorder->next());
    EXPECT_TRUE(album("New"));
    writeJPEG("New/inside.jpg");
    auto change = recorder->next();
    ASSERT_TRUE(change);
    EXPECT_EQ(PHAsset::fetchAssetsInAssetCollection(*album("New"), nullptr)->count(), 1);
}

TEST_F(PhotoLibraryChangeTest, CreationsAreNewFilesOfTheZorvantaFolder)
{
    // The requests are made inside the change block, but their placeholders are needed after it to
    // find the new pictures by identifier.
    std::optional<PHObjectPlaceholder> fromImage;
    std::optional<PHObjectPlaceholder> fromData;
    auto bytes = PhotoFixtures::jpeg(32, 16);
    auto outcome = perform([&] {
        fromImage = PHAssetChangeRequest::creationRequestForAssetFromImage(PhotoFixtures::bandedImage(24, 12))
                        ->placeholderForCreatedAsset();
        auto request = PHAssetCreationRequest::creationRequestForAsset();
        request->addResourceWithType(PHAssetResourceType::photo, bytes, nullptr);
        fromData = request->placeholderForCreatedAsset();
    });
    EXPECT_TRUE(outcome.success);
    EXPECT_FALSE(outcome.isOnMainThread);
    ASSERT_TRUE(fromImage && fromData);
    // The observers heard of it before the completion.
    EXPECT_EQ(recorder->count(), 1u);

    auto created
        = PHAsset::fetchAssetsWithLocalIdentifiers({ fromImage->localIdentifier, fromData->localIdentifier }, nullptr);
    ASSERT_EQ(created->count(), 2);
    EXPECT_EQ(created->objectAtIndex(0)->pixelWidth(), 24);
    EXPECT_EQ(created->objectAtIndex(1)->originalData(), bytes);
    EXPECT_EQ(created->objectAtIndex(0)->record().relativePath.rfind("Zorvanta/IMG_", 0), 0u);
    // Two saves in the same second never share a name.
    EXPECT_NE(created->objectAtIndex(0)->filePath(), created->objectAtIndex(1)->filePath());
    auto folder = NSFileManager::contentsOfDirectoryAtPath(picturePath("Zorvanta"));
    EXPECT_EQ(folder.size(), 2u) << "no temporary file is left behind";
    EXPECT_TRUE(album("Zorvanta"));
}

TEST_F(PhotoLibraryChangeTest, BytesThatAreNoPictureAreNotSaved)
{
    auto outcome = perform([] {
        PHAssetCreationRequest::creationRequestForAsset()->addResourceWithType(
            PHAssetResourceType::photo, NSData::fromString("hello"), nullptr);
    });
    EXPECT_FALSE(outcome.success);
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->domain, PHPhotosErrorDomain);
    EXPECT_FALSE(outcome.error->localizedFailureReason().empty());
    EXPECT_FALSE(NSFileManager::fileExistsAtPath(picturePath("Zorvanta/hello")));
}

TEST_F(PhotoLibraryChangeTest, ADeletionWaitsForTheUserInTheApplicationWindow)
{
    auto window = UIWindow::make(CGRectMake(0, 0, 375, 667));
    auto root = UIViewController::make();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    auto trip = PHAsset::fetchAssetsInAssetCollection(*album("Trip"), nullptr);

    // Performs one deletion and answers its alert. perform() would block the main thread, which
    // has to run its loop here for the alert to appear.
    auto ask = [&](bool confirms) {
        std::promise<Outcome> done;
        library->performChanges([&] { PHAssetChangeRequest::deleteAssets(trip->objects()); },
            [&](bool success, const std::optional<NSError>& error) {
                done.set_value({ success, error, false });
            });
        std::shared_ptr<UIAlertController> alert;
        NSRunLoop::main().runUntil(
            [&] {
                alert = std::dynamic_pointer_cast<UIAlertController>(root->presentedViewController());
                return alert != nullptr;
            },
            10);
        // EXPECT with a return of its own, because ASSERT returns nothing and this lambda has to
        // give an Outcome.
        EXPECT_TRUE(alert);
        if (!alert)
            return Outcome {};
        EXPECT_EQ(alert->alertTitle(), "Allow “Zorvanta” to delete 2 photos?");
        EXPECT_EQ(alert->actions().size(), 2u);
        // The alert's animations run to their end, so that nothing of it is left in flight.
        NSRunLoop::main().runFor(0.5);
        root->dismissViewControllerAnimated(false);
        NSRunLoop::main().runFor(0.5);
        for (const auto& action : alert->actions()) {
            // With confirms true this picks Delete, with false the other of the two actions, so
            // one action runs either way.
            if ((action->title() == "Delete") == confirms)
                action->perform();
        }
        return done.get_future().get();
    };

    auto declined = ask(false);
    EXPECT_FALSE(declined.success);
    // A refusal by the user is told apart from a failure by the lack of an error.
    EXPECT_FALSE(declined.error);
    EXPECT_TRUE(NSFileManager::fileExistsAtPath(picturePath("Trip/one.jpg")));
    EXPECT_EQ(recorder->count(), 0u);

    auto confirmed = ask(true);
    EXPECT_TRUE(confirmed.success);
    EXPECT_FALSE(NSFileManager::fileExistsAtPath(picturePath("Trip/one.jpg")));
    EXPECT_FALSE(NSFileManager::fileExistsAtPath(picturePath("Trip/two.jpg")));
    EXPECT_EQ(PHAsset::fetchAssetsWithOptions(nullptr)->count(), 1);
    // Two deleted files make one change, as they belong to one request.
    EXPECT_EQ(recorder->count(), 1u);
    NSRunLoop::main().drain();
    window->setRootViewController(nullptr);
    NSRunLoop::main().drain();
}
