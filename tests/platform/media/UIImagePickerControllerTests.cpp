#include "platform/graphics/UIImage.h"
#include "platform/media/CameraCapture.h"
#include "platform/media/GStreamerCamera.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImagePickerCameraViewController.h"
#include "platform/ui/UIImagePickerController.h"
#include "platform/ui/UIImageView.h"
#include "tests/platform/media/CameraTestSupport.h"
#include "tests/support/ScratchDirectory.h"
#include "tests/support/ui/UIHarness.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

class RecordingPickerDelegate : public UIImagePickerControllerDelegate {
public:
    void imagePickerControllerDidFinishPickingMediaWithInfo(
        UIImagePickerController& picker, const UIImagePickerMediaInfo& info) override
    {
        EXPECT_TRUE(NSRunLoop::isMainThread());
        pickers.push_back(&picker);
        auto image = info.find(UIImagePickerControllerOriginalImage);
        pictures.push_back(image == info.end() ? nullptr : std::any_cast<std::shared_ptr<UIImage>>(image->second));
        auto type = info.find(UIImagePickerControllerMediaType);
        mediaTypes.push_back(type == info.end() ? "" : std::any_cast<std::string>(type->second));
    }
    void imagePickerControllerDidCancel(UIImagePickerController&) override { ++cancels; }

    std::vector<UIImagePickerController*> pickers;
    std::vector<std::shared_ptr<UIImage>> pictures;
    std::vector<std::string> mediaTypes;
    int cancels { 0 };
};

class UIImagePickerControllerTests : public UIHarnessTest {
protected:
    void SetUp() override
    {
        UIHarnessTest::SetUp();
        GStreamerCamera::attachToImagePicker();
        presenter = UIViewController::make();
        ui->window().setRootViewController(presenter);
        ui->drain();
    }
    void TearDown() override
    {
        picker.reset();
        ui->window().setRootViewController(nullptr);
        ui->drain();
        UIImagePickerController::setCamera(nullptr);
        UIHarnessTest::TearDown();
    }

    // A camera picker as the home screen makes it: no controls of its own when `overlay` is given.
    void presentCamera(std::shared_ptr<UIView> overlay = nullptr)
    {
        picker = UIImagePickerController::make();
        picker->setSourceType(UIImagePickerControllerSourceType::Camera);
        picker->setDelegate(delegate);
        if (overlay) {
            picker->setCameraOverlayView(overlay);
            picker->setShowsCameraControls(false);
        }
        presenter->presentViewController(picker, false);
        ui->drain();
    }

    UIImagePickerCameraViewController& cameraScreen()
    {
        return dynamic_cast<UIImagePickerCameraViewController&>(*picker->viewControllers().front());
    }

    // Frames come from GStreamer's threads in real time.
    bool waitForFrames(int count = 2)
    {
        int seen = 0;
        const UIImage* last = nullptr;
        bool arrived = loop.runUntil(
            [&] {
                auto frame = cameraScreen().lastFrame().get();
                if (frame && frame != last) {
                    last = frame;
                    ++seen;
                }
                return seen >= count;
            },
            10);
        ui->drain();
        return arrived;
    }

    bool waitForFailure()
    {
        bool failed = loop.runUntil([&] { return cameraScreen().failure().has_value(); }, 10);
        ui->drain();
        return failed;
    }

    static std::shared_ptr<UIView> redOverlay()
    {
        auto overlay = UIView::make(CGRectMake(0, 0, 375, 667));
        overlay->setBackgroundColor(std::nullopt);
        auto square = UIView::make(CGRectMake(150, 560, 60, 60));
        square->setBackgroundColor(UIColor::redColor());
        overlay->addSubview(square);
        return overlay;
    }

    std::shared_ptr<UIViewController> presenter;
    std::shared_ptr<UIImagePickerController> picker;
    std::shared_ptr<RecordingPickerDelegate> delegate { std::make_shared<RecordingPickerDelegate>() };
    ScratchDirectory scratch;
};

