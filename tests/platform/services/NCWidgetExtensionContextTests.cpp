#include "platform/services/NCWidgetExtensionContext.h"

#include "platform/foundation/NSURL.h"
#include "platform/ui/UIApplication.h"
#include "tests/support/MainRunLoopTest.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

class NCWidgetExtensionContextTests : public MainRunLoopTest {
protected:
    void TearDown() override
    {
        UIApplication::sharedApplication()->setURLOpener(nullptr);
        MainRunLoopTest::TearDown();
    }

    // Opens the link through the context and runs the loop; what the completion heard.
    std::optional<bool> open(NSExtensionContext& context, const std::string& link)
    {
        std::optional<bool> heard;
        context.openURL(*NSURL::URLWithString(link), [&](bool success) { heard = success; });
        loop.runPending();
        return heard;
    }
};

TEST_F(NCWidgetExtensionContextTests, ALinkGoesToTheHostsOpenerAndTheCompletionHearsItsAnswer)
{
    std::vector<std::string> handed;
    bool opens = true;
    UIApplication::sharedApplication()->setURLOpener([&](const NSURL& url) {
        handed.push_back(url.absoluteString());
        return opens;
    });
    auto context = NCWidgetExtensionContext::make();
    EXPECT_EQ(open(*context, "zorvanta://camera"), true);
    opens = false;
    EXPECT_EQ(open(*context, "zorvanta://last"), false);
    EXPECT_EQ(handed, (std::vector<std::string> { "zorvanta://camera", "zorvanta://last" }));

    // An empty completion is fine.
    context->openURL(*NSURL::URLWithString("zorvanta://paste"));
    loop.runPending();
    EXPECT_EQ(handed.back(), "zorvanta://paste");
}

TEST_F(NCWidgetExtensionContextTests, WithoutAnOpenerOrAHostThatOpensNothingTheAnswerIsNo)
{
    EXPECT_EQ(open(*NCWidgetExtensionContext::make(), "zorvanta://camera"), false);
    NSExtensionContext plain;
    EXPECT_EQ(open(plain, "zorvanta://camera"), false);
}

}
