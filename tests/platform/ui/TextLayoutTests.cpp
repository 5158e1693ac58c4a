#include "platform/ui/TextLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr double unbounded = std::numeric_limits<double>::infinity();
const char* const longText = "The quick brown fox jumps over the lazy dog near the riverbank";

TextStyle style(NSLineBreakMode mode, int lines, double spacing = 0)
{
    return { UIFont::systemFontOfSize(17), NSTextAlignment::Natural, mode, lines, spacing };
}

TEST(TextLayout, LinesWrapAndTheLastShownLineFollowsTheBreakMode)
{
    struct Case {
        const char* name;
        NSLineBreakMode mode;
        int lines;
        CGSize box;
        int expectedLines;
        bool isTruncated;
    };
    const Case cases[] = {
        { "one line, tail", NSLineBreakMode::ByTruncatingTail, 1, { 120, unbounded }, 1, true },
        { "one line, middle", NSLineBreakMode::ByTruncatingMiddle, 1, { 120, unbounded }, 1, true },
        { "one line, head", NSLineBreakMode::ByTruncatingHead, 1, { 120, unbounded }, 1, true },
        { "one line, clipped", NSLineBreakMode::ByClipping, 1, { 120, unbounded }, 1, false },
        { "unlimited wrap", NSLineBreakMode::ByWordWrapping, 0, { 120, unbounded }, 5, false },
        { "two lines, tail", NSLineBreakMode::ByTruncatingTail, 2, { 120, unbounded }, 2, true },
        { "two lines, wrap", NSLineBreakMode::ByWordWrapping, 2, { 120, unbounded }, 2, true },
        { "height for three", NSLineBreakMode::ByTruncatingTail, 0, { 120, 62 }, 3, true },
        { "wide enough", NSLineBreakMode::ByTruncatingTail, 1, { 2000, unbounded }, 1, false },
    };
    TextLayout oneLine("Hg", style(NSLineBreakMode::ByWordWrapping, 1), { unbounded, unbounded });
    double lineHeight = oneLine.size().height;
    for (auto& testCase : cases) {
        TextLayout layout(longText, style(testCase.mode, testCase.lines), testCase.box);
        EXPECT_EQ(layout.lineCount(), testCase.expectedLines) << testCase.name;
        EXPECT_EQ(layout.isTruncated(), testCase.isTruncated) << testCase.name;
        EXPECT_NEAR(layout.size().height, lineHeight * testCase.expectedLines, 0.01) << testCase.name;
        if (testCase.mode != NSLineBreakMode::ByClipping) {
            EXPECT_LE(layout.size().width, testCase.box.width) << testCase.name;
        }
    }
}

TEST(TextLayout, LineSpacingGoesBetweenLinesAndBaselinesFollowTheLines)
{
    TextLayout tight(longText, style(NSLineBreakMode::ByWordWrapping, 2), { 120, unbounded });
    TextLayout spaced(longText, style(NSLineBreakMode::ByWordWrapping, 2, 2), { 120, unbounded });
    EXPECT_NEAR(spaced.size().height - tight.size().height, 2, 0.01);
    EXPECT_NEAR(tight.lastBaseline() - tight.firstBaseline(), tight.size().height / 2, 0.01);
    EXPECT_NEAR(tight.firstBaseline(), UIFont::systemFontOfSize(17).ascender(), 0.01);

    TextLayout empty("", style(NSLineBreakMode::ByWordWrapping, 0), { 100, 100 });
    EXPECT_EQ(empty.size(), CGSizeZero);
}

}
