#include "tests/app/ShellTestSupport.h"

#include "platform/foundation/NSNotificationCenter.h"
#include "platform/media/AVCaptureDevice.h"
#include "platform/media/GStreamerCamera.h"
#include "platform/ui/CALayer.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImagePickerCameraViewController.h"
#include "tests/platform/media/CameraTestSupport.h"

namespace {

class StartViewControllerCameraTests : public HomeScreenTest {
protected:
    void SetUp() override
    {
        HomeScreenTest::SetUp();
        AVCaptureDevice::resetAuthorizationStatusForTesting();
        GStreamerCamera::attachToImagePicker();
    }
    void TearDown() override
    {
        AVCaptureDevice::resetAuthorizationStatusForTesting();
        HomeScreenTest::TearDown();
    }

    // The access request opens the camera on a thread of its own; its answer comes through the main queue.
    bool openCamera()
    {
        home->handleCamera();
        bool opened = loop.runUntil([&] { return home->imagePicker() && home->imagePicker()->isViewLoaded(); }, 10);
        settle();
        return opened;
    }

    std::shared_ptr<UIButton> shutter() const
    {
        auto overlay = home->imagePicker()->cameraOverlayView();
        for (auto& view : overlay->subviews())
            if (auto button = std::dynamic_pointer_cast<UIButton>(view))
                return button;
        return nullptr;
    }

    UIImagePickerCameraViewController& cameraScreen()
    {
        return dynamic_cast<UIImagePickerCameraViewController&>(*home->imagePicker()->viewControllers().front());
    }
};

TEST_F(StartViewControllerCameraTests, TheShutterSitsAboveTheBottomMarginInTheMiddle)
{
    struct Case {
        CGSize screen;
        double viewHeight;
        double bottomInset;
        CGRect ring;
    };
    for (auto& [screen, viewHeight, bottomInset, ring] :
        std::vector<Case> { { { 375, 667 }, 667, 0, { 155, 667 - 15 - 66, 66, 66 } },
            { { 320, 568 }, 568, 0, { 127, 568 - 4 - 66, 66, 66 } },
            { { 375, 812 }, 812, 34, { 155, 812 - 15 - 34 - 66, 66, 66 } },
            // Sideways, the shorter side still places it.
            { { 667, 375 }, 375, 0, { 155, 667 - 4 - 66, 66, 66 } } }) {
        CGRect frame = StartViewController::shutterRingFrame(screen, viewHeight, bottomInset);
        EXPECT_EQ(frame, ring);
        EXPECT_EQ(
            StartViewController::shutterButtonFrame(frame), CGRectMake(ring.origin.x + 8, ring.origin.y + 8, 50, 50));
    }
}

TEST_F(StartViewControllerCameraTests, TheCameraOpensWithTheShutterOverlayAndNoControls)
{
    CameraChoice camera("videotestsrc");
    ASSERT_TRUE(openCamera());
    auto picker = home->imagePicker();
    EXPECT_EQ(navigation->presentedViewController(), picker);
    EXPECT_EQ(picker->sourceType(), UIImagePickerControllerSourceType::Camera);
    EXPECT_FALSE(picker->showsCameraControls());
    auto overlay = picker->cameraOverlayView();
    ASSERT_TRUE(overlay);
    EXPECT_EQ(overlay->frame(), home->view()->bounds());
    ASSERT_EQ(overlay->subviews().size(), 2u);
    auto& ring = *overlay->subviews()[0];
    EXPECT_EQ(ring.frame(), CGRectMake(155, 586, 66, 66));
    EXPECT_DOUBLE_EQ(ring.layer().cornerRadius(), 33);
    EXPECT_DOUBLE_EQ(ring.layer().borderWidth(), 6);
    auto button = shutter();
    ASSERT_TRUE(button);
    EXPECT_EQ(button->frame(), CGRectMake(163, 594, 50, 50));
    EXPECT_DOUBLE_EQ(button->layer().cornerRadius(), 25);
    EXPECT_TRUE(home->animatePushViewController());
}

TEST_F(StartViewControllerCameraTests, AShotIsSearchedAtOnceAndSavedOnlyWhenTheSettingSaysSo)
{
    for (bool saves : { true, false }) {
        SCOPED_TRACE(saves ? "saving" : "not saving");
        manager->savedImages.clear();
        screens.assets.clear();
        if (saves)
            App::turnOn("SaveCameraPhotos");
        else
            App::turnOff("SaveCameraPhotos");
        CameraChoice camera(solidTestCamera("0xff00ff00"));
        ASSERT_TRUE(openCamera());
        ASSERT_TRUE(loop.runUntil([&] { return cameraScreen().lastFrame() != nullptr; }, 10));
        auto button = shutter();
        ui->touchDown(1, ui->centerOf(*button));
        EXPECT_NE(button->layer().backgroundColor(), std::optional<UIColor>(UIColor::whiteColor()));
        ui->touchUp(1, ui->centerOf(*button));
        ASSERT_TRUE(loop.runUntil([&] { return !screens.assets.empty(); }, 10));
        // Pushed without animation while the camera slides away.
        EXPECT_EQ(navigation->topViewController()->title(), "asset");
        EXPECT_FALSE(home->imagePicker());
        EXPECT_TRUE(home->retainedView());
        settle();
        EXPECT_FALSE(navigation->presentedViewController());
        ASSERT_TRUE(screens.assets[0]->image());
        EXPECT_EQ(manager->savedImages.size(), saves ? 1u : 0u);
        navigation->popToRootViewControllerAnimated(false);
        settle();
    }
}

TEST_F(StartViewControllerCameraTests, ASidewaysShotArrivesUprightAndLearnsItsLibraryPhoto)
{
    App::turnOn("SaveCameraPhotos");
    auto sideways = solidPicture(40, 30, UIImageOrientation::Right);
    auto picker = UIImagePickerController::make();
    picker->setSourceType(UIImagePickerControllerSourceType::Camera);
    home->imagePickerControllerDidFinishPickingMediaWithInfo(
        *picker, { { UIImagePickerControllerOriginalImage, sideways } });
    ASSERT_EQ(screens.assets.size(), 1u);
    auto picture = screens.assets[0]->image();
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->imageOrientation(), UIImageOrientation::Up);
    EXPECT_EQ(picture->size(), CGSizeMake(30, 40));
    ASSERT_EQ(manager->savedImages.size(), 1u);
    EXPECT_EQ(manager->savedImages[0], sideways);
    EXPECT_EQ(manager->savedNotificationNames[0], kZTNewAssetSavedFromCameraNotification);

