#include "platform/graphics/CGAffineTransform.h"

#include <gtest/gtest.h>

#include <numbers>

namespace {

void expectRectNear(CGRect actual, CGRect expected)
{
    EXPECT_NEAR(actual.origin.x, expected.origin.x, 1e-9);
    EXPECT_NEAR(actual.origin.y, expected.origin.y, 1e-9);
    EXPECT_NEAR(actual.size.width, expected.size.width, 1e-9);
    EXPECT_NEAR(actual.size.height, expected.size.height, 1e-9);
}

TEST(CGAffineTransform, StepsApplyBeforeTheTransformTheyAreAddedTo)
{
    CGAffineTransform scale = CGAffineTransformMakeScale(2, 3);
    // Translate adds a step that happens first: (1, 1) + (10, 0), then scaled.
    CGPoint p = CGPointApplyAffineTransform(CGPointMake(1, 1), CGAffineTransformTranslate(scale, 10, 0));
    EXPECT_EQ(p, CGPointMake(22, 3));
    // Concat applies its first argument first.
    CGAffineTransform concat
        = CGAffineTransformConcat(CGAffineTransformMakeTranslation(10, 0), CGAffineTransformMakeScale(2, 3));
    EXPECT_EQ(CGPointApplyAffineTransform(CGPointMake(1, 1), concat), CGPointMake(22, 3));
    EXPECT_EQ(CGSizeApplyAffineTransform(CGSizeMake(1, 1), concat), CGSizeMake(2, 3));
}

TEST(CGAffineTransform, RotationInvertAndRectangleBoundingBox)
{
    CGAffineTransform quarter = CGAffineTransformMakeRotation(std::numbers::pi / 2);
    CGPoint turned = CGPointApplyAffineTransform(CGPointMake(1, 0), quarter);
    EXPECT_NEAR(turned.x, 0, 1e-12);
    EXPECT_NEAR(turned.y, 1, 1e-12);
    expectRectNear(CGRectApplyAffineTransform(CGRectMake(0, 0, 2, 3), quarter), CGRectMake(-3, 0, 3, 2));

    CGAffineTransform t
        = CGAffineTransformTranslate(CGAffineTransformRotate(CGAffineTransformMakeScale(2, 4), 0.3), 5, -7);
    CGAffineTransform roundTrip = CGAffineTransformConcat(t, CGAffineTransformInvert(t));
    for (double value : { roundTrip.a - 1, roundTrip.b, roundTrip.c, roundTrip.d - 1, roundTrip.tx, roundTrip.ty })
        EXPECT_NEAR(value, 0, 1e-12);
    CGAffineTransform singular = CGAffineTransformMakeScale(0, 1);
    EXPECT_EQ(CGAffineTransformInvert(singular), singular);
    EXPECT_TRUE(CGAffineTransformIsIdentity(CGAffineTransformIdentity));
}

}
