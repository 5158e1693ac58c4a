#include "platform/ui/UILabel.h"

#include "platform/ui/ViewRenderer.h"

#include "tests/support/MainRunLoopTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr double unbounded = std::numeric_limits<double>::infinity();
const char* const longText = "The quick brown fox jumps over the lazy dog near the riverbank";

using UILabelTest = MainRunLoopTest;

TEST_F(UILabelTest, OneLineLabelsFitTheirTextWhateverWidthTheyAreOffered)
{
    auto label = UILabel::make();
    EXPECT_EQ(label->sizeThatFits({ 100, 100 }), CGSizeZero);
    label->setText("Zorvanta");
    CGSize text = label->font().sizeOfString("Zorvanta");
    CGSize expected { std::ceil(text.width), std::ceil(text.height) };
    EXPECT_EQ(label->sizeThatFits({ 10, 10 }), expected);
    EXPECT_EQ(label->intrinsicContentSize(), expected);
    label->sizeToFit();
    EXPECT_EQ(label->bounds().size, expected);
    EXPECT_FALSE(label->isUserInteractionEnabled());
    EXPECT_EQ(label->contentMode(), UIViewContentMode::Redraw);
}

TEST_F(UILabelTest, MultiLineLabelsWrapAtTheWidthTheyAreGiven)
{
    auto label = UILabel::make();
    label->setText(longText);
    label->setNumberOfLines(0);
    CGSize fitted = label->sizeThatFits({ 120, unbounded });
    double lineHeight = std::ceil(label->font().lineHeight());
    EXPECT_LE(fitted.width, 120);
    EXPECT_GT(fitted.height, 3 * lineHeight);
    EXPECT_EQ(label->sizeThatFits({ 120, 2 * lineHeight }).height, std::ceil(2 * label->font().lineHeight()));

    label->setPreferredMaxLayoutWidth(120);
    EXPECT_EQ(label->intrinsicContentSize(), fitted);
    label->setNumberOfLines(2);
    EXPECT_EQ(label->intrinsicContentSize().height, std::ceil(2 * label->font().lineHeight()));
}

TEST_F(UILabelTest, AttributedLineSpacingAddsToEveryGapAndPlainTextDropsIt)
{
    auto label = UILabel::make();
    label->setNumberOfLines(0);
    label->setText(longText);
    CGSize plain = label->sizeThatFits({ 120, unbounded });
    NSAttributedString spaced { longText, UIFont::systemFontOfSize(14), UIColor::grayColor(),
        NSParagraphStyle { 2, NSTextAlignment::Left, NSLineBreakMode::ByWordWrapping } };
    label->setAttributedText(spaced);
    EXPECT_EQ(label->font(), UIFont::systemFontOfSize(14));
    EXPECT_EQ(label->textColor(), UIColor::grayColor());
    EXPECT_EQ(label->attributedText().paragraphStyle->lineSpacing, 2);
    label->setFont(UIFont::systemFontOfSize(17));
    CGSize withSpacing = label->sizeThatFits({ 120, unbounded });
    int gaps = int(std::lround(plain.height / label->font().lineHeight())) - 1;
    EXPECT_NEAR(withSpacing.height - plain.height, 2.0 * gaps, 1);

    label->setText(longText);
    EXPECT_EQ(label->sizeThatFits({ 120, unbounded }), plain);
}

TEST_F(UILabelTest, BaselinesSitWhereTheCentredTextPutsThem)
{
    auto label = UILabel::make();
    label->setText("Zorvanta");
    label->sizeToFit();
    const UIFont& font = label->font();
    EXPECT_NEAR(label->firstBaselineOffsetFromTop(), font.ascender(), 0.5);
    EXPECT_NEAR(label->lastBaselineOffsetFromBottom(), -font.descender(), 0.5);
    label->setFrame(CGRectMake(0, 0, 200, 100));
    EXPECT_NEAR(label->firstBaselineOffsetFromTop(), (100 - font.lineHeight()) / 2 + font.ascender(), 1e-6);
    EXPECT_EQ(UILabel::make()->lastBaselineOffsetFromBottom(), 0);
}

TEST_F(UILabelTest, ChangesAskForARedraw)
{
    auto label = UILabel::make(CGRectMake(0, 0, 100, 20));
    label->setText("a");
    struct Case {
        const char* name;
        std::function<void(UILabel&)> change;
    };
    const Case cases[] = {
        { "text", [](UILabel& l) { l.setText("b"); } },
        { "font", [](UILabel& l) { l.setFont(UIFont::boldSystemFontOfSize(9)); } },
        { "colour", [](UILabel& l) { l.setTextColor(UIColor::redColor()); } },
        { "alignment", [](UILabel& l) { l.setTextAlignment(NSTextAlignment::Center); } },
        { "break mode", [](UILabel& l) { l.setLineBreakMode(NSLineBreakMode::ByTruncatingMiddle); } },
        { "size", [](UILabel& l) { l.setBounds(CGRectMake(0, 0, 50, 20)); } },
    };
    for (auto& testCase : cases) {
        ViewRenderer::imageOfView(*label, 1);
        ASSERT_FALSE(label->needsDisplay()) << testCase.name;
        testCase.change(*label);
        EXPECT_TRUE(label->needsDisplay()) << testCase.name;
    }
}

}
