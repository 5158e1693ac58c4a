#include "platform/ui/CADisplayLink.h"

#include "platform/ui/CAAnimation.h"
#include "platform/ui/UIWindow.h"
#include "tests/support/MainRunLoopTest.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

class CADisplayLinkTest : public MainRunLoopTest {
protected:
    // A link that writes down the timestamp of every frame it is called for.
    std::shared_ptr<CADisplayLink> makeRecordingLink(int64_t preferredFramesPerSecond = 0)
    {
        auto link = CADisplayLink::make([this](CADisplayLink& link) {
            timestamps.push_back(link.timestamp());
            EXPECT_DOUBLE_EQ(link.timestamp(), CACurrentMediaTime());
        });
        link->setPreferredFramesPerSecond(preferredFramesPerSecond);
        link->addToRunLoop(loop);
        return link;
    }

    std::vector<double> framesFrom(int64_t first, int64_t step, size_t count)
    {
        std::vector<double> frames;
        for (size_t i = 0; i < count; ++i)
            frames.push_back(double((first + int64_t(i) * step) * 50'000'000 / 3) / 1e9);
        return frames;
    }

    std::vector<double> timestamps;
};

TEST_F(CADisplayLinkTest, CallsItsTargetAtEveryScreenRefreshOnTheRunLoopsClock)
{
    auto link = makeRecordingLink();
    loop.runFor(0.05);
    EXPECT_EQ(timestamps, framesFrom(1, 1, 3));
    EXPECT_DOUBLE_EQ(link->duration(), 1.0 / 60);
    EXPECT_DOUBLE_EQ(link->targetTimestamp(), framesFrom(4, 1, 1)[0]);
    link->invalidate();
}

TEST_F(CADisplayLinkTest, FirstCallComesAtTheNextRefreshAfterItWasAdded)
{
    loop.runFor(0.02);
    auto link = makeRecordingLink();
    loop.runFor(0.02);
    EXPECT_EQ(timestamps, framesFrom(2, 1, 1));
    link->invalidate();
}

struct Rate {
    int64_t preferred;
    int64_t framesPerCall;
};

class CADisplayLinkRate : public CADisplayLinkTest, public ::testing::WithParamInterface<Rate> { };

TEST_P(CADisplayLinkRate, FewerFramesPerSecondSkipWholeRefreshes)
{
    auto link = makeRecordingLink(GetParam().preferred);
    loop.runFor(0.25);
    int64_t step = GetParam().framesPerCall;
    EXPECT_EQ(timestamps, framesFrom(step, step, size_t(15 / step)));
    link->invalidate();
}

INSTANTIATE_TEST_SUITE_P(All, CADisplayLinkRate,
    ::testing::Values(
        Rate { 0, 1 }, Rate { 60, 1 }, Rate { 120, 1 }, Rate { 30, 2 }, Rate { 20, 3 }, Rate { 25, 2 }, Rate { -5, 1 }),
    [](auto& info) {
        return (info.param.preferred < 0 ? "Minus" + std::to_string(-info.param.preferred)
                                         : std::to_string(info.param.preferred))
            + "PerSecond";
    });

TEST_F(CADisplayLinkTest, PausedLinkSkipsFramesAndResumesAtTheNextRefresh)
{
    auto link = makeRecordingLink();
    loop.runFor(0.02);
    link->setPaused(true);
    loop.runFor(0.1);
    EXPECT_EQ(timestamps.size(), 1u);
    link->setPaused(false);
    loop.runFor(0.02);
    EXPECT_EQ(timestamps, (std::vector<double> { framesFrom(1, 1, 1)[0], framesFrom(8, 1, 1)[0] }));
    link->invalidate();
}

TEST_F(CADisplayLinkTest, RunLoopHoldsTheLinkUntilItIsInvalidatedFromItsOwnTarget)
{
    auto target = std::make_shared<int>(0);
    std::weak_ptr<int> weakTarget = target;
    std::weak_ptr<CADisplayLink> weakLink;
    {
        auto link = CADisplayLink::make([target](CADisplayLink& link) {
            if (++*target == 3)
                link.invalidate();
        });
        link->addToRunLoop(loop);
        weakLink = link;
    }
    target.reset();
    loop.runFor(0.2);
    EXPECT_TRUE(weakLink.expired());
    EXPECT_TRUE(weakTarget.expired());
}

TEST_F(CADisplayLinkTest, DoesNotFireWhileAFingerIsOnAWindow)
{
    auto window = UIWindow::make(CGRectMake(0, 0, 100, 100));
    window->makeKeyAndVisible();
    auto link = makeRecordingLink();
    loop.runFor(0.02);
    window->handleTouches({ { 1, UITouchPhase::Began, { 10, 10 } } });
    ASSERT_TRUE(window->isTrackingTouches());
    loop.runFor(0.1);
    EXPECT_EQ(timestamps.size(), 1u);
    window->handleTouches({ { 1, UITouchPhase::Ended, { 10, 10 } } });
    loop.runFor(0.02);
    EXPECT_EQ(timestamps.size(), 2u);
    link->invalidate();
}

}
