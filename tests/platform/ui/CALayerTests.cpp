#include "platform/ui/CALayer.h"

#include "platform/graphics/UIImage.h"
#include "platform/ui/AnimationSeam.h"
#include "platform/ui/UIView.h"
#include "tests/support/MainRunLoopTest.h"

#include <gtest/gtest.h>

#include <optional>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Records what layers report and shows every animated layer at half opacity.
class RecordingSeam : public AnimationSeam {
public:
    struct Change {
        std::string key;
        CAPropertyValue from;
        CAPropertyValue to;
    };
    std::vector<Change> changes;
    std::vector<std::string> events;

    void layerDidChange(CALayer&, std::string_view key, const CAPropertyValue& from, const CAPropertyValue& to) override
    {
        changes.push_back({ std::string(key), from, to });
    }
    void applyPresentationValues(const CALayer&, CALayerState& state) const override { state.opacity = 0.5; }
    void layerDidAddAnimation(CALayer&, const std::shared_ptr<CAAnimation>&) override { events.push_back("added"); }
    void layerDidRemoveAnimation(CALayer&, const std::shared_ptr<CAAnimation>&) override
    {
        events.push_back("removed");
    }
};

// The layer only keeps animations; it never looks inside one, so any non-null pointer stands for one here.
std::shared_ptr<CAAnimation> standInAnimation()
{
    auto owner = std::make_shared<int>(0);
    return std::shared_ptr<CAAnimation>(owner, reinterpret_cast<CAAnimation*>(owner.get()));
}

class CALayerTest : public MainRunLoopTest {
protected:
    void TearDown() override
    {
        if (previousSeam)
            AnimationSeam::install(*previousSeam);
        MainRunLoopTest::TearDown();
    }
    // Layers ask the animation code of the whole process; a test's own seam stands in for it and then gives way.
    void installSeam(std::shared_ptr<AnimationSeam> seam)
    {
        auto previous = AnimationSeam::install(std::move(seam));
        if (!previousSeam)
            previousSeam = previous;
    }
    std::optional<std::shared_ptr<AnimationSeam>> previousSeam;
};

TEST_F(CALayerTest, FrameIsTheBoundsPlacedByPositionAnchorPointAndTransform)
{
    auto layer = CALayer::make();
    layer->setBounds(CGRectMake(0, 0, 100, 40));
    layer->setPosition({ 200, 100 });
    EXPECT_EQ(layer->frame(), CGRectMake(150, 80, 100, 40));
    layer->setAnchorPoint({ 1, 1 });
    EXPECT_EQ(layer->frame(), CGRectMake(100, 60, 100, 40));
    layer->setAffineTransform(CGAffineTransformMakeScale(0.5, 0.5));
    EXPECT_EQ(layer->frame(), CGRectMake(150, 80, 50, 20));
    // A scroll offset moves what the layer shows, not where it is.
    layer->setBounds(CGRectMake(30, 30, 100, 40));
    EXPECT_EQ(layer->frame(), CGRectMake(150, 80, 50, 20));
}

TEST_F(CALayerTest, SettingTheFrameUnderATransformSolvesForTheBounds)
{
    struct Case {
        const char* name;
        CGAffineTransform transform;
        CGSize expectedBounds;
    };
    const Case cases[] = {
        { "scale", CGAffineTransformMakeScale(2, 4), { 50, 25 } },
        { "quarter turn", CGAffineTransformMakeRotation(M_PI / 2), { 100, 100 } },
        // Half a right angle gives every size the same box shape: the bounds are kept.
        { "eighth turn", CGAffineTransformMakeRotation(M_PI / 4), { 10, 10 } },
    };
    for (auto& testCase : cases) {
        auto layer = CALayer::make();
        layer->setBounds(CGRectMake(0, 0, 10, 10));
        layer->setAffineTransform(testCase.transform);
        layer->setFrame(CGRectMake(0, 0, 100, 100));
        EXPECT_NEAR(layer->bounds().size.width, testCase.expectedBounds.width, 1e-9) << testCase.name;
        EXPECT_NEAR(layer->bounds().size.height, testCase.expectedBounds.height, 1e-9) << testCase.name;
        EXPECT_NEAR(layer->position().x, 50, 1e-9) << testCase.name;
        EXPECT_NEAR(CGRectGetMidY(layer->frame()), 50, 1e-9) << testCase.name;
    }
}

