#include "photos/VDPHAssetManager.h"

#include "app/App.h"
#include "photos/VDImageAsset.h"
#include "photos/VDPHAsset.h"
#include "photos/VDPHAssetCollection.h"
#include "platform/foundation/NSURL.h"
#include "platform/photos/PHAssetCollection.h"
#include "platform/ui/UIApplication.h"
#include "tests/photos/PhotoLibraryScreenTest.h"

#include <unistd.h>

namespace {

std::vector<std::string> titlesOf(const std::vector<std::shared_ptr<VDAssetCollection>>& albums)
{
    std::vector<std::string> titles;
    for (const auto& album : albums)
        titles.push_back(album->title() + (album->isLastInGroup() ? " |" : ""));
    return titles;
}

}

class VDAssetManagerTest : public PhotoModelTest {
protected:
    void TearDown() override
    {
        UIApplication::sharedApplication()->setURLOpener(nullptr);
        PhotoModelTest::TearDown();
    }

    std::shared_ptr<VDPHAssetManager> manager { VDPHAssetManager::make() };
};

TEST(AppAssetManager, OneManagerForTheProcess)
{
    auto manager = App::assetManager();
    EXPECT_TRUE(std::dynamic_pointer_cast<VDPHAssetManager>(manager));
    EXPECT_EQ(App::assetManager(), manager);
}

TEST_F(VDAssetManagerTest, TheAlbumListIsTheCameraRollThenTheUsersAlbums)
{
    writeJPEG("loose.jpg");
    writeJPEG("Trip/a.jpg");
    writeJPEG("Zoo/b.jpg");
    writeJPEG("Recents/c.jpg");
    writeJPEG("Récents/d.jpg");
    NSFileManager::createDirectoryAtPath(picturePath("Empty"));
    ASSERT_TRUE(NSData::fromString("movie").writeToFileAtomically(picturePath("Videos/clip.mp4")));

    std::shared_ptr<VDAssetCollection> cameraRoll;
    manager->loadCameraRollAssetCollectionWithCompletion([&](auto loaded) { cameraRoll = loaded; });
    ASSERT_TRUE(cameraRoll);
    EXPECT_EQ(cameraRoll->count(), 5u);
    EXPECT_EQ(manager->cameraRollAssetCollection(), cameraRoll);
    // Loaded once, then the same album.
    std::shared_ptr<VDAssetCollection> again;
    manager->loadCameraRollAssetCollectionWithCompletion([&](auto loaded) { again = loaded; });
    EXPECT_EQ(again, cameraRoll);

    int calls = 0;
    std::vector<std::shared_ptr<VDAssetCollection>> albums;
    manager->loadAssetCollectionsWithCompletion([&](auto loaded) {
        ++calls;
        albums = loaded;
    });
    EXPECT_EQ(calls, 1);
    // "Recents" is the camera roll's name elsewhere; empty albums and albums of videos are left out.
    EXPECT_EQ(titlesOf(albums), (std::vector<std::string> { "Camera Roll |", "Récents", "Trip", "Zoo |" }));
    EXPECT_EQ(albums[0], cameraRoll);
}

TEST_F(VDAssetManagerTest, WithoutUserAlbumsOnlyTheCameraRollEndsAGroup)
{
    writeJPEG("loose.jpg");
    NSFileManager::createDirectoryAtPath(picturePath("Empty"));
    manager->warmUp();
    ASSERT_TRUE(manager->cameraRollAssetCollection());
    std::vector<std::shared_ptr<VDAssetCollection>> albums;
    manager->loadAssetCollectionsWithCompletion([&](auto loaded) { albums = loaded; });
    EXPECT_EQ(titlesOf(albums), (std::vector<std::string> { "Camera Roll |" }));
}