constexpr char green[] = "0xff00ff00";

void expectColour(const CGPixel& pixel, int red, int greenLevel, int blue, const char* where)
{
    SCOPED_TRACE(where);
    EXPECT_NEAR(pixel.red, red, 12);
    EXPECT_NEAR(pixel.green, greenLevel, 12);
    EXPECT_NEAR(pixel.blue, blue, 12);
}

}

TEST_F(UIImagePickerControllerTests, TheCameraSourceIsAvailableOnlyWithACamera)
{
    std::string notADevice = scratch.file("video0");
    std::ofstream(notADevice) << "x";
    struct Case {
        const char* name;
        std::string camera;
        bool isAvailable;
    };
    const Case cases[] = {
        { "GStreamer's test source", "videotestsrc", true },
        { "no camera", "none", false },
        { "a device that is not there", "v4l2src device=" + scratch.file("gone"), false },
        // There, though it will not open: access decides that.
        { "a device that will not open", "v4l2src device=" + notADevice, true },
        { "an element that is no camera", "filesrc location=/etc/passwd", false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        CameraChoice camera(testCase.camera);
        EXPECT_EQ(UIImagePickerController::isSourceTypeAvailable(UIImagePickerControllerSourceType::Camera),
            testCase.isAvailable);
    }
    CameraChoice camera("videotestsrc");
    UIImagePickerController::setCamera(nullptr);
    EXPECT_FALSE(UIImagePickerController::isSourceTypeAvailable(UIImagePickerControllerSourceType::Camera));
}

TEST_F(UIImagePickerControllerTests, ThePreviewShowsTheCameraUnderTheOverlayAndMovesWithTheViewTransform)
{
    CameraChoice camera(solidTestCamera(green));
    auto overlay = redOverlay();
    presentCamera(overlay);
    ASSERT_TRUE(waitForFrames());
    EXPECT_TRUE(cameraScreen().isCapturing());
    EXPECT_EQ(overlay->superview(), cameraScreen().view());

    // The test source's 320 x 240 pictures fill the width from the top (281 points high); the overlay's square lies
    // over the black below.
    auto shot = ui->screenshot();
    ui->writeScreenshot(std::string(ZORVANTA_SCREENSHOT_DIR) + "/camera-preview.png");
    expectColour(UIHarness::pixelAt(*shot, { 187, 10 }), 0, 255, 0, "top of the preview");
    expectColour(UIHarness::pixelAt(*shot, { 187, 275 }), 0, 255, 0, "bottom of the preview");
    expectColour(UIHarness::pixelAt(*shot, { 187, 290 }), 0, 0, 0, "below the preview");
    expectColour(UIHarness::pixelAt(*shot, { 180, 590 }), 255, 0, 0, "the overlay");
    EXPECT_TRUE(ui->viewWithAccessibilityIdentifier("camera.shutter")->superview()->isHidden());

    picker->setCameraViewTransform(CGAffineTransformMakeTranslation(0, 40));
    shot = ui->screenshot();
    expectColour(UIHarness::pixelAt(*shot, { 187, 20 }), 0, 0, 0, "above the moved preview");
    expectColour(UIHarness::pixelAt(*shot, { 187, 315 }), 0, 255, 0, "the moved preview's bottom");
    expectColour(UIHarness::pixelAt(*shot, { 187, 330 }), 0, 0, 0, "below the moved preview");
    expectColour(UIHarness::pixelAt(*shot, { 180, 590 }), 255, 0, 0, "the overlay, which does not move");

    // The home screen keeps the view three first subviews down from the picker's view.
    auto view = picker->view();
    for (int level = 0; level < 3; ++level) {
        ASSERT_FALSE(view->subviews().empty()) << level;
        view = view->subviews().front();
    }
    EXPECT_EQ(view, cameraScreen().previewArea());
}

TEST_F(UIImagePickerControllerTests, TakePictureHandsARealFrameToTheDelegateOnce)
{
    CameraChoice camera(solidTestCamera(green));
    presentCamera(redOverlay());
    ASSERT_TRUE(waitForFrames());

    picker->takePicture();
    picker->takePicture();
    ASSERT_TRUE(loop.runUntil([&] { return !delegate->pictures.empty(); }, 10));
    loop.runUntil([] { return false; }, 0.3);
    ASSERT_EQ(delegate->pictures.size(), 1u);
    EXPECT_EQ(delegate->pickers[0], picker.get());
    EXPECT_EQ(delegate->mediaTypes[0], "public.image");
    auto picture = delegate->pictures[0];
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->size(), CGSizeMake(320, 240));
    EXPECT_EQ(picture->imageOrientation(), UIImageOrientation::Up);
    CGPixel pixel = picture->cgImage()->pixelAt(160, 120);
    EXPECT_EQ(pixel, (CGPixel { 0, 255, 0, 255 }));

    // Another shot is taken once the first has been handed over.
    picker->takePicture();
    ASSERT_TRUE(loop.runUntil([&] { return delegate->pictures.size() == 2; }, 10));
}

