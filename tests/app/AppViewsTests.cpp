#include "app/App.h"

#include "app/ProgressView.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/graphics/UIImage.h"
#include "platform/net/NSCachedURLResponse.h"
#include "platform/net/NSHTTPCookieStorage.h"
#include "platform/net/NSURLCache.h"
#include "platform/net/NSURLRequest.h"
#include "platform/ui/AlertPanelView.h"
#include "platform/ui/NSExtensionContext.h"
#include "platform/ui/UIAlertController.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UIWindow.h"
#include "tests/support/ScratchDirectory.h"
#include "tests/support/ui/UIHarness.h"

#include <fstream>
#include <gtest/gtest.h>

namespace {

class EditorLikeController : public UIViewController { };
class CropLikeController : public EditorLikeController { };

class AppViewsTest : public NavigationStackTest {
protected:
    void TearDown() override
    {
        UIApplication::sharedApplication()->setURLOpener(nullptr);
        NavigationStackTest::TearDown();
    }

    std::shared_ptr<UIAlertController> presentedAlert()
    {
        return std::dynamic_pointer_cast<UIAlertController>(navigation->presentedViewController());
    }

    ScratchDirectory home;
};

TEST_F(AppViewsTest, AlertHasOneOKThatRunsTheCompletionAndIsTheTopController)
{
    auto pushed = UIViewController::make();
    navigation->pushViewController(pushed, false);
    EXPECT_EQ(App::topViewController(), pushed);

    int completions = 0;
    App::showAlertForController(*pushed, "Connection Error", "The upload failed.", [&] { ++completions; });
    ui->advance(0.5);
    auto alert = presentedAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(App::topViewController(), alert);
    EXPECT_EQ(alert->alertTitle(), "Connection Error");
    EXPECT_EQ(alert->message(), "The upload failed.");
    ASSERT_EQ(alert->actions().size(), 1u);
    EXPECT_EQ(alert->actions()[0]->title(), "OK");
    EXPECT_EQ(alert->actions()[0]->style(), UIAlertActionStyle::Cancel);

    ui->tap(*alert->panelView()->buttons()[0]);
    ui->advance(0.5);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(navigation->presentedViewController(), nullptr);
    EXPECT_EQ(App::topViewController(), pushed);

    // Without a completion the OK only closes it.
    App::showAlertForController(*pushed, "Title", "Message");
    ui->advance(0.5);
    ASSERT_NE(presentedAlert(), nullptr);
    ui->tap(*presentedAlert()->panelView()->buttons()[0]);
    ui->advance(0.5);
    EXPECT_EQ(navigation->presentedViewController(), nullptr);
}

TEST_F(AppViewsTest, TopControllerFollowsNavigationAndPresentation)
{
    auto presented = UINavigationController::make(UIViewController::make());
    auto inner = UIViewController::make();
    presented->pushViewController(inner, false);
    root->presentViewController(presented, false);
    ui->drain();
    EXPECT_EQ(App::topViewController(), inner);
    EXPECT_EQ(App::topViewControllerWithRootViewController(root), inner);
    EXPECT_EQ(
        App::topViewControllerWithRootViewController(UIViewController::make())->presentedViewController(), nullptr);

    ui->window().setRootViewController(nullptr);
    EXPECT_EQ(App::topViewController(), nullptr);
}

TEST_F(AppViewsTest, StackEditsLeaveTheOthersInOrder)
{
    auto editor = std::make_shared<EditorLikeController>();
    auto crop = std::make_shared<CropLikeController>();
    auto browser = UIViewController::make();
    auto reset = [&] {
        navigation->setViewControllers({ root, editor, browser, crop });
        ui->drain();
    };
    using Stack = std::vector<std::shared_ptr<UIViewController>>;

    reset();
    App::removeViewController(browser, *navigation);
    EXPECT_EQ(navigation->viewControllers(), (Stack { root, editor, crop }));
    App::removeViewController(browser, *navigation);
    EXPECT_EQ(navigation->viewControllers(), (Stack { root, editor, crop }));

    reset();
    App::removeViewControllers({ editor, UIViewController::make(), crop }, *navigation);
    EXPECT_EQ(navigation->viewControllers(), (Stack { root, browser }));
    EXPECT_FALSE(navigation->isInTransition());

    // A class takes its subclasses with it.
    reset();
    App::removeViewControllerClasses<EditorLikeController>(*navigation);
    EXPECT_EQ(navigation->viewControllers(), (Stack { root, browser }));
    reset();
    App::removeViewControllerClasses<CropLikeController, UINavigationController>(*navigation);
    EXPECT_EQ(navigation->viewControllers(), (Stack { root, editor, browser }));
}

TEST_F(AppViewsTest, OneProgressBarAlongTheBottomOfEachNavigationBar)
{
    auto bar = navigation->navigationBar();
    auto progress = App::progressBarForNavigationController(*navigation);
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(App::progressBarForNavigationController(*navigation), progress);
    EXPECT_EQ(progress->superview().get(), bar.get());
    CGRect barBounds = bar->bounds();
    EXPECT_EQ(progress->frame(), CGRectMake(0, barBounds.size.height - 2.5, barBounds.size.width, 2.5));

    bar->setFrame(CGRectMake(0, bar->frame().origin.y, 500, barBounds.size.height + 10));
    EXPECT_EQ(progress->frame(), CGRectMake(0, barBounds.size.height + 10 - 2.5, 500, 2.5));

    auto other = UINavigationController::make(UIViewController::make());
    EXPECT_NE(App::progressBarForNavigationController(*other), progress);
}

class NotchedPhoneAppViewsTest : public AppViewsTest {
protected:
    DeviceProfile device() const override { return DeviceProfile::phoneWithNotch(); }
};

TEST_F(NotchedPhoneAppViewsTest, NavigationBarSnapshotIsTheSafeAreaTheBarAndItsHairline)
{
    root->view()->setBackgroundColor(UIColor::redColor());
    ui->drain();
    double top = navigation->view()->safeAreaInsets().top;
    ASSERT_GT(top, 20);
    auto image = App::snapshotForNavigationBar(*root);
    ASSERT_NE(image, nullptr);
    double barHeight = navigation->navigationBar()->frame().size.height;
    EXPECT_EQ(image->scale(), ui->device().scale);
    EXPECT_EQ(image->size().width, ui->window().bounds().size.width);
    // The half-point hairline is a whole pixel or two at scale 3.
    EXPECT_NEAR(image->size().height, top + barHeight + 0.5, 1 / image->scale());

    // Only the size of the rectangle counts: the picture starts at the top-left corner.
    auto corner = App::snapshotForView(*navigation->view(), CGRectMake(100, 300, 10, 10));
    ASSERT_NE(corner, nullptr);
    CGPixel snapshotPixel = UIHarness::pixelAt(*corner, CGPointMake(5, 5));
    CGPixel screenPixel = UIHarness::pixelAt(*ui->screenshot(), CGPointMake(5, 5));
    EXPECT_EQ(snapshotPixel, screenPixel);

    EXPECT_EQ(App::snapshotForNavigationBar(*UIViewController::make()), nullptr);
}

TEST_F(AppViewsTest, TitleAndBarItems)
{
    auto title = std::dynamic_pointer_cast<UILabel>(App::titleView());
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), "Zorvanta");
    EXPECT_EQ(title->font().fontName(), "ArialRoundedMTBold");
    EXPECT_EQ(title->font().pointSize(), 17);
    EXPECT_EQ(title->bounds().size, title->sizeThatFits(CGSizeMake(1000, 1000)));
    EXPECT_GT(title->bounds().size.width, 0);

    // The screen above shows the back item's title on its Back button.
    root->navigationItem()->setBackBarButtonItem(App::backButtonWithTitle("Photos"));
    navigation->pushViewController(UIViewController::make(), false);
    ui->drain();
    EXPECT_EQ(navigation->navigationBar()->backButtonTitle(), "Photos");

    // The close item ends the extension's request.
    struct Context : NSExtensionContext {
        void completeRequest() override { ++completions; }
        int completions { 0 };
    };
    auto context = std::make_shared<Context>();
    auto top = navigation->topViewController();
    top->setExtensionContext(context);
    auto close = App::closeButtonForController(top);
    ASSERT_NE(close->image(), nullptr);
    EXPECT_EQ(close->image()->scale(), 2);
    top->navigationItem()->setRightBarButtonItem(close);
    ui->drain();
    ui->tap(*close->view());
    EXPECT_EQ(context->completions, 1);
}

