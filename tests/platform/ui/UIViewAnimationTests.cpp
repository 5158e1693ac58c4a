#include "platform/ui/UIViewAnimation.h"

#include "platform/graphics/UIImage.h"
#include "platform/ui/AnimationEngine.h"
#include "platform/ui/CALayer.h"
#include "platform/ui/UIView.h"
#include "tests/support/MainRunLoopTest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Completed {
    bool finished;
    double time;
    friend bool operator==(const Completed&, const Completed&) = default;
};

std::ostream& operator<<(std::ostream& stream, const Completed& completed)
{
    return stream << (completed.finished ? "finished" : "interrupted") << " at " << completed.time;
}

double easeInOut(double x)
{
    return CAMediaTimingFunction::functionWithName(kCAMediaTimingFunctionEaseInEaseOut)->valueAtFraction(x);
}

// Puts its one subview on its right half at every layout pass.
class SplitView : public UIView {
public:
    static std::shared_ptr<SplitView> make(CGRect frame) { return finishMaking(new SplitView(frame)); }

    void layoutSubviews() override
    {
        UIView::layoutSubviews();
        CGRect bounds = this->bounds();
        subviews().front()->setFrame(CGRectMake(bounds.size.width / 2, 0, bounds.size.width / 2, bounds.size.height));
    }

private:
    explicit SplitView(CGRect frame)
        : UIView(frame)
    {
    }
};

class UIViewAnimationTest : public MainRunLoopTest {
protected:
    void TearDown() override
    {
        UIViewAnimation::setAnimationsEnabled(true);
        MainRunLoopTest::TearDown();
    }

    UIViewAnimation::Completion record()
    {
        return [this](bool finished) { completed.push_back({ finished, CACurrentMediaTime() }); };
    }

    CALayerState shown() const { return view->layer().presentationState(); }

    std::shared_ptr<UIView> view { UIView::make(CGRectMake(0, 0, 100, 100)) };
    std::vector<Completed> completed;
};

TEST_F(UIViewAnimationTest, ModelTakesTheFinalValueAtOnceWhileTheLayerShowsTheWayThere)
{
    CGRect final = CGRectMake(100, 0, 200, 100);
    UIViewAnimation::animateWithDuration(
        1, [&] { view->setFrame(final); }, record());
    EXPECT_EQ(view->frame(), final);
    EXPECT_EQ(shown().frame(), CGRectMake(0, 0, 100, 100));

    loop.runFor(0.25);
    double progress = easeInOut(0.25);
    CGRect halfway = shown().frame();
    EXPECT_NEAR(halfway.origin.x, 100 * progress, 1e-9);
    EXPECT_NEAR(halfway.size.width, 100 + 100 * progress, 1e-9);
    EXPECT_TRUE(completed.empty());

    loop.runFor(0.75);
    EXPECT_EQ(completed, (std::vector<Completed> { { true, 1 } })) << "once for the block, though two keys animated";
    EXPECT_FALSE(view->layer().hasAnimations());
    EXPECT_EQ(shown().frame(), final);
}

struct Curve {
    UIViewAnimationOptions option;
    const char* name;
};

class UIViewAnimationCurves : public UIViewAnimationTest, public ::testing::WithParamInterface<Curve> { };

