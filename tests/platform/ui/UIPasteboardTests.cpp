#include "platform/ui/UIPasteboard.h"

#include "platform/graphics/CGBitmapContext.h"
#include "platform/graphics/UIImage.h"

#include <gtest/gtest.h>

namespace {

// Stands for the desktop's clipboard: what the pasteboard wrote, and what another program put there.
class FakeSystemClipboard : public UIPasteboard::SystemClipboard {
public:
    void write(const std::vector<UIPasteboard::Item>& items) override { contents = items; }
    std::optional<std::vector<UIPasteboard::Item>> read() override { return contents; }
    std::vector<UIPasteboard::Item> contents;
};

class UIPasteboardTests : public ::testing::Test {
protected:
    void TearDown() override { pasteboard->resetForTesting(); }

    std::shared_ptr<UIPasteboard> pasteboard { UIPasteboard::generalPasteboard() };
};

std::shared_ptr<UIImage> redSquare()
{
    auto context = CGBitmapContext::make({ 4, 4 }, true, 1);
    context->fillRect({ { 0, 0 }, { 4, 4 } }, UIColor { 1, 0, 0, 1 });
    return context->image();
}

}

TEST_F(UIPasteboardTests, EachKindReadsBackAndReplacesWhatWasThere)
{
    pasteboard->setString("hello");
    EXPECT_EQ(pasteboard->string(), "hello");
    EXPECT_FALSE(pasteboard->hasURLs());

    pasteboard->setURL(*NSURL::URLWithString("https://example.com/a.jpg"));
    EXPECT_EQ(pasteboard->URL()->absoluteString(), "https://example.com/a.jpg");
    EXPECT_FALSE(pasteboard->hasStrings());

    pasteboard->setImage(*redSquare());
    ASSERT_TRUE(pasteboard->hasImages());
    EXPECT_EQ(pasteboard->image()->size(), CGSizeMake(4, 4));
    EXPECT_EQ(pasteboard->pasteboardTypes(), std::vector<std::string> { UIPasteboardTypePNG });
    EXPECT_EQ(pasteboard->changeCount(), 3);
}

TEST_F(UIPasteboardTests, ItemsOfSeveralKindsAnswerEachQueryInOrder)
{
    pasteboard->setItems({
        { { UIPasteboardTypePlainText, NSData::fromString("first") } },
        { { UIPasteboardTypeJPEG, NSData::fromString("not a picture") } },
        { { UIPasteboardTypePlainText, NSData::fromString("second") },
            { UIPasteboardTypeURL, NSData::fromString("http://x.test/") } },
    });
    EXPECT_EQ(pasteboard->strings(), (std::vector<std::string> { "first", "second" }));
    EXPECT_EQ(pasteboard->URLs().size(), 1u);
    // Bytes that do not decode are no picture.
    EXPECT_FALSE(pasteboard->hasImages());
    EXPECT_EQ(pasteboard->dataForPasteboardType(UIPasteboardTypePlainText)->string(), "first");
    EXPECT_FALSE(pasteboard->dataForPasteboardType(UIPasteboardTypeURL));
}

TEST_F(UIPasteboardTests, AnAttachedClipboardTakesWritesAndBringsOutsideChanges)
{
    auto clipboard = std::make_shared<FakeSystemClipboard>();
    pasteboard->setSystemClipboard(clipboard);

    pasteboard->setString("copied here");
    ASSERT_EQ(clipboard->contents.size(), 1u);
    EXPECT_EQ(clipboard->contents[0].at(UIPasteboardTypePlainText).string(), "copied here");
    int64_t count = pasteboard->changeCount();

    clipboard->contents = { { { UIPasteboardTypeURL, NSData::fromString("https://elsewhere.test/p.png") } } };
    EXPECT_EQ(pasteboard->URL()->absoluteString(), "https://elsewhere.test/p.png");
    EXPECT_FALSE(pasteboard->hasStrings());
    EXPECT_EQ(pasteboard->changeCount(), count + 1);
    pasteboard->URL();
    EXPECT_EQ(pasteboard->changeCount(), count + 1);
}
