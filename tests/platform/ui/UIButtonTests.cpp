#include "platform/ui/UIButton.h"

#include "platform/graphics/CGBitmapContext.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/ViewRenderer.h"

#include <gtest/gtest.h>

namespace {

std::shared_ptr<const UIImage> solidImage(CGSize size, UIColor color)
{
    auto context = CGBitmapContext::make(size, true, 1);
    context->fillRect(CGRectMake(0, 0, size.width, size.height), color);
    return context->image();
}

TEST(UIButton, AStateWithoutItsOwnValueShowsTheNormalOne)
{
    auto normalImage = solidImage({ 10, 10 }, UIColor::redColor());
    auto selectedImage = solidImage({ 12, 12 }, UIColor::blackColor());
    auto button = UIButton::make();
    button->setTitle("Normal", UIControlStateNormal);
    button->setTitle("Pressed", UIControlStateHighlighted);
    button->setImage(normalImage, UIControlStateNormal);
    button->setImage(selectedImage, UIControlStateSelected);

    button->setHighlighted(true);
    EXPECT_EQ(button->currentTitle(), "Pressed");
    EXPECT_EQ(button->titleLabel()->text(), "Pressed");
    EXPECT_EQ(button->currentImage(), normalImage);
    button->setHighlighted(false);
    button->setSelected(true);
    EXPECT_EQ(button->titleLabel()->text(), "Normal");
    EXPECT_EQ(button->imageView()->image(), selectedImage);
    // A combined state looks for exactly itself, then the normal state.
    button->setHighlighted(true);
    EXPECT_EQ(button->currentTitle(), "Normal");
    EXPECT_EQ(button->currentImage(), normalImage);
}

TEST(UIButton, TitleColoursFollowTheTypeTheTintAndTheState)
{
    auto custom = UIButton::make();
    EXPECT_EQ(custom->currentTitleColor(), UIColor::whiteColor());

    auto system = UIButton::buttonWithType(UIButtonType::System);
    system->setTintColor(UIColor::redColor());
    system->setTitle("Go", UIControlStateNormal);
    EXPECT_EQ(system->titleLabel()->textColor(), UIColor::redColor());
    system->setEnabled(false);
    EXPECT_NE(system->titleLabel()->textColor(), UIColor::redColor());
    system->setTitleColor(UIColor::colorWithRed(0, 0, 1), UIControlStateDisabled);
    EXPECT_EQ(system->titleLabel()->textColor(), UIColor::colorWithRed(0, 0, 1));

    system->setEnabled(true);
    system->setHighlighted(true);
    EXPECT_LT(system->titleLabel()->alpha(), 1);
    system->setHighlighted(false);
    EXPECT_EQ(system->titleLabel()->alpha(), 1);
}

TEST(UIButton, ContentInsetsCountInTheIntrinsicSizeAndElementInsetsOnlyMoveTheirElement)
{
    auto button = UIButton::make();
    button->setImage(solidImage({ 20, 10 }, UIColor::redColor()), UIControlStateNormal);
    button->setTitle("Title", UIControlStateNormal);
    CGSize title = button->titleLabel()->intrinsicContentSize();
    button->setContentEdgeInsets(UIEdgeInsetsMake(1, 2, 3, 4));
    button->setTitleEdgeInsets(UIEdgeInsetsMake(0, 10, 0, -10));
    button->setImageEdgeInsets(UIEdgeInsetsMake(0, 0, 0, 5));
    EXPECT_EQ(button->intrinsicContentSize(), CGSizeMake(20 + title.width + 6, std::max(10.0, title.height) + 4));

    button->setFrame(CGRectMake(0, 0, 200, 40));
    button->layoutIfNeeded();
    // Image box 25 wide, title box as wide as the title: both centred together in the content rectangle.
    double left = 2 + (200 - 6 - 25 - title.width) / 2;
    EXPECT_DOUBLE_EQ(button->imageView()->frame().origin.x, left);
    EXPECT_EQ(button->imageView()->frame().size, CGSizeMake(20, 10));
    EXPECT_DOUBLE_EQ(button->titleLabel()->frame().origin.x, left + 25 + 10);
    EXPECT_DOUBLE_EQ(CGRectGetMidY(button->titleLabel()->frame()), 1 + 36.0 / 2);

    button->setContentHorizontalAlignment(UIControlContentHorizontalAlignment::Left);
    button->layoutIfNeeded();
    EXPECT_DOUBLE_EQ(button->imageView()->frame().origin.x, 2);
    button->setContentHorizontalAlignment(UIControlContentHorizontalAlignment::Right);
    button->layoutIfNeeded();
    EXPECT_DOUBLE_EQ(CGRectGetMaxX(button->titleLabel()->frame()), 200 - 4 + 10);
}

TEST(UIButton, TheRendererDrawsTheBackgroundImageOfTheCurrentState)
{
    auto button = UIButton::make();
    button->setFrame(CGRectMake(0, 0, 40, 20));
    button->setBackgroundImage(solidImage({ 4, 4 }, UIColor::colorWithRed(0, 0, 1)), UIControlStateNormal);
    button->setBackgroundImage(solidImage({ 4, 4 }, UIColor::redColor()), UIControlStateHighlighted);
    auto normal = ViewRenderer::imageOfView(*button, 1);
    button->setHighlighted(true);
    auto highlighted = ViewRenderer::imageOfView(*button, 1);
    ASSERT_TRUE(normal && highlighted);
    EXPECT_EQ(normal->cgImage()->pixelAt(30, 15), (CGPixel { 0, 0, 255, 255 }));
    EXPECT_EQ(highlighted->cgImage()->pixelAt(30, 15), (CGPixel { 255, 0, 0, 255 }));
}

}
