#include "tests/app/ShellTestSupport.h"

#include "app/MyWindow.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/net/NSURLCache.h"
#include "platform/ui/UIImageView.h"

#include <fstream>

namespace {

// The application as it starts: the delegate launched by the application, its own window, the home screen.
class AppDelegateTests : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        delegate = AppDelegate::make();
        UIApplication::sharedApplication()->setDelegate(delegate);
    }
    void TearDown() override
    {
        UIApplication::sharedApplication()->setDelegate(nullptr);
        delegate.reset();
        ShellTest::TearDown();
    }

    bool launch(const std::map<std::string, std::any>& options = {})
    {
        bool launched = UIApplication::sharedApplication()->launchWithOptions(options);
        delegate->homeScreen()->setAssetManager(manager);
        settle();
        return launched;
    }

    void open(const std::string& link)
    {
        auto url = NSURL::URLWithString(link);
        ASSERT_TRUE(url) << link;
        UIApplication::sharedApplication()->openURLFromOutside(*url);
    }

    std::shared_ptr<UINavigationController> navigation() const
    {
        return std::dynamic_pointer_cast<UINavigationController>(delegate->window()->rootViewController());
    }

    void dismissAlerts()
    {
        for (auto& window : UIApplication::sharedApplication()->windows())
            for (auto& subview : window->subviews())
                if (auto alert = std::dynamic_pointer_cast<UIAlertView>(subview))
                    alert->dismissWithClickedButtonIndex(0, false);
    }

    std::shared_ptr<AppDelegate> delegate;
};

TEST_F(AppDelegateTests, TheLaunchShowsTheHomeScreenInItsOwnWindow)
{
    EXPECT_TRUE(launch());
    ASSERT_TRUE(delegate->window());
    EXPECT_TRUE(std::dynamic_pointer_cast<MyWindow>(delegate->window()));
    EXPECT_TRUE(delegate->window()->isKeyWindow());
    ASSERT_TRUE(navigation());
    EXPECT_EQ(navigation()->viewControllers().size(), 1u);
    EXPECT_TRUE(delegate->homeScreen());
    EXPECT_TRUE(delegate->isForeground());
    auto cache = NSURLCache::sharedURLCache();
    EXPECT_EQ(cache->memoryCapacity(), 8388608u);
    EXPECT_EQ(cache->diskCapacity(), 67108864u);
}

TEST_F(AppDelegateTests, ALaunchWithALinkRoutesItWithoutAnimation)
{
    EXPECT_FALSE(launch(
        { { UIApplicationLaunchOptionsURLKey, *NSURL::URLWithString("zorvanta://url/https://example.com/p.jpg") } }));
    EXPECT_EQ(screens.urls, std::vector<std::string> { "https://example.com/p.jpg" });
    EXPECT_EQ(navigation()->topViewController()->title(), "url");
}

TEST_F(AppDelegateTests, LinksAreRoutedByTheirHost)
{
    UIPasteboard::generalPasteboard()->setString("https://example.com/pasted.jpg");
    manager->lastAsset = VDAsset::assetWithImage(solidPicture(6, 6));
    struct Case {
        const char* link;
        std::vector<std::string> urls;
        size_t assets;
        std::vector<std::string> alerts;
        bool skipsEditor;
        int accessChecks;
    };
    const std::vector<std::string> none;
    const std::vector<std::string> pasted { "https://example.com/pasted.jpg" };
    const std::vector<std::string> invalid { "Invalid URL." };
    const std::vector<std::string> noCamera { "No camera found." };
    for (auto& testCase :
        std::vector<Case> { { "zorvanta://", none, 0, none, false, 0 },
            { "zorvanta://url/https://example.com/a.jpg?x=1#y", { "https://example.com/a.jpg?x=1#y" }, 0, none, false,
                0 },
            { "zorvanta://url", none, 0, invalid, false, 0 }, { "zorvanta://url/", none, 0, invalid, false, 0 },
            { "zorvanta://url/javascript:alert(1)", none, 0, invalid, false, 0 },
            { "zorvanta://url/file:///etc/passwd", none, 0, invalid, false, 0 },
            { "zorvanta://url/:::garbage", none, 0, invalid, false, 0 },
            { "zorvanta://camera", none, 0, noCamera, false, 0 }, { "ZORVANTA://camera", none, 0, noCamera, false, 0 },
            { "zorvanta://Camera", none, 0, none, false, 0 }, { "zorvanta://camera/skip", none, 0, noCamera, false, 0 },
            { "zorvanta://last", none, 1, none, false, 1 }, { "zorvanta://last/skip", none, 1, none, true, 1 },
            { "zorvanta://clipboard", pasted, 0, none, false, 0 },
            { "zorvanta://clipboard?skip", pasted, 0, none, false, 0 },
            { "zorvanta://paste/skip", pasted, 0, none, true, 0 }, { "zorvanta://photos", none, 0, none, false, 1 },
            { "zorvanta://camera-roll", none, 0, none, false, 1 }, { "zorvanta://cameraroll", none, 0, none, false, 1 },
            { "zorvanta://elsewhere/skip", none, 0, none, false, 0 },
            { "https://example.com/a.jpg", none, 0, none, false, 0 } }) {
        SCOPED_TRACE(testCase.link);
        screens.urls.clear();
        screens.assets.clear();
        manager->accessChecks = 0;
        App::turnOff("SkipEditor");
        ASSERT_NO_FATAL_FAILURE(launch());
        open(testCase.link);
        settle();
        EXPECT_EQ(screens.urls, testCase.urls);
        EXPECT_EQ(screens.assets.size(), testCase.assets);
        EXPECT_EQ(shownAlertTitles(), testCase.alerts);
        EXPECT_EQ(App::on("SkipEditor"), testCase.skipsEditor);
        EXPECT_EQ(manager->accessChecks, testCase.accessChecks);
        dismissAlerts();
        if (auto presented = navigation()->presentedViewController())
            navigation()->dismissViewControllerAnimated(false);
        settle();
    }
}