TEST_F(CALayerTest, ValuesByKeyReadAndWriteTheProperties)
{
    auto layer = CALayer::make();
    auto image = UIImage::make(CGImage::makeNative(2, 2, true, 8, CGImage::allocateBytes(16)));
    struct Case {
        std::string key;
        CAPropertyValue value;
    };
    const Case cases[] = {
        { "bounds", CGRectMake(1, 2, 3, 4) },
        { "bounds.size", CGSizeMake(7, 8) },
        { "position", CGPointMake(5, 6) },
        { "position.x", 9.0 },
        { "anchorPoint", CGPointMake(0, 1) },
        { "transform", CGAffineTransformMakeRotation(1) },
        { "opacity", 0.25 },
        { "hidden", true },
        { "backgroundColor", std::optional<UIColor>(UIColor::redColor()) },
        { "cornerRadius", 4.0 },
        { "borderWidth", 2.0 },
        { "borderColor", std::optional<UIColor>() },
        { "shadowOpacity", 0.6 },
        { "shadowOffset", CGSizeMake(0, 2) },
        { "shadowRadius", 2.0 },
        { "masksToBounds", true },
        { "contents", std::shared_ptr<const UIImage>(image) },
        { "transitionSnapshotOpacity", 1.0 },
    };
    for (auto& testCase : cases) {
        EXPECT_TRUE(layer->setValueForKey(testCase.key, testCase.value)) << testCase.key;
        EXPECT_EQ(layer->valueForKey(testCase.key), testCase.value) << testCase.key;
    }
    EXPECT_EQ(layer->bounds(), CGRectMake(1, 2, 7, 8));
    EXPECT_FALSE(layer->setValueForKey("opacity", true));
    EXPECT_FALSE(layer->setValueForKey("zPosition", 1.0));
    EXPECT_FALSE(layer->valueForKey("zPosition"));

    layer->setUserValue("toggleKey", std::string("kZTSomething"));
    ASSERT_TRUE(layer->userValue("toggleKey"));
    EXPECT_EQ(std::any_cast<std::string>(*layer->userValue("toggleKey")), "kZTSomething");
    EXPECT_EQ(layer->userValue("other"), nullptr);
}

TEST_F(CALayerTest, TheAnimationSeamHearsChangesAndSuppliesWhatIsShown)
{
    auto seam = std::make_shared<RecordingSeam>();
    installSeam(seam);
    auto view = UIView::make(CGRectMake(0, 0, 10, 10));
    auto& layer = view->layer();

    view->setAlpha(0.8);
    view->setAlpha(0.8);
    view->setFrame(CGRectMake(10, 10, 20, 20));
    ASSERT_EQ(seam->changes.size(), 3u);
    EXPECT_EQ(seam->changes[0].key, "opacity");
    EXPECT_EQ(seam->changes[0].from, CAPropertyValue(1.0));
    EXPECT_EQ(seam->changes[0].to, CAPropertyValue(0.8));
    EXPECT_EQ(seam->changes[1].key, "position");
    EXPECT_EQ(seam->changes[2].key, "bounds");
    EXPECT_EQ(seam->changes[2].to, CAPropertyValue(CGRectMake(0, 0, 20, 20)));

    EXPECT_EQ(layer.presentationState().opacity, 0.8);
    auto first = standInAnimation();
    layer.addAnimation(first, "fade");
    layer.addAnimation(standInAnimation(), "");
    layer.addAnimation(standInAnimation(), "fade");
    EXPECT_EQ(layer.animationKeys(), (std::vector<std::string> { "", "fade" }));
    EXPECT_NE(layer.animationForKey("fade"), first);
    EXPECT_EQ(layer.presentationState().opacity, 0.5);
    EXPECT_EQ(layer.modelState().opacity, 0.8);
    EXPECT_EQ(layer.presentationLayer()->opacity(), 0.5);
    EXPECT_FALSE(layer.presentationLayer()->hasAnimations());

    layer.removeAnimationForKey("fade");
    layer.removeAnimationForKey("missing");
    layer.removeAllAnimations();
    EXPECT_EQ(seam->events, (std::vector<std::string> { "added", "added", "removed", "added", "removed", "removed" }));
    EXPECT_EQ(layer.presentationState().opacity, 0.8);
}

TEST_F(CALayerTest, HitTestFindsTheDeepestLayerUnderThePoint)
{
    auto root = UIView::make(CGRectMake(0, 0, 100, 100));
    auto child = UIView::make(CGRectMake(50, 50, 20, 20));
    root->addSubview(child);
    EXPECT_EQ(root->layer().sublayers().size(), 1u);
    EXPECT_EQ(child->layer().superlayer().get(), &root->layer());
    EXPECT_EQ(root->layer().hitTest({ 55, 55 }).get(), &child->layer());
    EXPECT_EQ(root->layer().hitTest({ 10, 10 }).get(), &root->layer());
    EXPECT_EQ(root->layer().hitTest({ 110, 10 }), nullptr);

    // A presentation copy answers for where the layer is shown.
    child->setTransform(CGAffineTransformMakeScale(3, 3));
    auto shown = child->layer().presentationLayer();
    EXPECT_TRUE(shown->hitTest({ 35, 35 }));
    EXPECT_FALSE(shown->hitTest({ 25, 25 }));
}

}
