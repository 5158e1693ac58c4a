#include "app/App.h"
#include "platform/web/GLibMainLoop.h"
#include "platform/web/UIWebView.h"
#include "tests/support/ScratchDirectory.h"

#include <gtest/gtest.h>

TEST(AppDefaultDeviceUserAgentTests, IsWhatAFreshWebViewSaysAndIsKeptAfterwards)
{
    ScratchDirectory home;
    GLibMainLoop::attachMainRunLoop();

    std::string agent = App::defaultDeviceUserAgent();
    EXPECT_EQ(agent, UIWebView::defaultUserAgent());

    App::userDefaults()->registerDefaults({ { "UserAgent", PropertyListValue("Desktop/1") } });
    EXPECT_EQ(UIWebView::make()->userAgent(), "Desktop/1");
    EXPECT_EQ(App::defaultDeviceUserAgent(), agent);
    App::unregisterDefaultForKey("UserAgent");
    App::resetUserDefaultsForTesting();
}
