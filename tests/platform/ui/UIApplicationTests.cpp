#include "platform/ui/UIApplication.h"

#include "platform/foundation/NSNotificationCenter.h"
#include "tests/support/MainRunLoopTest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class LoggingDelegate : public UIApplicationDelegate {
public:
    std::vector<std::string> calls;
    std::vector<UIApplicationState> states;

    bool applicationDidFinishLaunchingWithOptions(UIApplication& app, const std::map<std::string, std::any>&) override
    {
        note(app, "didFinishLaunching");
        return true;
    }
    void applicationWillResignActive(UIApplication& app) override { note(app, "willResignActive"); }
    void applicationDidEnterBackground(UIApplication& app) override { note(app, "didEnterBackground"); }
    void applicationWillEnterForeground(UIApplication& app) override { note(app, "willEnterForeground"); }
    void applicationDidBecomeActive(UIApplication& app) override { note(app, "didBecomeActive"); }
    void applicationWillTerminate(UIApplication& app) override { note(app, "willTerminate"); }
    bool applicationOpenURL(UIApplication& app, const NSURL& url, const std::map<std::string, std::any>&) override
    {
        note(app, "openURL " + url.absoluteString());
        return url.scheme() == "zorvanta";
    }

private:
    void note(UIApplication& app, std::string call)
    {
        calls.push_back(std::move(call));
        states.push_back(app.applicationState());
    }
};

class UIApplicationTest : public MainRunLoopTest {
protected:
    void TearDown() override
    {
        application->resetForTesting();
        MainRunLoopTest::TearDown();
    }
    std::shared_ptr<UIApplication> application { UIApplication::sharedApplication() };
};

TEST_F(UIApplicationTest, TheLifeCycleTellsTheDelegateThenPostsInStateOrder)
{
    auto delegate = std::make_shared<LoggingDelegate>();
    application->setDelegate(delegate);
    std::vector<std::string> notifications;
    auto token = NSNotificationCenter::defaultCenter().addObserverForName(
        "", application.get(), [&](const NSNotification& note) { notifications.push_back(note.name); });

    EXPECT_TRUE(application->launchWithOptions());
    application->enterBackground();
    application->enterBackground();
    application->enterForeground();
    application->terminate();
    NSNotificationCenter::defaultCenter().removeObserver(token);

    using S = UIApplicationState;
    EXPECT_EQ(delegate->calls,
        (std::vector<std::string> { "didFinishLaunching", "didBecomeActive", "willResignActive", "didEnterBackground",
            "willEnterForeground", "didBecomeActive", "willTerminate" }));
    EXPECT_EQ(delegate->states,
        (std::vector<S> { S::Inactive, S::Active, S::Inactive, S::Background, S::Inactive, S::Active, S::Active }));
    EXPECT_EQ(notifications.size(), 7u);
    EXPECT_EQ(notifications[3], UIApplicationDidEnterBackgroundNotification);
}

TEST_F(UIApplicationTest, URLsGoOutThroughTheOpenerAndComeInThroughTheDelegate)
{
    auto url = *NSURL::URLWithString("https://example.com/page");
    std::vector<bool> results;
    application->openURL(url, {}, [&](bool opened) { results.push_back(opened); });
    EXPECT_FALSE(application->canOpenURL(url));

    std::vector<std::string> opened;
    application->setURLOpener([&](const NSURL& u) {
        opened.push_back(u.absoluteString());
        return true;
    });
    application->openURL(url, {}, [&](bool success) { results.push_back(success); });
    EXPECT_TRUE(results.empty());
    loop.drain();
    EXPECT_EQ(results, (std::vector<bool> { false, true }));
    EXPECT_EQ(opened, std::vector<std::string> { "https://example.com/page" });

    // An opener's check keeps the URLs it has no program for from reaching it.
    application->setURLOpener(
        [&](const NSURL& u) {
            opened.push_back(u.absoluteString());
            return true;
        },
        [](const NSURL& u) { return u.scheme() == "https"; });
    auto mail = *NSURL::URLWithString("mailto:someone@example.com");
    EXPECT_TRUE(application->canOpenURL(url));
    EXPECT_FALSE(application->canOpenURL(mail));
    application->openURL(mail, {}, [&](bool success) { results.push_back(success); });
    loop.drain();
    EXPECT_EQ(results.back(), false);
    EXPECT_EQ(opened.size(), 1u);

    EXPECT_FALSE(application->openURLFromOutside(url));
    auto delegate = std::make_shared<LoggingDelegate>();
    application->setDelegate(delegate);
    EXPECT_TRUE(application->openURLFromOutside(*NSURL::URLWithString("zorvanta://camera")));
    EXPECT_FALSE(application->openURLFromOutside(url));

    application->setNetworkActivityIndicatorVisible(true);
    EXPECT_TRUE(application->isNetworkActivityIndicatorVisible());
}

}
