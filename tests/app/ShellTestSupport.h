#pragma once

#include "app/App.h"
#include "app/AppDelegate.h"
#include "app/StartViewController.h"
#include "photos/VDAsset.h"
#include "photos/VDAssetCollection.h"
#include "photos/VDAssetManager.h"
#include "photos/VDImageAsset.h"
#include "platform/foundation/NSURL.h"
#include "platform/graphics/CGBitmapContext.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/photos/PHPhotoLibrary.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImagePickerController.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIPasteboard.h"
#include "tests/support/ScratchDirectory.h"
#include "tests/support/ui/UIHarness.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The photo library as the home screen sees it, with its answers chosen by the test and its calls counted.
class RecordingAssetManager final : public VDAssetManager {
public:
    static std::shared_ptr<RecordingAssetManager> make()
    {
        return std::shared_ptr<RecordingAssetManager>(new RecordingAssetManager);
    }

    class EmptyAlbum final : public VDAssetCollection {
    public:
        std::string title() const override { return "Camera Roll"; }
    };

    void warmUp() override { ++warmUps; }
    void loadCameraRollAssetCollectionWithCompletion(CollectionCompletion completion) override
    {
        ++cameraRollLoads;
        if (completion)
            completion(std::make_shared<EmptyAlbum>());
    }
    void loadCameraRollLastAssetWithCompletion(AssetCompletion completion) override { completion(lastAsset); }
    void saveCameraImage(const std::shared_ptr<UIImage>& image, const std::string& name) override
    {
        savedImages.push_back(image);
        savedNotificationNames.push_back(name);
    }
    void photoAccessForController(
        const std::shared_ptr<UIViewController>&, std::function<void()> allowed, std::function<void()> failed) override
    {
        ++accessChecks;
        if (accessAllowed)
            allowed();
        else
            failed();
    }

    bool accessAllowed { true };
    std::shared_ptr<VDAsset> lastAsset;
    int warmUps { 0 };
    int accessChecks { 0 };
    int cameraRollLoads { 0 };
    std::vector<std::shared_ptr<UIImage>> savedImages;
    std::vector<std::string> savedNotificationNames;

private:
    RecordingAssetManager() = default;
};

// The next screens, as the factories would give them: plain screens that remember what they were made for.
struct RecordingScreens {
    RecordingScreens()
    {
        StartViewController::setScreenFactories(
            [this](const std::shared_ptr<VDAsset>& asset) {
                assets.push_back(asset);
                auto screen = UIViewController::make();
                screen->setTitle("asset");
                return screen;
            },
            [this](const NSURL& url) {
                urls.push_back(url.absoluteString());
                auto screen = UIViewController::make();
                screen->setTitle("url");
                return screen;
            });
        StartViewController::setEditorWarmUp([this] { ++editorWarmUps; });
    }
    ~RecordingScreens()
    {
        StartViewController::setScreenFactories(nullptr, nullptr);
        StartViewController::setEditorWarmUp(nullptr);
    }
    RecordingScreens(const RecordingScreens&) = delete;
    RecordingScreens& operator=(const RecordingScreens&) = delete;

    std::vector<std::shared_ptr<VDAsset>> assets;
    std::vector<std::string> urls;
    int editorWarmUps { 0 };
};

inline std::shared_ptr<UIImage> solidPicture(
    int width, int height, UIImageOrientation orientation = UIImageOrientation::Up)
{
    auto context = CGBitmapContext::make(CGSizeMake(width, height), true, 1);
    context->fillRect(CGRectMake(0, 0, width, height), UIColor::colorWithRGB255(200, 30, 30));
    return UIImage::make(context->image()->cgImage(), 1, orientation);
}

inline NSData pngOf(const UIImage& image) { return *UIImagePNGRepresentation(image); }

// The visible alerts of every window, by title.
inline std::vector<std::string> shownAlertTitles()
{
    std::vector<std::string> titles;
    for (auto& window : UIApplication::sharedApplication()->windows()) {
        for (auto& subview : window->subviews()) {
            if (auto alert = std::dynamic_pointer_cast<UIAlertView>(subview); alert && alert->isVisible())
                titles.push_back(alert->title().value_or(""));
        }
    }
    return titles;
}

// A fresh settings store, pasteboard and photo folder for each case.
class ShellTest : public UIHarnessTest {
protected:
    void SetUp() override
    {
        UIHarnessTest::SetUp();
        App::resetUserDefaultsForTesting();
        ::setenv("ZORVANTA_PHOTOS_DIR", (scratch.path() + "/Pictures").c_str(), 1);
        PHPhotoLibrary::resetSharedLibraryForTesting();
        UIPasteboard::generalPasteboard()->resetForTesting();
    }
    void TearDown() override
    {
        for (auto& window : UIApplication::sharedApplication()->windows())
            window->setRootViewController(nullptr);
        ui->drain();
        loop.discardPendingWork();
        UIPasteboard::generalPasteboard()->resetForTesting();
        UIImagePickerController::setCamera(nullptr);
        PHPhotoLibrary::resetSharedLibraryForTesting();
        ::unsetenv("ZORVANTA_PHOTOS_DIR");
        App::resetUserDefaultsForTesting();
        UIHarnessTest::TearDown();
    }

    // Lets animations, presentations and main-queue work end.
    void settle(double seconds = 1.0) { ui->advance(seconds); }

    ScratchDirectory scratch;
    RecordingScreens screens;
    std::shared_ptr<RecordingAssetManager> manager { RecordingAssetManager::make() };
};

// The home screen at the root of a navigation controller in the harness's window.
class HomeScreenTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        home = StartViewController::make();
        home->setAssetManager(manager);
        navigation = AppDelegate::navigationControllerWithRootViewController(home);
        ui->window().setRootViewController(navigation);
        settle();
    }
    void TearDown() override
    {
        navigation.reset();
        home.reset();
        ShellTest::TearDown();
    }

    std::shared_ptr<UIButton> button(int64_t tag) const
    {
        return std::dynamic_pointer_cast<UIButton>(home->view()->viewWithTag(tag));
    }

    std::shared_ptr<StartViewController> home;
    std::shared_ptr<UINavigationController> navigation;
};
