#include "extension/UtiHandler.h"

#include "platform/foundation/NSData.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSURL.h"
#include "platform/services/NSExtensionItem.h"
#include "platform/services/NSItemProvider.h"
#include "platform/services/UTType.h"
#include "tests/support/MainRunLoopTest.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// Writes down each handler call it gets, with the item's text.
class RecordingTarget final : public UtiHandlerTarget {
public:
    struct Call {
        std::string name;
        std::string item;
        bool hasError { false };
        bool onMainThread { false };
    };
    void performHandler(const std::string& name, const std::any& item, const std::optional<NSError>& error) override
    {
        std::string text;
        if (const auto* url = std::any_cast<NSURL>(&item))
            text = url->absoluteString();
        else if (const auto* data = std::any_cast<NSData>(&item))
            text = data->string();
        calls.push_back({ name, text, error.has_value(), NSRunLoop::isMainThread() });
    }
    std::vector<Call> calls;
};

std::shared_ptr<NSItemProvider> attachment(const std::string& type, const std::string& text)
{
    if (type == kUTTypeURL || type == kUTTypeFileURL)
        return NSItemProvider::makeWithItem(*NSURL::URLWithString(text), type);
    return NSItemProvider::makeWithItem(NSData::fromString(text), type);
}

class UtiHandlerTest : public MainRunLoopTest {
protected:
    void SetUp() override
    {
        MainRunLoopTest::SetUp();
        UtiHandler::resetForTesting();
    }
    void TearDown() override
    {
        UtiHandler::resetForTesting();
        MainRunLoopTest::TearDown();
    }

    static void registerTheThreeTypes()
    {
        UtiHandler::addSelectorForUti(kUTTypePropertyList, "plist");
        UtiHandler::addSelectorForUti(kUTTypeImage, "image");
        UtiHandler::addSelectorForUti(kUTTypeURL, "url");
    }

    // Waits for the first call as long as told: a case that expects none waits briefly.
    std::vector<RecordingTarget::Call> dispatch(
        const std::vector<std::shared_ptr<NSExtensionItem>>& items, double wait = 5)
    {
        auto target = std::make_shared<RecordingTarget>();
        UtiHandler::process(items, target);
        EXPECT_TRUE(target->calls.empty()) << "the handler waits for the main queue";
        loop.runUntil([&] { return !target->calls.empty(); }, wait);
        loop.runUntil([] { return false; }, 0.05);
        return target->calls;
    }
};

using Items = std::vector<std::shared_ptr<NSExtensionItem>>;

// Identifiers are tried before items, items before attachments: the page's results win wherever they stand.
TEST_F(UtiHandlerTest, IdentifiersAreTriedBeforeItemsAndAttachments)
{
    registerTheThreeTypes();
    struct Case {
        std::string name;
        Items items;
        std::string handler;
        std::string item;
    };
    std::vector<Case> cases {
        { "results after an image in the same item",
            { NSExtensionItem::make(
                { attachment(kUTTypeJPEG, "picture"), attachment(kUTTypePropertyList, "results") }) },
            "plist", "results" },
        { "results in a later item",
            { NSExtensionItem::make({ attachment(kUTTypePNG, "picture") }),
                NSExtensionItem::make({ attachment(kUTTypePropertyList, "results") }) },
            "plist", "results" },
        { "an image before a URL",
            { NSExtensionItem::make({ attachment(kUTTypeURL, "https://example.test/page") }),
                NSExtensionItem::make({ attachment(kUTTypeImage, "picture") }) },
            "image", "picture" },
        { "the first of two URLs",
            { NSExtensionItem::make(
                { attachment(kUTTypeURL, "https://one.test/"), attachment(kUTTypeURL, "https://two.test/") }) },
            "url", "https://one.test/" },
        { "a file URL is a URL", { NSExtensionItem::make({ attachment(kUTTypeFileURL, "file:///tmp/a.txt") }) }, "url",
            "file:///tmp/a.txt" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto calls = dispatch(c.items);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].name, c.handler);
        EXPECT_EQ(calls[0].item, c.item);
        EXPECT_TRUE(calls[0].onMainThread);
    }
}

// The first conforming attachment is the only one asked, also when its load fails.
TEST_F(UtiHandlerTest, AFailedLoadEndsTheDispatchWithTheError)
{
    registerTheThreeTypes();
    int secondLoads = 0;
    auto failing = NSItemProvider::make();
    failing->registerItemForTypeIdentifier(kUTTypeImage, [](NSItemProvider::CompletionHandler completion) {
        // From another thread, as a real provider may answer.
        std::thread([completion] { completion({}, NSError::make("test", 1, "unreadable")); }).detach();
    });
    auto second = NSItemProvider::make();
    second->registerItemForTypeIdentifier(kUTTypeImage, [&](NSItemProvider::CompletionHandler completion) {
        ++secondLoads;
        completion(NSData::fromString("x"), std::nullopt);
    });
    auto calls = dispatch({ NSExtensionItem::make({ failing, second }) });
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].name, "image");
    EXPECT_TRUE(calls[0].item.empty());
    EXPECT_TRUE(calls[0].hasError);
    EXPECT_TRUE(calls[0].onMainThread);
    EXPECT_EQ(secondLoads, 0);
}

TEST_F(UtiHandlerTest, NothingConformingCallsNothing)
{
    registerTheThreeTypes();
    EXPECT_TRUE(dispatch({ NSExtensionItem::make({ attachment("public.plain-text", "words") }) }, 0.2).empty());
    EXPECT_TRUE(dispatch({}, 0.2).empty());
    EXPECT_TRUE(dispatch({ NSExtensionItem::make() }, 0.2).empty());

    // Without any registration nothing is even looked at.
    UtiHandler::resetForTesting();
    EXPECT_FALSE(UtiHandler::singleton()->utiList());
    EXPECT_TRUE(dispatch({ NSExtensionItem::make({ attachment(kUTTypeImage, "picture") }) }, 0.2).empty());
}

// A second controller registers the three again: each stands twice, the later name wins, and the dispatch still
// picks the same attachment once.
TEST_F(UtiHandlerTest, RegisteringAgainListsTheIdentifierTwiceAndTheLaterNameWins)
{
    registerTheThreeTypes();
    registerTheThreeTypes();
    UtiHandler::addSelectorForUti(kUTTypeImage, "image again");
    auto handler = UtiHandler::singleton();
    EXPECT_EQ(*handler->utiList(),
        (std::vector<std::string> { kUTTypePropertyList, kUTTypeImage, kUTTypeURL, kUTTypePropertyList, kUTTypeImage,
            kUTTypeURL, kUTTypeImage }));
    EXPECT_EQ(handler->utiToHandler()->size(), 3u);
    EXPECT_EQ(handler->utiToHandler()->at(kUTTypeImage), "image again");
    EXPECT_EQ(UtiHandler::singleton(), handler);

    auto calls = dispatch({ NSExtensionItem::make({ attachment(kUTTypeJPEG, "picture") }) });
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].name, "image again");
}

}
