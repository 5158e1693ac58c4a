#include "platform/ui/CAAnimation.h"

#include "platform/ui/AnimationEngine.h"
#include "platform/ui/CABasicAnimation.h"
#include "platform/ui/CAKeyframeAnimation.h"
#include "platform/ui/CALayer.h"
#include "platform/ui/CASpringAnimation.h"
#include "tests/support/MainRunLoopTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

namespace {

struct Heard {
    std::string what;
    double time;
};

class RecordingDelegate : public CAAnimationDelegate {
public:
    std::vector<Heard> heard;
    std::function<void(CAAnimation&, bool)> onStop;

    void animationDidStart(CAAnimation&) override { heard.push_back({ "start", CACurrentMediaTime() }); }
    void animationDidStopFinished(CAAnimation& animation, bool finished) override
    {
        heard.push_back({ finished ? "stop finished" : "stop interrupted", CACurrentMediaTime() });
        if (onStop)
            onStop(animation, finished);
    }
};

class CAAnimationTest : public MainRunLoopTest {
protected:
    void SetUp() override
    {
        MainRunLoopTest::SetUp();
        layer->setPosition({ 100, 100 });
    }

    static std::shared_ptr<CABasicAnimation> opacity(
        std::optional<double> from, std::optional<double> to, double duration = 1)
    {
        auto animation = CABasicAnimation::make("opacity");
        if (from)
            animation->setFromValue(*from);
        if (to)
            animation->setToValue(*to);
        animation->setDuration(duration);
        return animation;
    }

    double shownOpacity() const { return layer->presentationState().opacity; }
    double shownX() const { return layer->presentationState().position.x; }