    // The library's copy is announced for the picker's image, not the upright one.
    auto saved = VDAsset::assetWithImage(solidPicture(2, 2));
    NSNotificationCenter::defaultCenter().postNotificationName(kZTNewAssetSavedFromCameraNotification,
        std::static_pointer_cast<void>(sideways), { { "asset", std::static_pointer_cast<VDAsset>(saved) } });
    EXPECT_EQ(screens.assets[0]->savedAsset(), saved);
}

TEST_F(StartViewControllerCameraTests, APictureFromTheSystemPickerIsNeverSaved)
{
    App::turnOn("SaveCameraPhotos");
    auto picker = UIImagePickerController::make();
    picker->setSourceType(UIImagePickerControllerSourceType::PhotoLibrary);
    home->imagePickerControllerDidFinishPickingMediaWithInfo(
        *picker, { { UIImagePickerControllerOriginalImage, solidPicture(10, 10) } });
    EXPECT_EQ(screens.assets.size(), 1u);
    EXPECT_TRUE(manager->savedImages.empty());
}

TEST_F(StartViewControllerCameraTests, AfterARoutedLinkTheCameraComesWithoutAnimationTheNextOneWith)
{
    CameraChoice camera("videotestsrc");
    home->setAnimatePushViewController(false);
    ASSERT_TRUE(openCamera());
    EXPECT_TRUE(home->animatePushViewController());
    home->imagePickerControllerDidCancel(*home->imagePicker());
    settle();
    EXPECT_FALSE(navigation->presentedViewController());
    EXPECT_FALSE(home->imagePicker());
}

TEST_F(StartViewControllerCameraTests, WithoutACameraTheRouteSaysSo)
{
    UIImagePickerController::setCamera(nullptr);
    home->handleCamera();
    settle();
    EXPECT_EQ(shownAlertTitles(), std::vector<std::string> { "No camera found." });
    EXPECT_FALSE(navigation->presentedViewController());
}

TEST_F(StartViewControllerCameraTests, ACameraThatGoesAwayMidCaptureCanStillBeLeft)
{
    CameraChoice camera("videotestsrc num-buffers=3");
    ASSERT_TRUE(openCamera());
    ASSERT_TRUE(loop.runUntil([&] { return cameraScreen().failure().has_value(); }, 10));
    auto button = shutter();
    ui->tap(*button);
    settle();
    EXPECT_TRUE(screens.assets.empty());
    home->imagePickerControllerDidCancel(*home->imagePicker());
    settle();
    EXPECT_FALSE(navigation->presentedViewController());
}

}
