#include "platform/foundation/NSTimer.h"

#include "platform/foundation/DispatchQueue.h"
#include "tests/support/MainRunLoopTest.h"

#include <limits>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

using NSTimerTest = MainRunLoopTest;

TEST_F(NSTimerTest, AOneShotTimerFiresOnceThenIsInvalid)
{
    int fires = 0;
    auto timer = NSTimer::scheduledTimer(1.0, false, [&](NSTimer&) { ++fires; });
    EXPECT_TRUE(timer->isValid());
    EXPECT_FALSE(timer->repeats());
    EXPECT_EQ(timer->timeInterval(), 0);

    loop.runFor(0.5);
    EXPECT_EQ(fires, 0);
    loop.runFor(0.5);
    EXPECT_EQ(fires, 1);
    EXPECT_FALSE(timer->isValid());
    loop.runFor(10);
    EXPECT_EQ(fires, 1);
}

TEST_F(NSTimerTest, ADelayTooLongToCountInNanosecondsNeverComes)
{
    int fires = 0;
    for (NSTimeInterval interval : { 1e12, std::numeric_limits<double>::infinity() }) {
        auto oneShot = NSTimer::scheduledTimer(interval, false, [&](NSTimer&) { ++fires; });
        auto repeating = NSTimer::scheduledTimer(interval, true, [&](NSTimer&) { ++fires; });
        dispatch_after(interval, DispatchQueue::main(), [&] { ++fires; });
        loop.runFor(10);
        EXPECT_EQ(fires, 0) << interval;
        EXPECT_TRUE(oneShot->isValid());
        oneShot->invalidate();
        repeating->invalidate();
        loop.discardPendingWork();
    }
}

TEST_F(NSTimerTest, ARepeatingTimerKeepsToItsScheduleWhateverItsCallbackTakes)
{
    std::vector<std::chrono::nanoseconds> fireTimes;
    auto timer = NSTimer::scheduledTimer(0.25, true, [&](NSTimer&) {
        fireTimes.push_back(loop.now());
        clock->advance(100ms);
    });
    EXPECT_EQ(timer->timeInterval(), 0.25);

    loop.runFor(1.0);
    EXPECT_EQ(fireTimes, (std::vector<std::chrono::nanoseconds> { 250ms, 500ms, 750ms, 1000ms }));
    EXPECT_TRUE(timer->isValid());
    timer->invalidate();
}

TEST_F(NSTimerTest, FireTimesMissedWhileTheLoopWasBusyAreSkipped)
{
    std::vector<std::chrono::nanoseconds> fireTimes;
    auto timer = NSTimer::scheduledTimer(1.0, true, [&](NSTimer&) { fireTimes.push_back(loop.now()); });

    clock->advance(3500ms);
    loop.drain();
    EXPECT_EQ(fireTimes, (std::vector<std::chrono::nanoseconds> { 3500ms }));
    EXPECT_EQ(loop.nextFireTime(), 4s);

    loop.runFor(1.5);
    EXPECT_EQ(fireTimes, (std::vector<std::chrono::nanoseconds> { 3500ms, 4s, 5s }));
    timer->invalidate();
}

TEST_F(NSTimerTest, InvalidatingInsideTheCallbackStopsARepeatingTimer)
{
    int fires = 0;
    auto timer = NSTimer::scheduledTimer(1.0, true, [&](NSTimer& firing) {
        if (++fires == 2) {
            firing.invalidate();
            firing.invalidate();
        }
    });
    loop.runFor(10);
    EXPECT_EQ(fires, 2);
    EXPECT_FALSE(timer->isValid());
}

TEST_F(NSTimerTest, AnInvalidatedTimerNeverFires)
{
    int fires = 0;
    auto timer = NSTimer::scheduledTimer(1.0, false, [&](NSTimer&) { ++fires; });
    timer->invalidate();
    timer->invalidate();
    EXPECT_FALSE(timer->isValid());
    timer->fire();
    loop.runFor(10);
    EXPECT_EQ(fires, 0);
}

TEST_F(NSTimerTest, TheRunLoopKeepsAScheduledTimerAliveUntilItIsInvalidated)
{
    int fires = 0;
    std::weak_ptr<NSTimer> repeating = NSTimer::scheduledTimer(1.0, true, [&](NSTimer&) { ++fires; });
    std::weak_ptr<NSTimer> oneShot = NSTimer::scheduledTimer(1.0, false, [&](NSTimer&) { ++fires; });
    EXPECT_FALSE(repeating.expired());
    EXPECT_FALSE(oneShot.expired());

    loop.runFor(3);
    EXPECT_EQ(fires, 4);
    EXPECT_TRUE(oneShot.expired());
    ASSERT_FALSE(repeating.expired());

    repeating.lock()->invalidate();
    EXPECT_TRUE(repeating.expired());
    loop.runFor(3);
    EXPECT_EQ(fires, 4);
}

TEST_F(NSTimerTest, InvalidatingReleasesTheCallback)
{
    // The callback holds the timer, as a callback that keeps its own timer does: invalidation breaks the cycle.
    auto holder = std::make_shared<std::shared_ptr<NSTimer>>();
    *holder = NSTimer::scheduledTimer(1.0, true, [holder](NSTimer&) {});
    std::weak_ptr<NSTimer> timer = *holder;
    std::weak_ptr<std::shared_ptr<NSTimer>> weakHolder = holder;
    holder.reset();
    EXPECT_FALSE(timer.expired());

    timer.lock()->invalidate();
    EXPECT_TRUE(timer.expired());
    EXPECT_TRUE(weakHolder.expired());
}

TEST_F(NSTimerTest, FireCallsTheCallbackNowWithoutMovingTheSchedule)
{
    std::vector<std::chrono::nanoseconds> fireTimes;
    auto repeating = NSTimer::scheduledTimer(1.0, true, [&](NSTimer&) { fireTimes.push_back(loop.now()); });
    clock->advance(300ms);
    repeating->fire();
    loop.runFor(1.0);
    EXPECT_EQ(fireTimes, (std::vector<std::chrono::nanoseconds> { 300ms, 1s }));
    repeating->invalidate();

    int oneShotFires = 0;
    auto oneShot = NSTimer::scheduledTimer(1.0, false, [&](NSTimer&) { ++oneShotFires; });
    oneShot->fire();
    EXPECT_FALSE(oneShot->isValid());
    loop.runFor(2.0);
    EXPECT_EQ(oneShotFires, 1);
}

TEST_F(NSTimerTest, ATimerScheduledOnAnotherThreadFiresOnTheMainThread)
{
    std::shared_ptr<NSTimer> timer;
    bool firedOnMainThread = false;
    std::thread([&] {
        timer = NSTimer::scheduledTimer(0.5, false, [&](NSTimer&) { firedOnMainThread = NSRunLoop::isMainThread(); });
    }).join();
    loop.runFor(1.0);
    EXPECT_TRUE(firedOnMainThread);
}