TEST_F(UIImagePickerControllerTests, ThePlatformsControlsShootAndCancel)
{
    CameraChoice camera(solidTestCamera(green));
    presentCamera();
    ASSERT_TRUE(waitForFrames());
    auto shutter = ui->viewWithAccessibilityIdentifier("camera.shutter");
    ASSERT_TRUE(shutter);
    ui->tap(*shutter);
    ASSERT_TRUE(loop.runUntil([&] { return !delegate->pictures.empty(); }, 10));
    EXPECT_TRUE(delegate->pictures[0]);

    ui->tap(*ui->viewWithAccessibilityIdentifier("camera.cancel"));
    EXPECT_EQ(delegate->cancels, 1);
}

TEST_F(UIImagePickerControllerTests, WithoutADelegateCancelDismissesThePickerAndStopsTheCamera)
{
    CameraChoice camera("videotestsrc");
    presentCamera();
    picker->setDelegate(nullptr);
    ASSERT_TRUE(waitForFrames());
    ui->tap(*ui->viewWithAccessibilityIdentifier("camera.cancel"));
    ui->advance(0.5);
    EXPECT_EQ(presenter->presentedViewController(), nullptr);
    EXPECT_FALSE(cameraScreen().isCapturing());
    // Whatever frames were on their way are dropped.
    const UIImage* last = cameraScreen().lastFrame().get();
    loop.runUntil([] { return false; }, 0.3);
    EXPECT_EQ(cameraScreen().lastFrame().get(), last);
}

TEST_F(UIImagePickerControllerTests, ACameraThatFailsShowsWhyAndCanStillBeLeft)
{
    std::string notADevice = scratch.file("video0");
    std::ofstream(notADevice) << "x";
    struct Case {
        const char* name;
        std::string camera;
        bool framesFirst;
        const char* reason;
    };
    const Case cases[] = {
        { "a camera that disappears mid-capture", "videotestsrc num-buffers=10", true, "The camera stopped." },
        { "a camera that will not open", "v4l2src device=" + notADevice, false, "could not be opened" },
        { "no camera at all", "none", false, "No camera is connected." },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        CameraChoice camera(testCase.camera);
        *delegate = RecordingPickerDelegate();
        presentCamera(redOverlay());
        // A picture asked for while the camera goes is never handed over.
        if (testCase.framesFirst) {
            ASSERT_TRUE(waitForFrames(1));
        } else
            picker->takePicture();
        ASSERT_TRUE(waitForFailure());
        EXPECT_FALSE(cameraScreen().isCapturing());
        EXPECT_EQ(cameraScreen().failure()->domain, UIImagePickerCameraErrorDomain);
        ui->writeScreenshot(
            std::string(ZORVANTA_SCREENSHOT_DIR) + "/camera-failure-" + std::to_string(&testCase - cases) + ".png");
        auto texts = ui->visibleTexts();
        ASSERT_FALSE(texts.empty());
        bool isExplained = false;
        for (const auto& text : texts)
            isExplained = isExplained
                || (text.find("Camera Unavailable") == 0 && text.find(testCase.reason) != std::string::npos);
        EXPECT_TRUE(isExplained) << texts.back();
        picker->takePicture();
        loop.runUntil([] { return false; }, 0.2);
        EXPECT_TRUE(delegate->pictures.empty());

        // The overlay has no way out; the notice has.
        ui->tap(*ui->viewWithAccessibilityIdentifier("camera.failure.cancel"));
        EXPECT_EQ(delegate->cancels, 1);
        presenter->dismissViewControllerAnimated(false);
        ui->drain();
    }
}