    std::shared_ptr<CALayer> layer { CALayer::make() };
};

TEST_F(CAAnimationTest, ShowsTheValueOfTheMomentWhileTheModelStaysAndGoesWhenDone)
{
    layer->addAnimation(opacity(0, 0.5), "fade");
    EXPECT_EQ(shownOpacity(), 0);
    loop.runFor(0.25);
    EXPECT_DOUBLE_EQ(shownOpacity(), 0.125);
    EXPECT_EQ(layer->opacity(), 1);
    EXPECT_EQ(layer->presentationLayer()->opacity(), 0.125);
    loop.runFor(0.75);
    EXPECT_FALSE(layer->hasAnimations());
    EXPECT_EQ(shownOpacity(), 1);
}

struct Ends {
    const char* name;
    std::optional<double> from, to, by;
    double shownHalfway;
};

class CABasicAnimationEnds : public CAAnimationTest, public ::testing::WithParamInterface<Ends> { };

// The model x is 100.
TEST_P(CABasicAnimationEnds, PicksItsEndsFromWhatIsSet)
{
    auto animation = CABasicAnimation::make("position.x");
    auto& ends = GetParam();
    if (ends.from)
        animation->setFromValue(*ends.from);
    if (ends.to)
        animation->setToValue(*ends.to);
    if (ends.by)
        animation->setByValue(*ends.by);
    animation->setDuration(1);
    layer->addAnimation(animation, "move");
    loop.runFor(0.5);
    EXPECT_DOUBLE_EQ(shownX(), ends.shownHalfway);
}

INSTANTIATE_TEST_SUITE_P(All, CABasicAnimationEnds,
    ::testing::Values(Ends { "FromTo", 0, 50, std::nullopt, 25 }, Ends { "FromBy", 0, std::nullopt, 40, 20 },
        Ends { "ByTo", std::nullopt, 50, 40, 30 }, Ends { "FromOnly", 0, std::nullopt, std::nullopt, 50 },
        Ends { "ToOnly", std::nullopt, 0, std::nullopt, 50 }, Ends { "ByOnly", std::nullopt, std::nullopt, 20, 110 },
        Ends { "None", std::nullopt, std::nullopt, std::nullopt, 100 }),
    [](auto& info) { return std::string(info.param.name); });

TEST_F(CAAnimationTest, ValuesOfTheWrongKindChangeNothing)
{
    auto animation = CABasicAnimation::make("opacity");
    animation->setFromValue(CGPointMake(1, 2));
    animation->setToValue(CGPointMake(3, 4));
    layer->addAnimation(animation, "odd");
    loop.runFor(0.1);
    EXPECT_EQ(shownOpacity(), 1);
}

TEST_F(CAAnimationTest, TimingFunctionShapesTheProgress)
{
    auto animation = opacity(0, 1);
    animation->setTimingFunction(CAMediaTimingFunction::functionWithName(kCAMediaTimingFunctionEaseIn));
    layer->addAnimation(animation, "fade");
    loop.runFor(0.5);
    EXPECT_NEAR(shownOpacity(), animation->timingFunction()->valueAtFraction(0.5), 1e-12);
    EXPECT_LT(shownOpacity(), 0.4);
}

struct Fill {
    CAMediaTimingFillMode mode;
    double shownBeforeBegin;
    double shownAfterEnd;
};

std::string fillModeName(CAMediaTimingFillMode mode)
{
    switch (mode) {
    case CAMediaTimingFillMode::Removed:
        return "Removed";
    case CAMediaTimingFillMode::Forwards:
        return "Forwards";
    case CAMediaTimingFillMode::Backwards:
        return "Backwards";
    case CAMediaTimingFillMode::Both:
        return "Both";
    }
    return "";
}

class CAAnimationFill : public CAAnimationTest, public ::testing::WithParamInterface<Fill> { };

// The animation goes from 0.2 to 0.6 between 1 s and 2 s; the model opacity is 1.
TEST_P(CAAnimationFill, ShowsTheEndValuesOutsideItsActiveTimeAsItsFillModeSays)
{
    auto animation = opacity(0.2, 0.6);
    animation->setBeginTime(CACurrentMediaTime() + 1);
    animation->setFillMode(GetParam().mode);
    animation->setRemovedOnCompletion(false);
    layer->addAnimation(animation, "fade");
    loop.runFor(0.5);
    EXPECT_DOUBLE_EQ(shownOpacity(), GetParam().shownBeforeBegin);
    loop.runFor(1);
    EXPECT_DOUBLE_EQ(shownOpacity(), 0.4);
    loop.runFor(1);
    EXPECT_DOUBLE_EQ(shownOpacity(), GetParam().shownAfterEnd);
    EXPECT_TRUE(layer->animationForKey("fade"));
}

INSTANTIATE_TEST_SUITE_P(All, CAAnimationFill,
    ::testing::Values(Fill { CAMediaTimingFillMode::Removed, 1, 1 }, Fill { CAMediaTimingFillMode::Backwards, 0.2, 1 },
        Fill { CAMediaTimingFillMode::Forwards, 1, 0.6 }, Fill { CAMediaTimingFillMode::Both, 0.2, 0.6 }),
    [](auto& info) { return fillModeName(info.param.mode); });

TEST_F(CAAnimationTest, RepeatsAndReversesPassByPass)
{
    auto animation = opacity(0, 1, 0.5);
    animation->setRepeatCount(1.5);
    animation->setAutoreverses(true);
    animation->setFillMode(CAMediaTimingFillMode::Forwards);
    animation->setRemovedOnCompletion(false);
    EXPECT_DOUBLE_EQ(animation->activeDuration(), 1.5);
    layer->addAnimation(animation, "pulse");
    std::vector<double> shown;
    for (int i = 0; i < 6; ++i) {
        loop.runFor(0.25);
        shown.push_back(shownOpacity());
    }
    // Up, top, down, bottom, up, and held at the top where the last half pass ends.
    EXPECT_EQ(shown, (std::vector<double> { 0.5, 1, 0.5, 0, 0.5, 1 }));
}

TEST_F(CAAnimationTest, DelegateHearsTheStartAtTheBeginTimeAndTheEndAtTheEnd)
{
    auto delegate = std::make_shared<RecordingDelegate>();
    auto animation = opacity(0, 1);
    animation->setBeginTime(CACurrentMediaTime() + 0.5);
    animation->setDelegate(delegate);
    layer->addAnimation(animation, "fade");
    loop.runFor(3);
    ASSERT_EQ(delegate->heard.size(), 2u);
    EXPECT_EQ(delegate->heard[0].what, "start");
    EXPECT_DOUBLE_EQ(delegate->heard[0].time, 0.5);
    EXPECT_EQ(delegate->heard[1].what, "stop finished");
    EXPECT_DOUBLE_EQ(delegate->heard[1].time, 1.5);
}

TEST_F(CAAnimationTest, RemovedOrReplacedAnimationStopsUnfinishedOnTheRunLoop)
{
    auto removed = std::make_shared<RecordingDelegate>();
    auto replaced = std::make_shared<RecordingDelegate>();
    auto first = opacity(0, 1);
    first->setDelegate(removed);
    auto second = CABasicAnimation::make("position.x");
    second->setToValue(0.0);
    second->setDuration(1);
    second->setDelegate(replaced);
    layer->addAnimation(first, "fade");
    layer->addAnimation(second, "move");
    loop.runFor(0.5);

    layer->removeAnimationForKey("fade");
    layer->addAnimation(opacity(0, 1), "move");
    EXPECT_EQ(removed->heard.size(), 1u) << "told later, not inside the layer's own change";
    loop.drain();
    ASSERT_EQ(removed->heard.size(), 2u);
    EXPECT_EQ(removed->heard[1].what, "stop interrupted");
    ASSERT_EQ(replaced->heard.size(), 2u);
    EXPECT_EQ(replaced->heard[1].what, "stop interrupted");
    loop.runFor(2);
    EXPECT_EQ(removed->heard.size(), 2u);
    EXPECT_EQ(replaced->heard.size(), 2u);
}

TEST_F(CAAnimationTest, KeptAnimationHoldsItsEndAndStopsOnlyOnce)
{
    auto delegate = std::make_shared<RecordingDelegate>();
    auto animation = opacity(0, 0.3);
    animation->setFillMode(CAMediaTimingFillMode::Forwards);
    animation->setRemovedOnCompletion(false);
    animation->setDelegate(delegate);
    layer->addAnimation(animation, "fade");
    loop.runFor(2);
    EXPECT_DOUBLE_EQ(shownOpacity(), 0.3);
    layer->removeAllAnimations();
    loop.drain();
    EXPECT_EQ(shownOpacity(), 1);
    ASSERT_EQ(delegate->heard.size(), 2u);
    EXPECT_EQ(delegate->heard[1].what, "stop finished");
}

TEST_F(CAAnimationTest, AnimationsWithoutKeysAreTakenOffInTurn)
{
    auto slow = opacity(0, 1, 1);
    auto quick = CABasicAnimation::make("position.x");
    quick->setFromValue(0.0);
    quick->setToValue(10.0);
    quick->setDuration(0.5);
    layer->addAnimation(slow, "");
    layer->addAnimation(quick, "");
    loop.runFor(0.75);
    EXPECT_EQ(shownX(), 100) << "the ended one shows nothing while it waits to be taken off";
    EXPECT_DOUBLE_EQ(shownOpacity(), 0.75);
    loop.runFor(0.5);
    EXPECT_FALSE(layer->hasAnimations());
}

TEST_F(CAAnimationTest, LaterAnimationsShowOverEarlierOnesAndAdditiveOnesAddToThem)
{
    auto under = CABasicAnimation::make("position.x");
    under->setFromValue(0.0);
    under->setToValue(40.0);
    auto over = CABasicAnimation::make("position.x");
    over->setFromValue(0.0);
    over->setToValue(10.0);
    over->setAdditive(true);
    layer->addAnimation(under, "under");
    layer->addAnimation(over, "over");
    loop.runFor(0.125);
    EXPECT_DOUBLE_EQ(shownX(), 20 + 5);
    layer->removeAnimationForKey("under");
    EXPECT_DOUBLE_EQ(shownX(), 100 + 5);
}

TEST_F(CAAnimationTest, TransformsTurnAsTurnsHalfway)
{
    auto animation = CABasicAnimation::make("transform");
    animation->setFromValue(CGAffineTransformScale(CGAffineTransformMakeTranslation(10, 0), 2, 2));
    animation->setToValue(CGAffineTransformMakeRotation(-std::numbers::pi / 2));
    animation->setDuration(1);
    layer->addAnimation(animation, "turn");
    loop.runFor(0.5);
    auto shown = layer->presentationState().transform;
    auto expected = CGAffineTransformConcat(
        CGAffineTransformMakeScale(1.5, 1.5), CGAffineTransformMakeRotation(-std::numbers::pi / 4));
    EXPECT_NEAR(shown.a, expected.a, 1e-12);
    EXPECT_NEAR(shown.b, expected.b, 1e-12);
    EXPECT_NEAR(shown.c, expected.c, 1e-12);
    EXPECT_NEAR(shown.d, expected.d, 1e-12);
    EXPECT_NEAR(shown.tx, 5, 1e-12);
}

TEST_F(CAAnimationTest, ColoursFadeInFromNoneInTheirOwnHue)
{
    auto animation = CABasicAnimation::make("backgroundColor");
    animation->setFromValue(std::optional<UIColor>());
    animation->setToValue(std::optional<UIColor>(UIColor { 1, 0.5, 0, 1 }));
    layer->addAnimation(animation, "tint");
    loop.runFor(0.125);
    EXPECT_EQ(layer->presentationState().backgroundColor, (UIColor { 1, 0.5, 0, 0.5 }));
}

TEST_F(CAAnimationTest, DelegateMayTearDownTheLayerWhenTold)
{
    auto delegate = std::make_shared<RecordingDelegate>();
    std::weak_ptr<CALayer> weakLayer = layer;
    delegate->onStop = [&](CAAnimation&, bool) {
        layer->removeAllAnimations();
        layer.reset();
    };
    auto first = opacity(0, 1, 0.5);
    first->setDelegate(delegate);
    layer->addAnimation(first, "a");
    layer->addAnimation(opacity(0, 1, 2), "b");
    loop.runFor(3);
    EXPECT_TRUE(weakLayer.expired());
    ASSERT_EQ(delegate->heard.size(), 2u);
    EXPECT_EQ(delegate->heard[1].what, "stop finished");
}

TEST_F(CAAnimationTest, LayerThatGoesAwayTakesItsAnimationsUntold)
{
    auto delegate = std::make_shared<RecordingDelegate>();
    auto animation = opacity(0, 1);
    animation->setDelegate(delegate);
    layer->addAnimation(animation, "fade");
    loop.runFor(0.5);
    layer.reset();
    loop.runFor(1);
    EXPECT_EQ(delegate->heard.size(), 1u);
    EXPECT_FALSE(AnimationEngine::shared().hasRunningAnimations());
}

class CAKeyframeAnimationTest : public CAAnimationTest {
protected:
    std::shared_ptr<CAKeyframeAnimation> keyframes(
        CAAnimationCalculationMode mode, std::vector<double> values, std::vector<double> keyTimes = {})
    {
        auto animation = CAKeyframeAnimation::make("position.x");
        animation->setValues({ values.begin(), values.end() });
        animation->setKeyTimes(std::move(keyTimes));
        animation->setCalculationMode(mode);
        animation->setDuration(1);
        layer->addAnimation(animation, "path");
        return animation;
    }

