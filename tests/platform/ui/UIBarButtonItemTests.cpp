#include "platform/ui/UIBarButtonItem.h"

#include "platform/graphics/CGBitmapContext.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIGraphics.h"
#include "platform/ui/UILabel.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The colour of the most opaque pixel of a picture.
CGPixel strongestPixel(const UIImage& image)
{
    CGPixel strongest;
    const CGImage& raster = *image.cgImage();
    for (int y = 0; y < raster.height(); ++y) {
        for (int x = 0; x < raster.width(); ++x) {
            CGPixel pixel = raster.pixelAt(x, y);
            if (pixel.alpha > strongest.alpha)
                strongest = pixel;
        }
    }
    return strongest;
}

TEST(UIBarButtonItem, SystemItemsShowTheirTitleOrTheirIconAndSpacesShowNothing)
{
    auto done = UIBarButtonItem::make(UIBarButtonSystemItem::Done);
    EXPECT_EQ(done->style(), UIBarButtonItemStyle::Done);
    EXPECT_EQ(done->button()->currentTitle(), "Done");
    EXPECT_TRUE(done->button()->titleLabel()->font().isBold());
    EXPECT_EQ(UIBarButtonItem::make(UIBarButtonSystemItem::Cancel)->button()->currentTitle(), "Cancel");

    auto flexible = UIBarButtonItem::flexibleSpace();
    auto fixed = UIBarButtonItem::fixedSpace(-16);
    EXPECT_TRUE(flexible->isFlexibleSpace());
    EXPECT_TRUE(fixed->isSpace());
    EXPECT_EQ(fixed->width(), -16);
    EXPECT_EQ(flexible->view(), nullptr);
    EXPECT_EQ(fixed->view(), nullptr);

    auto custom = UIView::make(CGRectMake(0, 0, 60, 44));
    EXPECT_EQ(UIBarButtonItem::make(custom)->view(), custom);
}

// Black artwork on a transparent ground: the left half filled, the right half empty.
std::shared_ptr<const UIImage> halfFilledArtwork()
{
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(20, 10), false, 2);
    UIGraphicsGetCurrentContext()->fillRect(CGRectMake(0, 0, 10, 10), UIColor::blackColor());
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return image;
}

// A bar item's icon, a system glyph or the item's own artwork, shows its shape in the tint of the item (a bar's
// artwork is drawn in whatever colour), grey while disabled, and nothing where the shape is not.
TEST(UIBarButtonItem, IconsAreDrawnInTheTintTheyShow)
{
    struct Case {
        const char* name;
        std::shared_ptr<UIBarButtonItem> item;
    };
    for (auto& test : std::vector<Case> {
             { "trash glyph", UIBarButtonItem::make(UIBarButtonSystemItem::Trash) },
             { "artwork", UIBarButtonItem::make(halfFilledArtwork(), UIBarButtonItemStyle::Plain, nullptr) },
         }) {
        SCOPED_TRACE(test.name);
        auto button = test.item->button();
        EXPECT_EQ(button->currentTitle(), std::nullopt);
        test.item->setTintColor(UIColor::redColor());
        ASSERT_NE(button->currentImage(), nullptr);
        EXPECT_EQ(strongestPixel(*button->currentImage()), (CGPixel { 255, 0, 0, 255 }));
        test.item->setEnabled(false);
        CGPixel disabled = strongestPixel(*button->currentImage());
        EXPECT_EQ(disabled.red, disabled.green);
        EXPECT_GT(disabled.alpha, 0);
        test.item->setEnabled(true);
    }

    auto artwork = UIBarButtonItem::make(halfFilledArtwork(), UIBarButtonItemStyle::Plain, nullptr);
    artwork->setTintColor(UIColor::colorWithRGB255(0, 0, 255));
    auto shown = artwork->button()->currentImage();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->size(), CGSizeMake(20, 10));
    EXPECT_EQ(shown->cgImage()->pixelAt(5, 10), (CGPixel { 0, 0, 255, 255 }));
    EXPECT_EQ(shown->cgImage()->pixelAt(35, 10).alpha, 0);
}

TEST(UIBarButtonItem, TheButtonFollowsTheItemAndATapRunsTheActionOnlyWhileEnabled)
{
    int runs = 0;
    auto item = UIBarButtonItem::make("Select", UIBarButtonItemStyle::Plain, [&](UIBarButtonItem&) { ++runs; });
    auto button = item->button();
    EXPECT_EQ(item->view(), button);
    EXPECT_FALSE(button->titleLabel()->font().isBold());
    item->setTitle("Cancel");
    item->setStyle(UIBarButtonItemStyle::Done);
    EXPECT_EQ(button->currentTitle(), "Cancel");
    EXPECT_TRUE(button->titleLabel()->font().isBold());

    button->sendActionsForControlEvents(UIControlEventTouchUpInside);
    item->setEnabled(false);
    EXPECT_FALSE(button->isEnabled());
    item->performAction();
    EXPECT_EQ(runs, 1);
}

TEST(UIBarButtonItem, AnActionMayLetGoOfItsItem)
{
    std::shared_ptr<UIBarButtonItem> item;
    item = UIBarButtonItem::make("Close", UIBarButtonItemStyle::Plain, [&](UIBarButtonItem&) { item = nullptr; });
    auto button = item->button();
    button->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_EQ(item, nullptr);
    button->sendActionsForControlEvents(UIControlEventTouchUpInside);
}

}
