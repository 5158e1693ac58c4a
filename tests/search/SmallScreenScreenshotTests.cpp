#include "app/ProgressView.h"
#include "app/Toolbar.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/CALayer.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UILabel.h"
#include "tests/support/ui/UIHarness.h"

#include <gtest/gtest.h>

namespace {

using SmallScreenScreenshotTest = UIHarnessTest;

// A screen built from the real pieces — a title label, system buttons, the bottom toolbar with
// items and the thin progress bar — drawn to a PNG in the build folder, where CI keeps it.
TEST_F(SmallScreenScreenshotTest, LabelButtonsToolbarAndProgressBarDrawAsPNG)
{
    auto root = ui->rootView();
    root->setBackgroundColor(UIColor::whiteColor());
    auto title = UILabel::make(CGRectMake(16, 40, 343, 30));
    title->setText("Zorvanta");
    title->setFont(*UIFont::fontWithName("ArialRoundedMTBold", 24));
    title->setTextAlignment(NSTextAlignment::Center);
    root->addSubview(title);

    for (int i = 0; i < 2; ++i) {
        auto button = UIButton::buttonWithType(UIButtonType::System);
        button->setFrame(CGRectMake(40, 120 + 70 * i, 295, 50));
        button->setTitle(i == 0 ? "Choose Image" : "Paste", UIControlStateNormal);
        button->layer().setCornerRadius(25);
        button->layer().setBorderWidth(1);
        button->layer().setBorderColor(UIColor::systemBlueColor());
        root->addSubview(button);
    }

    auto toolbar = Toolbar::toolbarForView(root);
    toolbar->setItems({ UIBarButtonItem::make(UIBarButtonSystemItem::Trash), UIBarButtonItem::flexibleSpace(),
        UIBarButtonItem::make("Search", UIBarButtonItemStyle::Done) });

    auto progress = ProgressView::make(CGRectMake(0, 64, 375, 2.5));
    root->addSubview(progress);
    progress->setProgress(0.6f);
    ui->advance(1);

    std::string path = std::string(ZORVANTA_SCREENSHOT_DIR) + "/small-screen-controls.png";
    ASSERT_TRUE(ui->writeScreenshot(path));
    auto data = NSData::contentsOfFile(path);
    ASSERT_TRUE(data);
    auto image = UIImage::imageWithData(*data, 2);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->cgImage()->width(), 750);
    EXPECT_EQ(image->cgImage()->height(), 1334);

    EXPECT_EQ(toolbar->frame().origin.y + toolbar->frame().size.height, root->bounds().size.height);
    // The bar fills 60% of its width; the rest stays background.
    EXPECT_NE(UIHarness::pixelAt(*image, { 100, 65 }), (CGPixel { 255, 255, 255, 255 }));
    EXPECT_EQ(UIHarness::pixelAt(*image, { 300, 65 }), (CGPixel { 255, 255, 255, 255 }));
    // The rounded button's corner stays background.
    EXPECT_EQ(UIHarness::pixelAt(*image, { 41, 121 }), (CGPixel { 255, 255, 255, 255 }));
}

}
