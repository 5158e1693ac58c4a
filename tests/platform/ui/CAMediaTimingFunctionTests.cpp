#include "platform/ui/CAMediaTimingFunction.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <string_view>

namespace {

struct NamedCurve {
    std::string_view name;
    CGPoint controlPoint1;
    CGPoint controlPoint2;
};

class NamedTimingFunction : public ::testing::TestWithParam<NamedCurve> { };

TEST_P(NamedTimingFunction, HasItsControlPointsAndRunsFromZeroToOneWithoutGoingBack)
{
    auto function = CAMediaTimingFunction::functionWithName(GetParam().name);
    ASSERT_TRUE(function);
    EXPECT_EQ(function->controlPointAtIndex(0), CGPointMake(0, 0));
    EXPECT_EQ(function->controlPointAtIndex(1), GetParam().controlPoint1);
    EXPECT_EQ(function->controlPointAtIndex(2), GetParam().controlPoint2);
    EXPECT_EQ(function->controlPointAtIndex(3), CGPointMake(1, 1));
    EXPECT_EQ(function->valueAtFraction(0), 0);
    EXPECT_EQ(function->valueAtFraction(1), 1);
    double previous = 0;
    for (int i = 1; i <= 100; ++i) {
        double value = function->valueAtFraction(i / 100.0);
        EXPECT_GE(value, previous) << "at " << i / 100.0;
        previous = value;
    }
}

INSTANTIATE_TEST_SUITE_P(All, NamedTimingFunction,
    ::testing::Values(NamedCurve { kCAMediaTimingFunctionLinear, { 0, 0 }, { 1, 1 } },
        NamedCurve { kCAMediaTimingFunctionEaseIn, { 0.42, 0 }, { 1, 1 } },
        NamedCurve { kCAMediaTimingFunctionEaseOut, { 0, 0 }, { 0.58, 1 } },
        NamedCurve { kCAMediaTimingFunctionEaseInEaseOut, { 0.42, 0 }, { 0.58, 1 } },
        NamedCurve { kCAMediaTimingFunctionDefault, { 0.25, 0.1 }, { 0.25, 1 } }),
    [](auto& info) { return std::string(info.param.name); });

TEST(CAMediaTimingFunction, UnknownNameGivesNone)
{
    EXPECT_FALSE(CAMediaTimingFunction::functionWithName("bouncy"));
    EXPECT_FALSE(CAMediaTimingFunction::functionWithName(""));
}

TEST(CAMediaTimingFunction, CurvesLagOrLeadTheLinearOneAsTheirNamesSay)
{
    auto value = [](std::string_view name, double x) {
        return CAMediaTimingFunction::functionWithName(name)->valueAtFraction(x);
    };
    EXPECT_DOUBLE_EQ(value(kCAMediaTimingFunctionLinear, 0.3), 0.3);
    EXPECT_LT(value(kCAMediaTimingFunctionEaseIn, 0.5), 0.5);
    EXPECT_GT(value(kCAMediaTimingFunctionEaseOut, 0.5), 0.5);
    // Symmetric about the middle.
    for (double x : { 0.1, 0.25, 0.4 })
        EXPECT_NEAR(
            value(kCAMediaTimingFunctionEaseInEaseOut, x) + value(kCAMediaTimingFunctionEaseInEaseOut, 1 - x), 1, 1e-9);
    EXPECT_NEAR(value(kCAMediaTimingFunctionEaseInEaseOut, 0.5), 0.5, 1e-9);
}

TEST(CAMediaTimingFunction, SolvesTheCurveForTimeEvenWhereItsSlopeVanishes)
{
    // The last curve stands still in x halfway along its parameter, where Newton's method cannot go on.
    for (auto function : { CAMediaTimingFunction::functionWithControlPoints(0.42, 0, 0.58, 1),
             CAMediaTimingFunction::functionWithControlPoints(0.9, -0.3, 0.1, 1.4),
             CAMediaTimingFunction::functionWithControlPoints(1, 0, 0, 1) }) {
        for (int i = 1; i < 20; ++i) {
            double s = i / 20.0, inverse = 1 - s;
            auto coordinate = [&](double p1, double p2) {
                return 3 * inverse * inverse * s * p1 + 3 * inverse * s * s * p2 + s * s * s;
            };
            double x = coordinate(function.controlPoint1.x, function.controlPoint2.x);
            double y = coordinate(function.controlPoint1.y, function.controlPoint2.y);
            EXPECT_NEAR(function.valueAtFraction(x), y, 1e-6) << "at s = " << s;
        }
    }
}

TEST(CAMediaTimingFunction, KeepsTimeInsideTheCurve)
{
    auto function = CAMediaTimingFunction::functionWithControlPoints(-1, 0.2, 3, 0.8);
    EXPECT_EQ(function.controlPoint1, CGPointMake(0, 0.2));
    EXPECT_EQ(function.controlPoint2, CGPointMake(1, 0.8));
    EXPECT_EQ(function.valueAtFraction(-0.5), 0);
    EXPECT_EQ(function.valueAtFraction(1.5), 1);
    EXPECT_EQ(function.valueAtFraction(std::nan("")), 0);
}

TEST(CAMediaTimingFunction, FunctionsAreEqualByTheirControlPoints)
{
    auto easeInOut = CAMediaTimingFunction::functionWithName(kCAMediaTimingFunctionEaseInEaseOut);
    EXPECT_EQ(easeInOut, CAMediaTimingFunction::functionWithControlPoints(0.42, 0, 0.58, 1));
    EXPECT_NE(easeInOut, CAMediaTimingFunction::functionWithName(kCAMediaTimingFunctionDefault));
}

}