TEST_F(AppViewsTest, ClearingCacheAndCookiesEmptiesMemoryAndDisk)
{
    auto url = *NSURL::URLWithString("https://images.example/a.jpg");
    App::cacheData(NSData::fromString("picture"), url, "image/jpeg");
    ASSERT_TRUE(NSURLCache::sharedURLCache()->cachedResponseForRequest(NSURLRequest::requestWithURL(url)));
    for (const char* folder : { "/Library/Caches/x", "/Library/WebKit/y" }) {
        NSFileManager::createDirectoryAtPath(NSHomeDirectory() + folder);
        std::ofstream(NSHomeDirectory() + folder + "/file") << "data";
    }
    App::clearCache();
    EXPECT_FALSE(NSURLCache::sharedURLCache()->cachedResponseForRequest(NSURLRequest::requestWithURL(url)));
    EXPECT_FALSE(NSFileManager::fileExistsAtPath(NSHomeDirectory() + "/Library/Caches"));
    EXPECT_FALSE(NSFileManager::fileExistsAtPath(NSHomeDirectory() + "/Library/WebKit"));
    App::clearCache();

    auto cookies = NSHTTPCookieStorage::sharedHTTPCookieStorage();
    cookies->setCookie({ .name = "session", .value = "1", .domain = "images.example", .expiresDate = 4e9 });
    cookies->setCookie({ .name = "kept", .value = "2", .domain = "other.example" });
    ASSERT_TRUE(NSFileManager::fileExistsAtPath(NSHomeDirectory() + "/Library/Cookies"));
    App::turnOn("AutoCrop");
    App::clearCookies();
    EXPECT_TRUE(cookies->cookies().empty());
    EXPECT_FALSE(NSFileManager::fileExistsAtPath(NSHomeDirectory() + "/Library/Cookies"));
    // The settings were saved before the cookies went.
    App::resetUserDefaultsForTesting();
    EXPECT_TRUE(App::on("AutoCrop"));
}