    void expectShownAt(std::vector<double> times, std::vector<double> expected)
    {
        auto shown = shownAt(times);
        ASSERT_EQ(shown.size(), expected.size());
        for (size_t i = 0; i < shown.size(); ++i)
            EXPECT_NEAR(shown[i], expected[i], 1e-9) << "at " << times[i];
    }

    std::vector<double> shownAt(std::vector<double> times)
    {
        std::vector<double> shown;
        double now = 0;
        for (double time : times) {
            loop.runFor(time - now);
            now = time;
            shown.push_back(shownX());
        }
        return shown;
    }
};

TEST_F(CAKeyframeAnimationTest, LinearGoesStraightBetweenValuesAtTheirKeyTimes)
{
    keyframes(CAAnimationCalculationMode::Linear, { 0, 0, 40 }, { 0, 0.25, 0.5 });
    expectShownAt({ 0.125, 0.375, 0.75 }, { 0, 20, 40 });
}

TEST_F(CAKeyframeAnimationTest, KeyTimesThatDoNotFitAreSpreadEvenly)
{
    keyframes(CAAnimationCalculationMode::Linear, { 0, 10, 30 }, { 0, 0.9, 0.1 });
    expectShownAt({ 0.25, 0.75 }, { 5, 20 });
}

TEST_F(CAKeyframeAnimationTest, DiscreteHoldsEachValueUntilTheNextKeyTime)
{
    keyframes(CAAnimationCalculationMode::Discrete, { 1, 2, 3, 4 });
    expectShownAt({ 0.125, 0.375, 0.625, 0.875 }, { 1, 2, 3, 4 });
}

TEST_F(CAKeyframeAnimationTest, PacedMovesAtAnEvenSpeedWhateverTheKeyTimes)
{
    keyframes(CAAnimationCalculationMode::Paced, { 0, 10, 40 }, { 0, 0.9, 1 });
    expectShownAt({ 0.125, 0.5 }, { 5, 20 });
}

TEST_F(CAKeyframeAnimationTest, CubicPassesThroughItsValuesWithoutOvershootingThem)
{
    keyframes(CAAnimationCalculationMode::Cubic, { 0, 0, 30, 40 }, { 0, 0.25, 0.75, 1 });
    std::vector<double> times;
    for (int i = 1; i <= 32; ++i)
        times.push_back(i / 32.0);
    auto shown = shownAt(times);
    EXPECT_EQ(shown[7], 0);
    EXPECT_EQ(shown[23], 30);
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(shown[i], 0) << "held at " << times[i];
    for (size_t i = 8; i < shown.size() - 1; ++i)
        EXPECT_GE(shown[i], shown[i - 1]) << "at " << times[i];
    // Smooth: the middle segment leaves its start at rest instead of running straight (7.5 at this time).
    EXPECT_LT(shown[11], 6.5);
}

TEST_F(CAKeyframeAnimationTest, SegmentTimingFunctionsShapeTheirOwnSegment)
{
    auto animation = CAKeyframeAnimation::make("position.x");
    animation->setValues({ 0.0, 10.0, 20.0 });
    animation->setTimingFunctions({ *CAMediaTimingFunction::functionWithName(kCAMediaTimingFunctionEaseIn),
        *CAMediaTimingFunction::functionWithName(kCAMediaTimingFunctionLinear) });
    animation->setDuration(1);
    layer->addAnimation(animation, "path");
    auto shown = shownAt({ 0.25, 0.75 });
    EXPECT_LT(shown[0], 5);
    EXPECT_DOUBLE_EQ(shown[1], 15);
}

struct Spring {
    double dampingRatio;
    double initialVelocity;
    bool overshoots;
};

class CASpringAnimationProgress : public ::testing::TestWithParam<Spring> { };

TEST_P(CASpringAnimationProgress, SettlesWithinItsDurationAndOvershootsOnlyBelowCriticalDamping)
{
    auto [ratio, velocity, overshoots] = GetParam();
    double highest = 0;
    for (int i = 0; i <= 1000; ++i)
        highest = std::max(highest, CASpringAnimation::springProgress(0.5 * i / 1000, 0.5, ratio, velocity));
    EXPECT_EQ(highest > 1 + 1e-3, overshoots) << "highest " << highest;
    EXPECT_NEAR(CASpringAnimation::springProgress(0.5 * 0.999, 0.5, ratio, velocity), 1, 2e-3);
    EXPECT_EQ(CASpringAnimation::springProgress(0, 0.5, ratio, velocity), 0);
    EXPECT_EQ(CASpringAnimation::springProgress(0.5, 0.5, ratio, velocity), 1);
}

INSTANTIATE_TEST_SUITE_P(All, CASpringAnimationProgress,
    ::testing::Values(Spring { 0.33, 0, true }, Spring { 0.5, 0, true }, Spring { 1, 0, false },
        Spring { 1.5, 0, false }, Spring { 500, 0, false }, Spring { 0.01, 0, true }, Spring { 0.8, 4, true }),
    [](auto& info) {
        auto digits = [](double value) {
            std::string text = std::to_string(value);
            text.erase(text.find_last_not_of('0') + 1);
            if (text.back() == '.')
                text.pop_back();
            std::replace(text.begin(), text.end(), '.', '_');
            return text;
        };
        return "Damping" + digits(info.param.dampingRatio) + "Velocity" + digits(info.param.initialVelocity);
    });

TEST(CASpringAnimation, StartingVelocityGetsItGoingSooner)
{
    for (double ratio : { 0.5, 1.0, 2.0 }) {
        double atRest = CASpringAnimation::springProgress(0.01, 0.5, ratio, 0);
        double pushed = CASpringAnimation::springProgress(0.01, 0.5, ratio, 5);
        EXPECT_GT(pushed, atRest + 0.01) << "ratio " << ratio;
    }
}

}
