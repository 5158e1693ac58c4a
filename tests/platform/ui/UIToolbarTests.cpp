#include "platform/ui/UIToolbar.h"

#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIWindow.h"
#include "tests/support/MainRunLoopTest.h"

#include <gtest/gtest.h>

namespace {

using UIToolbarTest = MainRunLoopTest;

std::shared_ptr<UIBarButtonItem> buttonItem(double width)
{
    auto item = UIBarButtonItem::make("B", UIBarButtonItemStyle::Plain);
    item->setWidth(width);
    return item;
}

TEST_F(UIToolbarTest, FixedSpacesTakeTheirWidthAndFlexibleOnesShareTheRest)
{
    auto toolbar = UIToolbar::make(CGRectMake(0, 0, 375, 44));
    auto back = buttonItem(60);
    auto forward = buttonItem(60);
    auto custom = UIView::make(CGRectMake(0, 0, 30, 20));
    toolbar->setItems({ UIBarButtonItem::fixedSpace(-23), back, UIBarButtonItem::flexibleSpace(), forward,
        UIBarButtonItem::flexibleSpace(), UIBarButtonItem::make(custom) });
    toolbar->layoutIfNeeded();
    // 375 - 2 * 16 - (-23 + 60 + 60 + 30) = 216 left over, 108 per flexible space.
    EXPECT_EQ(back->view()->frame(), CGRectMake(-7, 0, 60, 44));
    EXPECT_EQ(forward->view()->frame(), CGRectMake(161, 0, 60, 44));
    EXPECT_EQ(custom->frame(), CGRectMake(329, 12, 30, 20));
    EXPECT_EQ(toolbar->intrinsicContentSize().height, UIToolbar::barHeight);
}

TEST_F(UIToolbarTest, WithoutFlexibleSpaceItemsStartAtTheLeftAndNeighboursKeepTheirSpacing)
{
    auto toolbar = UIToolbar::make(CGRectMake(0, 0, 320, 44));
    auto first = buttonItem(50);
    auto second = buttonItem(40);
    toolbar->setItems({ first, second });
    toolbar->layoutIfNeeded();
    EXPECT_DOUBLE_EQ(first->view()->frame().origin.x, UIToolbar::edgeMargin);
    EXPECT_DOUBLE_EQ(second->view()->frame().origin.x, UIToolbar::edgeMargin + 50 + UIToolbar::itemSpacing);
}

TEST_F(UIToolbarTest, NewItemsReplaceTheOldViewsAndTapsReachTheItems)
{
    auto window = UIWindow::make(CGRectMake(0, 0, 320, 100));
    window->makeKeyAndVisible();
    auto toolbar = UIToolbar::make(CGRectMake(0, 56, 320, 44));
    window->addSubview(toolbar);
    int taps = 0;
    auto old = buttonItem(50);
    toolbar->setItems({ old });
    auto trash = UIBarButtonItem::make(UIBarButtonSystemItem::Trash, [&](UIBarButtonItem&) { ++taps; });
    toolbar->setItems({ UIBarButtonItem::flexibleSpace(), trash });
    EXPECT_EQ(old->view()->superview(), nullptr);
    window->layoutIfNeeded();
    CGRect trashFrame = trash->view()->frame();
    EXPECT_DOUBLE_EQ(CGRectGetMaxX(trashFrame), 320 - UIToolbar::edgeMargin);

    CGPoint onTrash { CGRectGetMidX(trashFrame), 56 + CGRectGetMidY(trashFrame) };
    window->handleTouches({ { 1, UITouchPhase::Began, onTrash } });
    window->handleTouches({ { 1, UITouchPhase::Ended, onTrash } });
    EXPECT_EQ(taps, 1);
}

TEST_F(UIToolbarTest, TheBackgroundFollowsStyleAndTranslucencyAndTheHairlineFacesTheContent)
{
    struct TopAttached : UIToolbarDelegate {
        UIBarPosition positionForBar(UIToolbar&) override { return UIBarPosition::TopAttached; }
    };
    auto toolbar = UIToolbar::make(CGRectMake(0, 0, 320, 44));
    EXPECT_LT(toolbar->backgroundFill().alpha, 1);
    toolbar->setTranslucent(false);
    EXPECT_EQ(toolbar->backgroundFill().alpha, 1);
    toolbar->setBarStyle(UIBarStyle::Black);
    EXPECT_LT(toolbar->backgroundFill().brightness(), 0.5);

    toolbar->layoutIfNeeded();
    auto hairline = toolbar->subviews()[1];
    EXPECT_EQ(hairline->frame().origin.y, 0);
    auto delegate = std::make_shared<TopAttached>();
    toolbar->setDelegate(delegate);
    toolbar->layoutIfNeeded();
    EXPECT_DOUBLE_EQ(CGRectGetMaxY(hairline->frame()), 44);
}

}