TEST_P(UIViewAnimationCurves, CurveOptionShapesTheProgress)
{
    UIViewAnimation::animateWithDuration(1, 0, GetParam().option, [&] { view->setAlpha(0); });
    loop.runFor(0.25);
    double progress = std::string(GetParam().name) == "linear"
        ? 0.25
        : CAMediaTimingFunction::functionWithName(GetParam().name)->valueAtFraction(0.25);
    EXPECT_NEAR(shown().opacity, 1 - progress, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(All, UIViewAnimationCurves,
    ::testing::Values(Curve { UIViewAnimationOptionCurveEaseInOut, "easeInEaseOut" },
        Curve { UIViewAnimationOptionCurveEaseIn, "easeIn" }, Curve { UIViewAnimationOptionCurveEaseOut, "easeOut" },
        Curve { UIViewAnimationOptionCurveLinear, "linear" }),
    [](auto& info) { return std::string(info.param.name); });

TEST_F(UIViewAnimationTest, DelayedAnimationShowsTheStartValueUntilItBegins)
{
    UIViewAnimation::animateWithDuration(
        0.5, 0.5, UIViewAnimationOptionCurveLinear, [&] { view->setAlpha(0); }, record());
    loop.runFor(0.25);
    EXPECT_EQ(view->alpha(), 0);
    EXPECT_EQ(shown().opacity, 1);
    loop.runFor(0.5);
    EXPECT_DOUBLE_EQ(shown().opacity, 0.5);
    loop.runFor(0.5);
    EXPECT_EQ(completed, (std::vector<Completed> { { true, 1 } }));
}

struct Interruption {
    const char* name;
    UIViewAnimationOptions options;
    double shownAtTheStartOfTheSecond;
};

class UIViewAnimationInterruption : public UIViewAnimationTest, public ::testing::WithParamInterface<Interruption> { };

TEST_P(UIViewAnimationInterruption, NewAnimationOfThePropertyEndsTheOldOneUnfinished)
{
    UIViewAnimation::animateWithDuration(
        1, 0, UIViewAnimationOptionCurveLinear,
        [&] {
            view->setCenter({ 150, 50 });
        },
        record());
    loop.runFor(0.5);
    EXPECT_DOUBLE_EQ(shown().position.x, 100);

    UIViewAnimation::animateWithDuration(
        1, 0, UIViewAnimationOptionCurveLinear | GetParam().options,
        [&] {
            view->setCenter({ 250, 50 });
        },
        record());
    EXPECT_DOUBLE_EQ(shown().position.x, GetParam().shownAtTheStartOfTheSecond);
    loop.drain();
    EXPECT_EQ(completed, (std::vector<Completed> { { false, 0.5 } }));
    loop.runFor(1);
    EXPECT_EQ(completed.back(), (Completed { true, 1.5 }));
}

// Without beginning from the current state it starts from where the earlier animation was going.
INSTANTIATE_TEST_SUITE_P(All, UIViewAnimationInterruption,
    ::testing::Values(Interruption { "FromWhereItWasGoing", UIViewAnimationOptionNone, 150 },
        Interruption { "FromCurrentState", UIViewAnimationOptionBeginFromCurrentState, 100 }),
    [](auto& info) { return std::string(info.param.name); });

TEST_F(UIViewAnimationTest, BlockWithoutChangesOrDurationCompletesOnTheNextTurn)
{
    UIViewAnimation::animateWithDuration(
        1, [&] { view->setAlpha(1); }, record());
    UIViewAnimation::animateWithDuration(
        0, [&] { view->setAlpha(0.5); }, record());
    EXPECT_EQ(shown().opacity, 0.5);
    EXPECT_FALSE(view->layer().hasAnimations());
    EXPECT_TRUE(completed.empty());
    loop.drain();
    EXPECT_EQ(completed, (std::vector<Completed> { { true, 0 }, { true, 0 } }));
}

TEST_F(UIViewAnimationTest, NestedBlockTakesTheOuterTimingUnlessItOverridesIt)
{
    auto other = UIView::make(CGRectMake(0, 0, 10, 10));
    std::vector<Completed> inner;
    UIViewAnimation::animateWithDuration(
        1, 0, UIViewAnimationOptionCurveLinear,
        [&] {
            view->setAlpha(0);
            UIViewAnimation::animateWithDuration(
                0.2, 0, UIViewAnimationOptionCurveEaseIn,
                [&] {
                    view->setCenter({ 150, 50 });
                },
                [&](bool finished) {
                    inner.push_back({ finished, CACurrentMediaTime() });
                });
            UIViewAnimation::animateWithDuration(
                0.2, 0,
                UIViewAnimationOptionCurveEaseIn | UIViewAnimationOptionOverrideInheritedDuration
                    | UIViewAnimationOptionOverrideInheritedCurve,
                [&] { other->setAlpha(0); },
                [&](bool finished) {
                    inner.push_back({ finished, CACurrentMediaTime() });
                });
        },
        record());
    loop.runFor(0.1);
    EXPECT_DOUBLE_EQ(shown().position.x, 60) << "inherited: 1 s, linear";
    double easedIn = CAMediaTimingFunction::functionWithName(kCAMediaTimingFunctionEaseIn)->valueAtFraction(0.5);
    EXPECT_NEAR(other->layer().presentationState().opacity, 1 - easedIn, 1e-9) << "its own: 0.2 s, ease in";
    loop.runFor(1);
    EXPECT_EQ(inner, (std::vector<Completed> { { true, 0.2 }, { true, 1 } }));
    EXPECT_EQ(completed, (std::vector<Completed> { { true, 1 } }));
}

TEST_F(UIViewAnimationTest, ChangesWithoutAnimationHappenAtOnceInsideABlock)
{
    UIViewAnimation::animateWithDuration(1, [&] {
        view->setCenter({ 150, 50 });
        UIViewAnimation::performWithoutAnimation([&] { view->setAlpha(0.5); });
    });
    EXPECT_EQ(shown().opacity, 0.5);
    EXPECT_EQ(shown().position.x, 50);

    UIViewAnimation::setAnimationsEnabled(false);
    UIViewAnimation::animateWithDuration(
        1, [&] { view->setAlpha(0); }, record());
    EXPECT_EQ(shown().opacity, 0);
    loop.drain();
    EXPECT_EQ(completed, (std::vector<Completed> { { true, 0 } }));
}

TEST_F(UIViewAnimationTest, SpringOvershootsOnlyWhenUnderdampedAndSettlesInItsDuration)
{
    auto stiff = UIView::make(CGRectMake(0, 0, 100, 100));
    UIViewAnimation::animateWithDuration(
        0.4, 0, 0.5, 0, UIViewAnimationOptionNone,
        [&] {
            view->setCenter({ 150, 50 });
        },
        record());
    UIViewAnimation::animateWithDuration(0.4, 0, 500, 0, UIViewAnimationOptionNone, [&] {
        stiff->setCenter({ 150, 50 });
    });
    double highest = 0, highestStiff = 0;
    for (int frame = 0; frame < 24; ++frame) {
        loop.runFor(1.0 / 60);
        highest = std::max(highest, shown().position.x);
        highestStiff = std::max(highestStiff, stiff->layer().presentationState().position.x);
    }
    EXPECT_GT(highest, 155);
    EXPECT_LE(highestStiff, 150);
    EXPECT_GT(highestStiff, 149);
    loop.runFor(0.1);
    EXPECT_EQ(completed.size(), 1u);
    EXPECT_EQ(shown().position.x, 150);
}

TEST_F(UIViewAnimationTest, KeyframesHoldUntilTheirStartAndArriveAtTheirEnd)
{
    auto other = UIView::make(CGRectMake(0, 0, 10, 10));
    UIViewAnimation::animateKeyframesWithDuration(
        1, 0, UIViewKeyframeAnimationOptionCalculationModeLinear,
        [&] {
            UIViewAnimation::addKeyframeWithRelativeStartTime(0.25, 0.25, [&] { view->setCenter({ 150, 50 }); });
            UIViewAnimation::addKeyframeWithRelativeStartTime(0.5, 0.5, [&] {
                view->setCenter({ 150, 150 });
                UIViewAnimation::performWithoutAnimation([&] { other->setAlpha(0.5); });
            });
            view->setAlpha(0);
        },
        record());
    EXPECT_EQ(view->center(), CGPointMake(150, 150));
    EXPECT_EQ(other->layer().presentationState().opacity, 0.5);
    std::vector<CGPoint> centers;
    for (int i = 0; i < 4; ++i) {
        loop.runFor(0.125);
        centers.push_back(shown().position);
        if (i == 1) {
            EXPECT_DOUBLE_EQ(shown().opacity, 0.75) << "a change outside keyframes spans the whole block";
        }
    }
    loop.runFor(0.25);
    centers.push_back(shown().position);
    EXPECT_EQ(centers, (std::vector<CGPoint> { { 50, 50 }, { 50, 50 }, { 100, 50 }, { 150, 50 }, { 150, 100 } }));
    loop.runFor(0.5);
    EXPECT_EQ(completed, (std::vector<Completed> { { true, 1 } }));
}

TEST_F(UIViewAnimationTest, CommitAnimatesWithTheSettingsMadeBeforeIt)
{
    UIViewAnimation::beginAnimations();
    view->setCenter({ 150, 50 });
    UIViewAnimation::setAnimationDuration(1);
    UIViewAnimation::setAnimationCurve(UIViewAnimationCurve::Linear);
    UIViewAnimation::setAnimationDidStopCallback(record());
    UIViewAnimation::commitAnimations();
    UIViewAnimation::beginAnimations();
    view->setAlpha(0);
    UIViewAnimation::commitAnimations();
    loop.runFor(0.1);
    EXPECT_DOUBLE_EQ(shown().position.x, 60);
    EXPECT_NEAR(shown().opacity, 0.5, 1e-9) << "0.2 s and ease in and out unless set";
    loop.runFor(0.9);
    EXPECT_EQ(completed, (std::vector<Completed> { { true, 1 } }));
}

TEST_F(UIViewAnimationTest, LayoutPassInsideABlockAnimatesTheFramesItSets)
{
    auto split = SplitView::make(CGRectMake(0, 0, 100, 100));
    auto half = UIView::make();
    half->setAutoresizingMask(UIViewAutoresizingFlexibleHeight);
    split->addSubview(half);
    split->layoutIfNeeded();
    EXPECT_EQ(half->frame(), CGRectMake(50, 0, 50, 100));

    UIViewAnimation::animateWithDuration(1, 0, UIViewAnimationOptionCurveLinear, [&] {
        split->setBounds(CGRectMake(0, 0, 200, 200));
        split->layoutIfNeeded();
    });
    EXPECT_EQ(half->frame(), CGRectMake(100, 0, 100, 200));
    loop.runFor(0.5);
    EXPECT_EQ(half->layer().presentationState().frame(), CGRectMake(75, 0, 75, 150));
}

TEST_F(UIViewAnimationTest, CrossDissolveShowsTheOldLookFadingOverTheNew)
{
    view->setBackgroundColor(UIColor::redColor());
    UIViewAnimation::transitionWithView(
        view, 0.5, UIViewAnimationOptionTransitionCrossDissolve,
        [&] { view->setBackgroundColor(UIColor::systemBlueColor()); }, record());
    EXPECT_EQ(shown().backgroundColor, UIColor::systemBlueColor()) << "the change itself happens at once";
    auto before = view->layer().transitionSnapshot();
    ASSERT_TRUE(before);
    EXPECT_EQ(before->size(), CGSizeMake(100, 100));
    EXPECT_EQ(shown().transitionSnapshotOpacity, 1);
    loop.runFor(0.25);
    EXPECT_NEAR(shown().transitionSnapshotOpacity, 0.5, 1e-9);
    loop.runFor(0.25);
    EXPECT_FALSE(view->layer().transitionSnapshot());
    EXPECT_EQ(completed, (std::vector<Completed> { { true, 0.5 } }));
}

TEST_F(UIViewAnimationTest, TransitionFromViewSwapsTheViewsUnderADissolveOfTheirSuperview)
{
    auto container = UIView::make(CGRectMake(0, 0, 100, 100));
    auto below = UIView::make(), from = UIView::make(), to = UIView::make(), above = UIView::make();
    for (auto& subview : { below, from, above })
        container->addSubview(subview);
    UIViewAnimation::transitionFromView(from, to, 0.3, UIViewAnimationOptionTransitionCrossDissolve, record());
    EXPECT_EQ(container->subviews(), (std::vector<std::shared_ptr<UIView>> { below, to, above }));
    EXPECT_FALSE(from->superview());
    EXPECT_TRUE(container->layer().transitionSnapshot());
    loop.runFor(0.3);
    EXPECT_EQ(completed, (std::vector<Completed> { { true, 0.3 } }));

    UIViewAnimation::transitionFromView(to, below, 0.3, UIViewAnimationOptionTransitionCrossDissolve, record());
    EXPECT_EQ(container->subviews(), (std::vector<std::shared_ptr<UIView>> { below, above })) << "already there: stays";
}

TEST_F(UIViewAnimationTest, RemovedAnimationsCompleteUnfinishedAndRepeatingOnesOnlyThen)
{
    UIViewAnimation::animateWithDuration(
        0.5, 0, UIViewAnimationOptionRepeat | UIViewAnimationOptionAutoreverse, [&] { view->setAlpha(0); }, record());
    loop.runFor(0.75);
    EXPECT_DOUBLE_EQ(shown().opacity, 0.5);
    EXPECT_TRUE(completed.empty());
    EXPECT_TRUE(UIViewAnimation::hasRunningAnimations());
    view->layer().removeAllAnimations();
    loop.drain();
    EXPECT_EQ(completed, (std::vector<Completed> { { false, 0.75 } }));
    EXPECT_FALSE(UIViewAnimation::hasRunningAnimations());
}

TEST_F(UIViewAnimationTest, CompletionMayTakeTheAnimatedViewAway)
{
    auto container = UIView::make(CGRectMake(0, 0, 100, 100));
    container->addSubview(view);
    std::weak_ptr<UIView> weakView = view;
    UIViewAnimation::animateWithDuration(
        0.5, [&] { view->setAlpha(0); },
        [&](bool) {
            view->removeFromSuperview();
            view.reset();
            UIViewAnimation::animateWithDuration(
                0.5, [&] { container->setAlpha(0); }, record());
        });
    loop.runFor(1);
    EXPECT_TRUE(weakView.expired());
    EXPECT_EQ(completed, (std::vector<Completed> { { true, 1 } }));

    // A view that goes away mid-animation takes its animations with it; its completion never runs.
    auto doomed = UIView::make(CGRectMake(0, 0, 10, 10));
    UIViewAnimation::animateWithDuration(
        0.5,
        [&] {
            doomed->setCenter({ 30, 30 });
        },
        record());
    loop.runFor(0.25);
    doomed.reset();
    loop.runFor(1);
    EXPECT_EQ(completed.size(), 1u);
    EXPECT_FALSE(UIViewAnimation::hasRunningAnimations());
}

TEST_F(UIViewAnimationTest, AnimatingViewsTakeNoTouchesUnlessAllowed)
{
    auto allowing = UIView::make(CGRectMake(0, 0, 10, 10));
    UIViewAnimation::animateWithDuration(1, [&] { view->setAlpha(0.5); });
    UIViewAnimation::animateWithDuration(
        1, 0, UIViewAnimationOptionAllowUserInteraction, [&] { allowing->setAlpha(0.5); });
    auto& engine = AnimationEngine::shared();
    EXPECT_TRUE(engine.ignoresTouches(view->layer()));
    EXPECT_FALSE(engine.ignoresTouches(allowing->layer()));
    loop.runFor(1);
    EXPECT_FALSE(engine.ignoresTouches(view->layer()));
}

}