TEST_F(VDAssetManagerTest, TheNewestPhotoComesWithTheWholeCameraRoll)
{
    int calls = 0;
    std::shared_ptr<VDAsset> newest = VDAsset::assetWithImage(nullptr);
    manager->loadCameraRollLastAssetWithCompletion([&](auto asset) {
        ++calls;
        newest = asset;
    });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(newest, nullptr) << "an empty camera roll has no newest photo";

    writeJPEG("a.jpg", 10, 10, 1000);
    writeJPEG("b.jpg", 20, 10, 3000);
    writeJPEG("c.jpg", 30, 10, 2000);
    PHPhotoLibrary::sharedPhotoLibrary()->rescan();
    manager->refreshCameraRoll();
    manager->loadCameraRollLastAssetWithCompletion([&](auto asset) { newest = asset; });
    auto photo = std::dynamic_pointer_cast<VDPHAsset>(newest);
    ASSERT_TRUE(photo);
    EXPECT_EQ(photo->dimensions(), CGSizeMake(20, 10));
    EXPECT_EQ(photo->index(), 2);
    EXPECT_EQ(photo->siblingsCount(), 3);
    EXPECT_EQ(photo->albumIdentifier(), PHUserLibraryLocalIdentifier);
}

TEST_F(VDAssetManagerTest, WithoutAccessTheLoadersAnswerNothing)
{
    writeJPEG("a.jpg");
    PHPhotoLibrary::setAuthorizationStatusForTesting(PHAuthorizationStatus::denied);
    bool isCalled = false;
    manager->loadCameraRollAssetCollectionWithCompletion([&](auto) { isCalled = true; });
    manager->loadCameraRollLastAssetWithCompletion([&](auto) { isCalled = true; });
    EXPECT_FALSE(isCalled);
    EXPECT_FALSE(manager->cameraRollAssetCollection());
}

TEST_F(VDAssetManagerTest, AccessIsGrantedAskedForOrExplained)
{
    struct Case {
        const char* name;
        std::optional<PHAuthorizationStatus> status;
        std::optional<PHAuthorizationStatus> answer;
        bool allows;
        bool showsAlert;
        bool isAtOnce;
    } cases[] = {
        { "authorised", std::nullopt, std::nullopt, true, false, true },
        { "denied", PHAuthorizationStatus::denied, std::nullopt, false, true, true },
        { "restricted", PHAuthorizationStatus::restricted, std::nullopt, false, true, true },
        { "asked, granted", PHAuthorizationStatus::notDetermined, PHAuthorizationStatus::authorized, true, false,
            false },
        { "asked, denied", PHAuthorizationStatus::notDetermined, PHAuthorizationStatus::denied, false, true, false },
        { "asked, restricted", PHAuthorizationStatus::notDetermined, PHAuthorizationStatus::restricted, false, false,
            false },
    };
    for (const auto& test : cases) {
        PHPhotoLibrary::setAuthorizationStatusForTesting(test.status);
        PHPhotoLibrary::setAuthorizationAnswerForTesting(test.answer);
        int allowed = 0;
        int failed = 0;
        auto checker = VDPHAssetManager::make();
        checker->photoAccessForController(
            navigation, [&] { ++allowed; }, [&] { ++failed; });
        if (test.isAtOnce) {
            EXPECT_EQ(allowed, test.allows ? 1 : 0) << test.name;
        } else {
            EXPECT_EQ(allowed, 0) << test.name << ": the answer comes later, on the main queue";
            PHPhotoLibrary::sharedPhotoLibrary()->waitUntilIdleForTesting();
            loop.drain();
        }
        EXPECT_EQ(allowed, test.allows ? 1 : 0) << test.name;
        auto alert = presentedAlert();
        EXPECT_EQ(alert != nullptr, test.showsAlert) << test.name;
        if (alert) {
            EXPECT_EQ(alert->alertTitle(), "Photos: Access Required");
            EXPECT_EQ(alert->message(), "To fix this issue, open Settings and enable Photos access for Zorvanta.");
            EXPECT_EQ(failed, 0) << test.name << ": failed waits for a button";
            tapAlertButton("Cancel");
            EXPECT_EQ(failed, 1) << test.name;
        }
    }
}

TEST_F(VDAssetManagerTest, TheSettingsButtonOpensThePhotoFolder)
{
    std::vector<std::string> opened;
    UIApplication::sharedApplication()->setURLOpener([&](const NSURL& url) {
        opened.push_back(url.absoluteString());
        return true;
    });
    int completions = 0;
    manager->authorizationDeniedAlert(navigation, [&] { ++completions; });
    ASSERT_TRUE(presentedAlert());
    ASSERT_EQ(presentedAlert()->actions().size(), 2u);
    EXPECT_EQ(presentedAlert()->actions()[0]->title(), "Cancel");
    EXPECT_EQ(presentedAlert()->actions()[0]->style(), UIAlertActionStyle::Default);
    EXPECT_EQ(presentedAlert()->actions()[1]->title(), "Settings");
    EXPECT_EQ(presentedAlert()->actions()[1]->style(), UIAlertActionStyle::Cancel);
    tapAlertButton("Settings");
    loop.drain();
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(opened, (std::vector<std::string> { NSURL::fileURLWithPath(pictures()).absoluteString() }));

    manager->authorizationDeniedAlert(navigation, true, nullptr);
    EXPECT_EQ(presentedAlert()->alertTitle(), "Camera: Access Required");
    EXPECT_EQ(presentedAlert()->message(), "To fix this issue, open Settings and enable Camera access for Zorvanta.");
    tapAlertButton("Cancel");
}

