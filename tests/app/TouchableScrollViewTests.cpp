#include "app/TouchableScrollView.h"

#include "platform/ui/UIButton.h"
#include "platform/ui/UISwitch.h"

#include <gtest/gtest.h>

namespace {

TEST(TouchableScrollViewTest, ContentTouchesArriveAtOnceAndADragFromAButtonScrolls)
{
    auto scrollView = TouchableScrollView::make(CGRectMake(0, 0, 100, 100));
    EXPECT_FALSE(scrollView->delaysContentTouches());

    auto button = UIButton::make();
    auto toggle = UISwitch::make();
    auto plain = UIView::make();
    EXPECT_TRUE(scrollView->touchesShouldCancelInContentView(*button));
    EXPECT_TRUE(scrollView->touchesShouldCancelInContentView(*plain));
    EXPECT_FALSE(scrollView->touchesShouldCancelInContentView(*toggle));
}

}
