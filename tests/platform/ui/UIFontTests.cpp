#include "platform/ui/UIFont.h"

#include "platform/ui/TextContext.h"

#include <gtest/gtest.h>

namespace {

TEST(UIFont, PlatformNamesMapOntoInstalledFaces)
{
    struct Case {
        std::optional<UIFont> font;
        const char* family;
        bool isBold;
    };
    const Case cases[] = {
        { UIFont::systemFontOfSize(17), "Liberation Sans", false },
        { UIFont::boldSystemFontOfSize(15), "Liberation Sans", true },
        { UIFont::systemFontOfSize(15, UIFontWeightSemibold), "Liberation Sans", true },
        { UIFont::fontWithName("ArialRoundedMTBold", 17), "Comfortaa", true },
        { UIFont::fontWithName("HelveticaNeue-Bold", 12), "Liberation Sans", true },
        { UIFont::fontWithName("Menlo-Regular", 12), "Liberation Mono", false },
        { UIFont::fontWithName("DejaVu Serif", 12), "DejaVu Serif", false },
    };
    for (auto& testCase : cases) {
        ASSERT_TRUE(testCase.font) << testCase.family;
        EXPECT_EQ(TextContext::resolvedFamily(*testCase.font), testCase.family) << testCase.font->fontName();
        EXPECT_EQ(TextContext::resolvesToBoldFace(*testCase.font), testCase.isBold) << testCase.font->fontName();
    }
    EXPECT_EQ(UIFont::fontWithName("ArialRoundedMTBold", 17)->fontName(), "ArialRoundedMTBold");
    EXPECT_FALSE(UIFont::fontWithName("NoSuchFont-Regular", 12));
    EXPECT_FALSE(UIFont::fontWithName("", 12));
}

TEST(UIFont, MetricsScaleWithTheSizeAndTextMeasuresWider)
{
    auto small = UIFont::systemFontOfSize(10);
    auto large = small.fontWithSize(20);
    EXPECT_GT(small.ascender(), 0);
    EXPECT_LT(small.descender(), 0);
    EXPECT_NEAR(small.ascender() - small.descender(), small.lineHeight(), 1e-9);
    EXPECT_NEAR(large.lineHeight(), 2 * small.lineHeight(), 0.05);
    EXPECT_NEAR(large.sizeOfString("Zorvanta").width, 2 * small.sizeOfString("Zorvanta").width, 0.05);
    EXPECT_GT(small.sizeOfString("Zorvanta Search").width, small.sizeOfString("Zorvanta").width);
    EXPECT_EQ(small.sizeOfString(""), CGSizeZero);
    EXPECT_GT(UIFont::boldSystemFontOfSize(10).sizeOfString("Zorvanta").width, small.sizeOfString("Zorvanta").width);
    EXPECT_EQ(UIFont::systemFontOfSize(-3).pointSize(), 0);
}

}
