#include "platform/ui/UISafariActivity.h"

#include "platform/ui/UIApplication.h"
#include "platform/ui/UIChromeActivity.h"
#include "tests/support/MainRunLoopTest.h"

#include <gtest/gtest.h>

namespace {

class UISafariActivityTest : public MainRunLoopTest {
protected:
    void TearDown() override
    {
        UIApplication::sharedApplication()->resetForTesting();
        MainRunLoopTest::TearDown();
    }

    // Runs the activity as the share sheet would and answers the URL that went out, empty when none did.
    std::string openWith(const std::shared_ptr<UIActivity>& activity, const std::vector<std::any>& items)
    {
        std::string opened;
        UIApplication::sharedApplication()->setURLOpener([&](const NSURL& url) {
            opened = url.absoluteString();
            return true;
        });
        activity->prepareWithActivityItems(items);
        activity->performActivity();
        loop.drain();
        return opened;
    }
};

TEST_F(UISafariActivityTest, OpensTheFirstWebURLOutsideThroughTheApplication)
{
    auto safari = std::make_shared<UISafariActivity>();
    std::vector<std::any> items { std::string("not a url"), *NSURL::URLWithString("file:///tmp/a.png"),
        *NSURL::URLWithString("https://example.com/page?x=1") };
    EXPECT_TRUE(safari->canPerformWithActivityItems(items));
    EXPECT_FALSE(safari->canPerformWithActivityItems({ *NSURL::URLWithString("file:///tmp/a.png") }));
    EXPECT_EQ(openWith(safari, items), "https://example.com/page?x=1");
}

TEST_F(UISafariActivityTest, ChromeGetsItsOwnSchemesAndNeedsAnOpener)
{
    auto chrome = std::make_shared<UIChromeActivity>();
    std::vector<std::any> secure { *NSURL::URLWithString("https://example.com/a") };
    EXPECT_FALSE(chrome->canPerformWithActivityItems(secure));
    EXPECT_EQ(openWith(chrome, secure), "googlechromes://example.com/a");
    EXPECT_TRUE(chrome->canPerformWithActivityItems(secure));
    EXPECT_EQ(openWith(chrome, { std::string("http://example.com/b") }), "googlechrome://example.com/b");
}

}
