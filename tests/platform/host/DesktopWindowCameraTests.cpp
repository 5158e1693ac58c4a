#include "platform/foundation/NSRunLoop.h"
#include "platform/graphics/UIImage.h"
#include "platform/host/DesktopWindow.h"
#include "platform/media/CameraDevice.h"
#include "platform/media/GStreamerCamera.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIImagePickerCameraViewController.h"
#include "platform/ui/UIImagePickerController.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIWindow.h"
#include "platform/web/GLibMainLoop.h"
#include "tests/support/ui/UIHarness.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <filesystem>

// The camera picker in a real window: GStreamer's frames reach the screen as the window repaints.
TEST(DesktopWindowCameraTests, TheWindowShowsTheLiveCameraPreview)
{
    // GTK's accessibility bridge needs a session bus that tests do not have.
    setenv("GTK_A11Y", "none", 0);
    ASSERT_TRUE(gtk_init_check()) << "desktop tests need a display";
    GLibMainLoop::attachMainRunLoop();
    NSRunLoop::main().discardPendingWork();
    setenv(CameraDevice::sourceVariable, "videotestsrc pattern=solid-color foreground-color=0xff0000ff", 1);
    GStreamerCamera::attachToImagePicker();
    {
        auto desktop = DesktopWindow::make(HostDevice::phone());
        auto window = UIWindow::make(UIScreen::mainScreen()->bounds());
        auto home = UIViewController::make();
        window->setRootViewController(home);
        window->makeKeyAndVisible();
        desktop->present();
        auto picker = UIImagePickerController::make();
        picker->setSourceType(UIImagePickerControllerSourceType::Camera);
        home->presentViewController(picker, false);

        auto& camera = dynamic_cast<UIImagePickerCameraViewController&>(*picker->viewControllers().front());
        ASSERT_TRUE(GLibMainLoop::runUntil([&] { return camera.lastFrame() != nullptr; }, 20));
        std::filesystem::create_directories(ZORVANTA_SCREENSHOT_DIR);
        std::string path = std::string(ZORVANTA_SCREENSHOT_DIR) + "/desktop-camera.png";
        std::shared_ptr<UIImage> shot;
        // The window shows the frames as its display refreshes: look again after a few refreshes.
        for (int attempt = 0; attempt < 50; ++attempt) {
            int64_t shown = desktop->framesShown();
            GLibMainLoop::runUntil([&] { return desktop->framesShown() > shown + 2; }, 1);
            shot = desktop->writeScreenshot(path) ? UIImage::imageWithContentsOfFile(path) : nullptr;
            if (shot && UIHarness::pixelAt(*shot, { 187, 100 }) == (CGPixel { 0, 0, 255, 255 }))
                break;
        }
        ASSERT_TRUE(shot);
        EXPECT_EQ(UIHarness::pixelAt(*shot, { 187, 100 }), (CGPixel { 0, 0, 255, 255 })) << "the camera never showed";
        EXPECT_EQ(UIHarness::pixelAt(*shot, { 187, 400 }), (CGPixel { 0, 0, 0, 255 }));
        home->dismissViewControllerAnimated(false);
        NSRunLoop::main().drain();
    }
    UIImagePickerController::setCamera(nullptr);
    unsetenv(CameraDevice::sourceVariable);
    UIApplication::sharedApplication()->resetForTesting();
}