TEST_F(UIImagePickerControllerTests, PicturesThatStopComingForTheTimeoutFailTheCamera)
{
    // The watchdog runs on the run loop's clock: moving it on while the test holds the loop is a camera that hangs.
    CameraChoice camera("videotestsrc");
    presentCamera();
    ASSERT_TRUE(waitForFrames());
    EXPECT_FALSE(cameraScreen().failure());
    ui->advance(CameraCapture::frameTimeout * 4);
    ASSERT_TRUE(waitForFailure());
    EXPECT_EQ(cameraScreen().failure()->localizedDescription(), "The camera stopped sending pictures.");
    EXPECT_EQ(cameraScreen().failure()->code, UIImagePickerCameraErrorDeviceWasDisconnected);
    EXPECT_FALSE(cameraScreen().isCapturing());
}

TEST_F(UIImagePickerControllerTests, ThePhotoLibrarySourcesShowTheRegisteredScreen)
{
    UIImagePickerController::setPhotoLibraryScreenFactory(nullptr);
    EXPECT_FALSE(UIImagePickerController::isSourceTypeAvailable(UIImagePickerControllerSourceType::PhotoLibrary));
    picker = UIImagePickerController::make();
    picker->setDelegate(delegate);
    presenter->presentViewController(picker, false);
    ui->drain();
    EXPECT_EQ(ui->visibleTexts(), (std::vector<std::string> { "No Photos", "Photos" }));
    presenter->dismissViewControllerAnimated(false);
    ui->drain();

    auto library = UIViewController::make();
    UIImagePickerController::setPhotoLibraryScreenFactory([&](UIImagePickerController&) { return library; });
    EXPECT_TRUE(UIImagePickerController::isSourceTypeAvailable(UIImagePickerControllerSourceType::SavedPhotosAlbum));
    picker = UIImagePickerController::make();
    picker->setDelegate(delegate);
    presenter->presentViewController(picker, false);
    ui->drain();
    EXPECT_EQ(picker->topViewController(), library);
    EXPECT_FALSE(picker->isNavigationBarHidden());
    auto picture = UIImage::make(CGImage::makeNative(2, 2, true, 8, CGImage::allocateBytes(16)));
    picker->finishPickingMediaWithInfo({ { UIImagePickerControllerOriginalImage, picture } });
    ASSERT_EQ(delegate->pictures.size(), 1u);
    EXPECT_EQ(delegate->pictures[0], picture);

    // A source changed after the view loaded puts its own screen in place.
    CameraChoice camera("videotestsrc");
    picker->setSourceType(UIImagePickerControllerSourceType::Camera);
    ui->drain();
    EXPECT_TRUE(picker->isNavigationBarHidden());
    EXPECT_TRUE(dynamic_cast<UIImagePickerCameraViewController*>(picker->topViewController().get()));
    UIImagePickerController::setPhotoLibraryScreenFactory(nullptr);
}
