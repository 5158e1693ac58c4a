#include "platform/graphics/CGRect.h"

#include <gtest/gtest.h>

namespace {

TEST(CGRect, FunctionsReadNegativeSizesAsTheStandardisedRectangle)
{
    CGRect flipped = CGRectMake(10, 10, -4, -6);
    EXPECT_EQ(CGRectStandardize(flipped), CGRectMake(6, 4, 4, 6));
    EXPECT_EQ(CGRectGetMinX(flipped), 6);
    EXPECT_EQ(CGRectGetMaxY(flipped), 10);
    EXPECT_EQ(CGRectIntegral(CGRectMake(0.5, -0.5, -1.2, 1.2)), CGRectMake(-1, -1, 2, 2));
    EXPECT_EQ(CGRectInset(flipped, 1, 2), CGRectMake(7, 6, 2, 2));
    EXPECT_TRUE(CGRectContainsPoint(flipped, CGPointMake(6, 4)));
}

TEST(CGRect, IntersectionUnionAndContainmentFollowTheEdges)
{
    CGRect a = CGRectMake(0, 0, 10, 10);
    CGRect b = CGRectMake(5, 5, 10, 10);
    EXPECT_EQ(CGRectIntersection(a, b), CGRectMake(5, 5, 5, 5));
    EXPECT_EQ(CGRectUnion(a, b), CGRectMake(0, 0, 15, 15));
    EXPECT_TRUE(CGRectIsNull(CGRectIntersection(a, CGRectMake(20, 0, 1, 1))));
    EXPECT_EQ(CGRectUnion(CGRectNull, b), b);
    EXPECT_TRUE(CGRectIsNull(CGRectInset(a, 6, 0)));
    // Touching edges meet in an empty rectangle but do not intersect.
    EXPECT_FALSE(CGRectIntersectsRect(a, CGRectMake(10, 0, 5, 5)));
    EXPECT_TRUE(CGRectContainsRect(a, CGRectMake(2, 2, 8, 8)));
    EXPECT_FALSE(CGRectContainsRect(a, b));
    EXPECT_FALSE(CGRectContainsPoint(a, CGPointMake(10, 5)));
}

}
