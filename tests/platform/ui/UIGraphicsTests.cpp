#include "platform/ui/UIGraphics.h"

#include "platform/graphics/UIImage.h"

#include <gtest/gtest.h>

namespace {

TEST(UIGraphics, ImageContextsNestAndGiveTheirPictures)
{
    EXPECT_EQ(UIGraphicsGetCurrentContext(), nullptr);
    EXPECT_EQ(UIGraphicsGetImageFromCurrentImageContext(), nullptr);
    UIGraphicsBeginImageContextWithOptions({ 10, 5 }, true, 2);
    auto* outer = UIGraphicsGetCurrentContext();
    ASSERT_TRUE(outer);
    outer->fillRect(CGRectMake(0, 0, 10, 5), UIColor::redColor());
    UIGraphicsBeginImageContext({ 3, 3 });
    EXPECT_NE(UIGraphicsGetCurrentContext(), outer);
    EXPECT_EQ(UIGraphicsGetImageFromCurrentImageContext()->size(), CGSizeMake(3, 3));
    UIGraphicsEndImageContext();
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    UIGraphicsEndImageContext();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->scale(), 2);
    EXPECT_EQ(image->cgImage()->width(), 20);
    EXPECT_EQ(image->cgImage()->pixelAt(5, 5), (CGPixel { 255, 0, 0, 255 }));
    EXPECT_EQ(UIGraphicsGetCurrentContext(), nullptr);

    // A context without pixels is none at all.
    UIGraphicsBeginImageContext({ 0, 10 });
    EXPECT_EQ(UIGraphicsGetCurrentContext(), nullptr);
    UIGraphicsEndImageContext();
}

TEST(UIGraphics, AScopedContextIsMadeOnlyWhenAskedFor)
{
    int made = 0;
    {
        UIGraphicsContextScope scope([&] {
            made++;
            return CGBitmapContext::make({ 4, 4 }, false, 1);
        });
        EXPECT_EQ(scope.madeContext(), nullptr);
        EXPECT_TRUE(UIGraphicsGetCurrentContext());
        EXPECT_EQ(UIGraphicsGetCurrentContext(), scope.madeContext().get());
        UIGraphicsBeginImageContext({ 1, 1 });
    }
    EXPECT_EQ(made, 1);
    EXPECT_EQ(UIGraphicsGetCurrentContext(), nullptr);
}

}
