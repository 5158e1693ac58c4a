#include "browser/FixedSizeButton.h"

#include <gtest/gtest.h>

TEST(FixedSizeButtonTest, AnswersItsFixedSizeWhateverItShowsOrIsOffered)
{
    auto button = FixedSizeButton::make(CGRectMake(0, 0, 60, 44));
    EXPECT_EQ(button->buttonType(), UIButtonType::Custom);
    EXPECT_EQ(button->intrinsicContentSize(), CGSizeMake(0, 0));
    button->setFixedSize(CGSizeMake(60, 44));
    button->setTitle("a much longer title than sixty points", UIControlStateNormal);
    EXPECT_EQ(button->intrinsicContentSize(), CGSizeMake(60, 44));
    EXPECT_EQ(button->sizeThatFits(CGSizeMake(1000, 1000)), CGSizeMake(60, 44));
    EXPECT_EQ(button->sizeThatFits(CGSizeMake(0, 0)), CGSizeMake(60, 44));
    button->sizeToFit();
    EXPECT_EQ(button->bounds().size, CGSizeMake(60, 44));
}