TEST_F(AppDelegateTests, QuickActionsRouteTheLastPartOfTheirType)
{
    launch();
    UIPasteboard::generalPasteboard()->setString("https://example.com/pasted.jpg");
    bool handled = false;
    delegate->applicationPerformActionForShortcutItem(
        *UIApplication::sharedApplication(), "com.quorbel.zorvanta.paste", [&](bool result) { handled = result; });
    settle();
    EXPECT_TRUE(handled);
    EXPECT_EQ(screens.urls, std::vector<std::string> { "https://example.com/pasted.jpg" });

    EXPECT_TRUE(delegate->handleShortcutItem("com.quorbel.zorvanta.camera"));
    settle();
    EXPECT_EQ(shownAlertTitles(), std::vector<std::string> { "No camera found." });
    dismissAlerts();
    // Back on the home screen first, whatever the type.
    EXPECT_EQ(navigation()->viewControllers().size(), 1u);

    // A type without "." is the whole host.
    EXPECT_TRUE(delegate->handleShortcutItem("last"));
    settle();
    EXPECT_EQ(screens.assets.size(), 0u);
    EXPECT_EQ(shownAlertTitles(), std::vector<std::string> { "No pictures in the Camera Roll!" });
}

TEST_F(AppDelegateTests, AShakeTakesTheApplicationBackToTheHomeScreen)
{
    launch();
    auto window = delegate->window();
    window->handleMotion(UIEventSubtype::MotionShake, true);
    window->handleMotion(UIEventSubtype::MotionShake, false);
    settle();
    EXPECT_EQ(navigation()->viewControllers().size(), 1u);
    EXPECT_FALSE(navigation()->presentedViewController());

    for (int depth = 0; depth < 3; ++depth)
        navigation()->pushViewController(UIViewController::make(), false);
    settle();
    auto home = delegate->homeScreen();
    window->handleMotion(UIEventSubtype::MotionShake, true);
    window->handleMotion(UIEventSubtype::MotionShake, false);
    settle();
    ASSERT_EQ(navigation()->viewControllers().size(), 1u);
    EXPECT_EQ(navigation()->viewControllers().front(), home);
    EXPECT_FALSE(navigation()->presentedViewController());
}

TEST_F(AppDelegateTests, ARoutedScreenNeverLandsUnderALeftoverModal)
{
    launch();
    auto home = delegate->homeScreen();
    home->openSettings();
    settle();
    ASSERT_TRUE(navigation()->presentedViewController());
    home->alert("Left over");
    open("zorvanta://url/https://example.com/a.jpg");
    settle();
    EXPECT_FALSE(navigation()->presentedViewController());
    EXPECT_TRUE(shownAlertTitles().empty());
    EXPECT_EQ(navigation()->topViewController()->title(), "url");
}

TEST_F(AppDelegateTests, ALinkWhileInTheBackgroundPushesWithoutAnimation)
{
    launch();
    auto application = UIApplication::sharedApplication();
    application->enterBackground();
    EXPECT_FALSE(delegate->isForeground());
    open("zorvanta://url/https://example.com/a.jpg");
    EXPECT_FALSE(navigation()->isInTransition());
    EXPECT_EQ(navigation()->topViewController()->title(), "url");
    application->enterForeground();
    EXPECT_TRUE(delegate->isForeground());
    open("zorvanta://url/https://example.com/b.jpg");
    EXPECT_TRUE(navigation()->isInTransition());
    settle();
    EXPECT_EQ(navigation()->topViewController()->title(), "url");
}

TEST_F(AppDelegateTests, OpenedFilesArePicturesOrSayWhyNot)
{
    launch();
    std::string picture = scratch.file("picture.png");
    ASSERT_TRUE(NSFileManager::writeFileAtomically(picture, pngOf(*solidPicture(20, 10)).span()));
    std::string text = scratch.file("notes.txt");
    ASSERT_TRUE(NSFileManager::writeFileAtomically(text, NSData::fromString("not a picture").span()));
    std::string folder = scratch.file("folder.png");
    std::filesystem::create_directories(folder);
    std::string huge = scratch.file("huge.jpg");
    {
        std::ofstream out(huge);
    }
    std::filesystem::resize_file(huge, AppDelegate::maximumFileSize + 1);
    struct Case {
        std::string path;
        const char* alert;
    };
    for (auto& [path, alert] : std::vector<Case> { { picture, nullptr }, { text, "This file is not a picture." },
             { folder, "A folder is not a picture." }, { "/dev/zero", "This file is not a picture." },
             { huge, "The file is too large: pictures up to 100 MB are searched." },
             { scratch.file("missing.jpg"), "The file cannot be read." } }) {
        SCOPED_TRACE(path);
        screens.assets.clear();
        UIApplication::sharedApplication()->openURLFromOutside(NSURL::fileURLWithPath(path));
        // Checked and read off the main thread.
        bool answered = loop.runUntil([&] { return !screens.assets.empty() || !shownAlertTitles().empty(); }, 10);
        ASSERT_TRUE(answered);
        settle();
        if (alert) {
            EXPECT_EQ(shownAlertTitles(), std::vector<std::string> { alert });
            EXPECT_TRUE(screens.assets.empty());
        } else {
            ASSERT_EQ(screens.assets.size(), 1u);
            ASSERT_TRUE(screens.assets[0]->image());
            EXPECT_EQ(screens.assets[0]->image()->size(), CGSizeMake(20, 10));
        }
        dismissAlerts();
    }
}

}