TEST_F(AppViewsTest, SupportMailGoesToTheMailProgramOrExplainsWhyNot)
{
    EXPECT_EQ(App::emailController(), nullptr);
    ui->advance(0.5);
    auto alert = presentedAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->alertTitle(), "Can't send email");
    EXPECT_EQ(alert->message(), "Please reach support at support@zorvanta.app. Thank you!");
    ui->tap(*alert->panelView()->buttons()[0]);
    ui->advance(0.5);

    for (bool isOpened : { true, false }) {
        std::vector<std::string> opened;
        UIApplication::sharedApplication()->setURLOpener(
            [&](const NSURL& url) {
                opened.push_back(url.absoluteString());
                return isOpened;
            },
            [](const NSURL& url) { return url.scheme() == "mailto"; });
        auto composer = App::emailController();
        ASSERT_NE(composer, nullptr);
        EXPECT_EQ(composer->subject(), "Zorvanta Support");
        EXPECT_EQ(composer->toRecipients(), std::vector<std::string> { "support@zorvanta.app" });
        EXPECT_FALSE(composer->isBodyHTML());
        std::string version = *NSBundle::mainBundle()->stringForInfoDictionaryKey("CFBundleShortVersionString");
        EXPECT_EQ(composer->messageBody(),
            "\n\n--\n" + App::deviceModel() + "\niOS " + UIDevice::currentDevice()->systemVersion() + "\nZorvanta "
                + version + "\n");

        root->presentViewController(composer, true);
        ui->advance(1);
        ASSERT_EQ(opened.size(), 1u) << isOpened;
        EXPECT_TRUE(opened[0].starts_with("mailto:support@zorvanta.app?subject=Zorvanta%20Support&body=%0D%0A%0D%0A--"))
            << opened[0];
        // Done either way: the composer is gone and the screen answers again.
        EXPECT_EQ(navigation->presentedViewController(), nullptr) << isOpened;
    }
}

}
