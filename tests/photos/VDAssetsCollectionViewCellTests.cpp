#include "photos/VDAssetsCollectionViewCell.h"

#include "photos/VDAssetsCollectionCheckmarkView.h"
#include "photos/VDAssetsCollectionFooterView.h"
#include "photos/VDAssetsCollectionOverlayView.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/CALayer.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "tests/support/ui/UIHarness.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

std::shared_ptr<UIImage> solidImage(int width, int height, uint8_t value)
{
    size_t length = size_t(width) * height * 4;
    std::shared_ptr<uint8_t[]> bytes(new uint8_t[length]);
    std::memset(bytes.get(), value, length);
    return UIImage::make(CGImage::makeNative(width, height, true, width * 4, bytes), 1, UIImageOrientation::Up);
}

bool near(CGPixel pixel, CGPixel expected, int tolerance = 3)
{
    return std::abs(pixel.red - expected.red) <= tolerance && std::abs(pixel.green - expected.green) <= tolerance
        && std::abs(pixel.blue - expected.blue) <= tolerance;
}

using AssetsCellTest = UIHarnessTest;

TEST_F(AssetsCellTest, SelectingShowsTheOverlayWithTheCheckmarkInTheLowerRightCorner)
{
    auto cell = VDAssetsCollectionViewCell::make(CGRectMake(0, 0, 93, 93));
    EXPECT_TRUE(cell->showsOverlayViewWhenSelected());
    EXPECT_FALSE(cell->overlayView());
    cell->setSelected(true);
    auto overlay = cell->overlayView();
    ASSERT_TRUE(overlay);
    EXPECT_EQ(overlay->superview().get(), &cell->contentView());
    EXPECT_EQ(overlay->frame(), CGRectMake(0, 0, 93, 93));
    EXPECT_EQ(overlay->backgroundColor(), UIColor::whiteColor().colorWithAlphaComponent(0.3));
    auto checkmark = overlay->checkmarkView();
    EXPECT_EQ(checkmark->frame(), CGRectMake(65, 65, 24, 24));
    EXPECT_EQ(checkmark->autoresizingMask(), UIViewAutoresizingNone);
    EXPECT_EQ(checkmark->layer().shadowColor(), UIColor::grayColor());
    EXPECT_EQ(checkmark->layer().shadowOffset(), (CGSize { 0, 0 }));
    EXPECT_EQ(checkmark->layer().shadowOpacity(), 0.6);
    EXPECT_EQ(checkmark->layer().shadowRadius(), 2.0);
    EXPECT_EQ(checkmark->sizeThatFits({ 100, 100 }), (CGSize { 24, 24 }));

    // Selecting again replaces the overlay rather than stacking a second one.
    cell->setSelected(true);
    EXPECT_EQ(overlay->superview(), nullptr);
    cell->setSelected(false);
    EXPECT_FALSE(cell->overlayView());
    for (auto& view : cell->contentView().subviews())
        EXPECT_FALSE(std::dynamic_pointer_cast<VDAssetsCollectionOverlayView>(view));
}

TEST_F(AssetsCellTest, OverlayFollowsTheCellSize)
{
    auto cell = VDAssetsCollectionViewCell::make(CGRectMake(0, 0, 93, 93));
    cell->setSelected(true);
    cell->setFrame(CGRectMake(0, 0, 131, 131));
    EXPECT_EQ(cell->overlayView()->frame(), CGRectMake(0, 0, 131, 131));
    EXPECT_EQ(cell->imageView()->frame(), CGRectMake(0, 0, 131, 131));
}

TEST_F(AssetsCellTest, ThumbnailGoesIntoTheImageViewOnlyWhenItChanges)
{
    auto cell = VDAssetsCollectionViewCell::make(CGRectMake(0, 0, 93, 93));
    EXPECT_EQ(cell->imageView()->contentMode(), UIViewContentMode::ScaleAspectFill);
    EXPECT_TRUE(cell->imageView()->clipsToBounds());
    auto image = solidImage(10, 10, 0x40);
    cell->setThumbnail(image);
    EXPECT_EQ(cell->imageView()->image(), image);
    // The image view is changed behind the cell's back; the same thumbnail again leaves it alone.
    cell->imageView()->setImage(nullptr);
    cell->setThumbnail(image);
    EXPECT_EQ(cell->imageView()->image(), nullptr);
    cell->setThumbnail(nullptr);
    EXPECT_EQ(cell->thumbnail(), nullptr);
}

class TabletCellTest : public UIHarnessTest {
    DeviceProfile device() const override { return DeviceProfile::tablet(); }
};

TEST_F(TabletCellTest, ATabletCellFitsTheWholePicture)
{
    auto cell = VDAssetsCollectionViewCell::make(CGRectMake(0, 0, 132, 132));
    EXPECT_EQ(cell->imageView()->contentMode(), UIViewContentMode::ScaleAspectFit);
    EXPECT_FALSE(cell->imageView()->clipsToBounds());
}

TEST_F(AssetsCellTest, SelectedCellDrawsTheBlueCheckmarkOverAWashedThumbnail)
{
    auto cell = VDAssetsCollectionViewCell::make(CGRectMake(100, 100, 93, 93));
    cell->setThumbnail(solidImage(93, 93, 0));
    ui->rootView()->addSubview(cell);
    cell->setSelected(true);
    ui->writeScreenshot(std::string(ZORVANTA_SCREENSHOT_DIR) + "/photo-cell-selected.png");
    auto shot = ui->screenshot();
    ASSERT_TRUE(shot);
    // Black under white at 0.3.
    EXPECT_TRUE(near(UIHarness::pixelAt(*shot, { 120, 120 }), { 77, 77, 77, 255 }));
    // The checkmark spans (165, 165) to (189, 189) in the window.
    EXPECT_TRUE(near(UIHarness::pixelAt(*shot, { 169, 182 }), { 20, 111, 223, 255 }));
    // Its white ring and its white tick.
    EXPECT_TRUE(near(UIHarness::pixelAt(*shot, { 177, 165.25 }), { 255, 255, 255, 255 }, 40));
    EXPECT_TRUE(near(UIHarness::pixelAt(*shot, { 179, 177 }), { 255, 255, 255, 255 }, 60));
}

TEST_F(AssetsCellTest, FooterLabelIsCentredInAFooterOfAnyHeight)
{
    for (double height : { 21.0, 60.0, 100.0, 10.0 }) {
        auto footer = VDAssetsCollectionFooterView::make(CGRectMake(0, 0, 375, height));
        footer->layoutIfNeeded();
        auto label = footer->textLabel();
        EXPECT_EQ(label->frame(), CGRectMake(0, (height - 21) / 2, 375, 21)) << height;
        EXPECT_EQ(label->font(), UIFont::boldSystemFontOfSize(15));
        EXPECT_EQ(label->textAlignment(), NSTextAlignment::Center);
    }
}

}