TEST_F(VDAssetManagerTest, DeletionIsConfirmedByTheUserAndReportedOnTheMainQueue)
{
    writeJPEG("a.jpg", 10, 10, 1000);
    writeJPEG("b.jpg", 10, 10, 2000);
    writeJPEG("c.jpg", 10, 10, 3000);
    manager->registerChangeEvents();
    std::shared_ptr<VDAssetCollection> cameraRoll;
    manager->loadCameraRollAssetCollectionWithCompletion([&](auto loaded) { cameraRoll = loaded; });
    ASSERT_TRUE(cameraRoll);
    auto photos = std::vector<std::shared_ptr<VDAsset>> { cameraRoll->assetAtIndex(0), cameraRoll->assetAtIndex(1) };

    auto deleteAndAnswer = [&](const std::string& button) {
        std::optional<bool> outcome;
        bool isOnMainThread = false;
        manager->deleteAssets(photos, [&](bool success) {
            outcome = success;
            isOnMainThread = NSRunLoop::isMainThread();
        });
        EXPECT_TRUE(waitFor([&] { return navigation->presentedViewController() != nullptr; }));
        EXPECT_EQ(presentedAlert()->alertTitle(), "Allow “Zorvanta” to delete 2 photos?");
        tapAlertButton(button);
        EXPECT_TRUE(waitFor([&] { return outcome.has_value(); }));
        EXPECT_TRUE(isOnMainThread);
        return outcome.value_or(false);
    };
    EXPECT_FALSE(deleteAndAnswer("Don’t Allow"));
    waitFor([] { return false; }, 0.3);
    EXPECT_EQ(postedNames(), std::vector<std::string> {});
    EXPECT_EQ(cameraRoll->count(), 3u);

    EXPECT_TRUE(deleteAndAnswer("Delete"));
    EXPECT_FALSE(NSFileManager::fileExistsAtPath(picturePath("a.jpg")));
    ASSERT_TRUE(waitFor([&] { return !posted(kVDAssetDeletedNotification).empty(); }));
    EXPECT_EQ(postedNames(true),
        (std::vector<std::string> {
            kVDAssetLibraryChangedNotification, kVDAssetCollectionChangedNotification, kVDAssetDeletedNotification }));
    EXPECT_FALSE(posted(kVDAssetLibraryChangedNotification)[0].isOnMainThread);
    EXPECT_EQ(cameraRoll->count(), 1u);

    // One photo: the same road; the undeletable callback is never called.
    bool isUndeletable = false;
    std::optional<bool> outcome;
    manager->deleteAsset(
        cameraRoll->assetAtIndex(0), [&](bool success) { outcome = success; }, [&] { isUndeletable = true; });
    ASSERT_TRUE(waitFor([&] { return navigation->presentedViewController() != nullptr; }));
    EXPECT_EQ(presentedAlert()->alertTitle(), "Allow “Zorvanta” to delete this photo?");
    tapAlertButton("Delete");
    ASSERT_TRUE(waitFor([&] { return outcome.has_value(); }));
    EXPECT_TRUE(*outcome);
    EXPECT_FALSE(isUndeletable);
}

TEST_F(VDAssetManagerTest, PhotosAddedByOtherProgramsReachTheAlbums)
{
    writeJPEG("a.jpg");
    manager->registerChangeEvents();
    std::shared_ptr<VDAssetCollection> cameraRoll;
    manager->loadCameraRollAssetCollectionWithCompletion([&](auto loaded) { cameraRoll = loaded; });
    writeJPEG("b.jpg");
    ASSERT_TRUE(waitFor([&] { return !posted(kVDNewAssetSavedNotification).empty(); }));
    EXPECT_EQ(postedNames(),
        (std::vector<std::string> { kVDAssetCollectionChangedNotification, kVDNewAssetSavedNotification }));
    EXPECT_EQ(cameraRoll->count(), 2u);
    EXPECT_EQ(std::any_cast<std::string>(posted(kVDNewAssetSavedNotification)[0].userInfo.at("albumIdentifier")),
        PHUserLibraryLocalIdentifier);
}

