#include "app/CorrectSizeButton.h"

#include "platform/ui/UILabel.h"

#include <gtest/gtest.h>

namespace {

TEST(CorrectSizeButton, TheIntrinsicSizeIsTheTitleGrownByTheTitleInsets)
{
    auto button = CorrectSizeButton::make();
    button->setTitle("Paste", UIControlStateNormal);
    button->setTitleEdgeInsets(UIEdgeInsetsMake(2, 10, 4, 6));
    CGSize title = button->titleLabel()->intrinsicContentSize();
    ASSERT_GT(title.width, 0);
    EXPECT_EQ(button->intrinsicContentSize(), CGSizeMake(title.width + 16, title.height + 6));

    auto plain = UIButton::make();
    plain->setTitle("Paste", UIControlStateNormal);
    plain->setTitleEdgeInsets(UIEdgeInsetsMake(2, 10, 4, 6));
    EXPECT_EQ(plain->intrinsicContentSize(), title);
}

}