TEST_F(VDAssetManagerTest, ASavedCameraPhotoIsAnnouncedToItsOwnAsset)
{
    manager->warmUp();
    auto context = CGBitmapContext::make(CGSizeMake(40, 30), true, 1);
    context->fillRect(CGRectMake(0, 0, 40, 30), UIColor::colorWithRGB255(10, 20, 30));
    auto image = context->image();
    manager->saveCameraImage(image, "kZTNewAssetSavedFromCameraNotification");
    // The camera flow registers its asset after asking for the save, in the same turn of the main thread.
    PHPhotoLibrary::sharedPhotoLibrary()->waitUntilIdleForTesting();
    auto camera = VDAsset::assetWithImage(image);
    NSNotificationCenter::defaultCenter().addObserver(camera.get(), "kZTNewAssetSavedFromCameraNotification",
        image.get(), [camera = camera.get()](const NSNotification& note) { camera->assetSaved(note); });
    ASSERT_TRUE(waitFor([&] { return camera->savedAsset() != nullptr; }));
    NSNotificationCenter::defaultCenter().removeObserver(camera.get());

    auto saved = std::dynamic_pointer_cast<VDPHAsset>(camera->savedAsset());
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->dimensions(), CGSizeMake(40, 30));
    EXPECT_EQ(saved->siblingsCount(), 1);
    EXPECT_EQ(saved->albumIdentifier(), PHUserLibraryLocalIdentifier);
    auto announced = posted("kZTNewAssetSavedFromCameraNotification");
    ASSERT_EQ(announced.size(), 1u);
    EXPECT_EQ(announced[0].object.get(), image.get());
    EXPECT_TRUE(announced[0].isOnMainThread);
}

TEST_F(VDAssetManagerTest, FailedSavesAreShownToTheUser)
{
    // The library folder is a file: nothing can be saved in it.
    ASSERT_TRUE(NSData::fromString("in the way").writeToFileAtomically(pictures()));
    PHPhotoLibrary::setAuthorizationStatusForTesting(PHAuthorizationStatus::authorized);
    auto context = CGBitmapContext::make(CGSizeMake(8, 8), true, 1);
    context->fillRect(CGRectMake(0, 0, 8, 8), UIColor::colorWithRGB255(10, 20, 30));
    manager->saveCameraImage(context->image(), "kZTNewAssetSavedFromCameraNotification");
    ASSERT_TRUE(waitFor([&] { return navigation->presentedViewController() != nullptr; }));
    auto alert = presentedAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->alertTitle(), "The operation couldn’t be completed.");
    EXPECT_NE(alert->message()->find("(3300)"), std::string::npos);
    EXPECT_TRUE(posted("kZTNewAssetSavedFromCameraNotification").empty());
    tapAlertButton("OK");

    manager->saveImageData(NSData::fromString("no picture"), navigation);
    ASSERT_TRUE(waitFor([&] { return navigation->presentedViewController() != nullptr; }));
    alert = presentedAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->alertTitle(), "The operation couldn’t be completed.");
    EXPECT_EQ(alert->message(), "The data is not a picture. (3302)");
    tapAlertButton("OK");
}

TEST_F(VDAssetManagerTest, SavedDataBecomesAPhotoSilently)
{
    auto context = CGBitmapContext::make(CGSizeMake(8, 8), true, 1);
    context->fillRect(CGRectMake(0, 0, 8, 8), UIColor::colorWithRGB255(10, 20, 30));
    auto bytes = *UIImagePNGRepresentation(*context->image());
    manager->saveImageData(bytes, navigation);
    PHPhotoLibrary::sharedPhotoLibrary()->waitUntilIdleForTesting();
    loop.drain();
    EXPECT_EQ(navigation->presentedViewController(), nullptr);
    auto files = NSFileManager::contentsOfDirectoryAtPath(picturePath("Zorvanta"));
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(NSData::contentsOfFile(picturePath("Zorvanta/" + files[0])), bytes);
}
