#include "tests/support/MainRunLoopTest.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

using NSRunLoopTest = MainRunLoopTest;

TEST_F(NSRunLoopTest, TheThreadThatFirstUsesTheLoopIsTheMainThread)
{
    EXPECT_TRUE(NSRunLoop::isMainThread());
    bool isMainOnAnotherThread = true;
    std::thread([&] { isMainOnAnotherThread = NSRunLoop::isMainThread(); }).join();
    EXPECT_FALSE(isMainOnAnotherThread);
}

TEST_F(NSRunLoopTest, BlocksRunInFifoOrderAfterTheBlocksQueuedBeforeThem)
{
    std::vector<int> order;
    loop.perform([&] {
        order.push_back(1);
        loop.perform([&] { order.push_back(4); });
    });
    loop.perform([&] { order.push_back(2); });
    loop.perform([&] { order.push_back(3); });
    EXPECT_TRUE(order.empty());

    loop.drain();
    EXPECT_EQ(order, (std::vector<int> { 1, 2, 3, 4 }));
}

TEST_F(NSRunLoopTest, TimersFireInFireTimeOrderTiesInSchedulingOrder)
{
    std::vector<std::string> fired;
    auto record = [&](std::string name) { return [&fired, name] { fired.push_back(name); }; };
    loop.scheduleAfter(2.0, record("2 s, first"));
    loop.scheduleAfter(1.0, record("1 s"));
    loop.scheduleAfter(2.0, record("2 s, second"));
    loop.scheduleAfter(3.0, record("3 s"));
    loop.scheduleAfter(2000ms, record("2 s, third"));

    loop.runFor(3.0);
    EXPECT_EQ(fired, (std::vector<std::string> { "1 s", "2 s, first", "2 s, second", "2 s, third", "3 s" }));
}

TEST_F(NSRunLoopTest, RunForMovesVirtualTimeToEachTimerWithoutSleeping)
{
    std::vector<std::chrono::nanoseconds> fireTimes;
    for (NSTimeInterval delay : { 3600.0, 1.0, 60.0 })
        loop.scheduleAfter(delay, [&] { fireTimes.push_back(loop.now()); });

    auto started = std::chrono::steady_clock::now();
    loop.runFor(7200);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 1s);
    EXPECT_EQ(fireTimes, (std::vector<std::chrono::nanoseconds> { 1s, 60s, 3600s }));
    EXPECT_EQ(clock->now(), 7200s);
}

TEST_F(NSRunLoopTest, RunForStopsAtTheEndOfItsInterval)
{
    bool fired = false;
    loop.scheduleAfter(5.0, [&] { fired = true; });
    loop.runFor(4.5);
    EXPECT_FALSE(fired);
    EXPECT_EQ(clock->now(), 4500ms);
    loop.runFor(0.5);
    EXPECT_TRUE(fired);
}

TEST_F(NSRunLoopTest, BlocksPostedByATimerRunBeforeTheNextLaterTimer)
{
    std::vector<std::string> order;
    loop.scheduleAfter(1.0, [&] {
        order.emplace_back("timer at 1 s");
        loop.perform([&] { order.push_back("its block, at " + std::to_string(loop.now().count()) + " ns"); });
    });
    loop.scheduleAfter(1.5, [&] { order.emplace_back("timer at 1.5 s"); });

    loop.runFor(2.0);
    EXPECT_EQ(order, (std::vector<std::string> { "timer at 1 s", "its block, at 1000000000 ns", "timer at 1.5 s" }));
}

TEST_F(NSRunLoopTest, DrainRunsOnlyWhatIsDueNow)
{
    bool fired = false;
    loop.scheduleAfter(1.0, [&] { fired = true; });
    loop.drain();
    EXPECT_FALSE(fired);
    clock->advance(1s);
    loop.drain();
    EXPECT_TRUE(fired);
}

TEST_F(NSRunLoopTest, ACancelledTimerNeverFires)
{
    bool fired = false;
    auto token = loop.scheduleAfter(1.0, [&] { fired = true; });
    EXPECT_TRUE(loop.cancelTimer(token));
    EXPECT_FALSE(loop.cancelTimer(token));

    // Cancelled by a timer due at the same moment, in the same pass of the loop.
    NSRunLoop::TimerToken later;
    loop.scheduleAfter(2.0, [&] { loop.cancelTimer(later); });
    later = loop.scheduleAfter(2.0, [&] { fired = true; });

    loop.runFor(10);
    EXPECT_FALSE(fired);
}

TEST_F(NSRunLoopTest, TimersMayBeScheduledFromAnyThread)
{
    std::vector<int> order;
    std::vector<std::thread> threads;
    for (int delay = 4; delay >= 1; --delay)
        threads.emplace_back([&, delay] { loop.scheduleAfter(1.0 * delay, [&, delay] { order.push_back(delay); }); });
    for (auto& thread : threads)
        thread.join();

    loop.runFor(5);
    EXPECT_EQ(order, (std::vector<int> { 1, 2, 3, 4 }));
}

TEST_F(NSRunLoopTest, RunUntilWaitsForBlocksPostedFromOtherThreads)
{
    bool isDone = false;
    bool ranOnMainThread = false;
    std::thread poster([&] {
        std::this_thread::sleep_for(10ms);
        loop.perform([&] {
            ranOnMainThread = NSRunLoop::isMainThread();
            isDone = true;
        });
    });
    EXPECT_TRUE(loop.runUntil([&] { return isDone; }, 10));
    poster.join();
    EXPECT_TRUE(ranOnMainThread);
}

TEST_F(NSRunLoopTest, RunUntilNeverMovesTheManualClock)
{
    bool fired = false;
    loop.scheduleAfter(0.001, [&] { fired = true; });
    EXPECT_FALSE(loop.runUntil([] { return false; }, 0.02));
    EXPECT_FALSE(fired);
    EXPECT_EQ(clock->now(), 0ns);
}

TEST_F(NSRunLoopTest, RunPendingRunsOnePassAndTellsWhenItHasWorkAgain)
{
    std::vector<std::string> order;
    loop.perform([&] {
        order.emplace_back("queued");
        loop.perform([&] { order.emplace_back("queued by the queued block"); });
    });
    loop.scheduleAfter(2.0, [&] { order.emplace_back("timer"); });
    EXPECT_EQ(loop.nextFireTime(), 0ns);

    loop.runPending();
    EXPECT_EQ(order, (std::vector<std::string> { "queued" }));
    EXPECT_EQ(loop.nextFireTime(), 0ns);

    loop.runPending();
    EXPECT_EQ(order.size(), 2u);
    EXPECT_EQ(loop.nextFireTime(), 2s);

    clock->setNow(2s);
    loop.runPending();
    EXPECT_EQ(order.back(), "timer");
    EXPECT_FALSE(loop.nextFireTime().has_value());
}

TEST_F(NSRunLoopTest, TheWakeUpHandlerHearsOfWorkFromOtherThreadsAndOfANewEarliestTimer)
{
    std::atomic<int> wakeUps = 0;
    loop.setWakeUpHandler([&] { ++wakeUps; });

    loop.perform([] {});
    EXPECT_EQ(wakeUps, 0);
    std::thread([&] { loop.perform([] {}); }).join();
    EXPECT_EQ(wakeUps, 1);

    loop.scheduleAfter(5.0, [] {});
    EXPECT_EQ(wakeUps, 2);
    loop.scheduleAfter(9.0, [] {});
    EXPECT_EQ(wakeUps, 2);
    std::thread([&] { loop.scheduleAfter(1.0, [] {}); }).join();
    EXPECT_EQ(wakeUps, 3);
}

TEST_F(NSRunLoopTest, ReplacingTheClockKeepsTheRemainingDelay)
{
    std::chrono::nanoseconds firedAt {};
    loop.scheduleAfter(5.0, [&] { firedAt = loop.now(); });
    clock->advance(2s);

    loop.setClock(std::make_shared<ManualClock>(100s));
    loop.runFor(10);
    EXPECT_EQ(firedAt, 103s);
}

TEST_F(NSRunLoopTest, OnTheRealClockRunForReallyRunsTheLoop)
{
    loop.setClock(nullptr);
    bool fired = false;
    loop.scheduleAfter(0.01, [&] { fired = true; });

    auto started = std::chrono::steady_clock::now();
    loop.runFor(0.05);
    EXPECT_GE(std::chrono::steady_clock::now() - started, 50ms);
    EXPECT_TRUE(fired);
}

TEST_F(NSRunLoopTest, RunReturnsWhenStopped)
{
    loop.setClock(nullptr);
    bool fired = false;
    loop.scheduleAfter(0.01, [&] {
        fired = true;
        loop.stop();
    });
    loop.run();
    EXPECT_TRUE(fired);

    std::thread stopper([&] {
        std::this_thread::sleep_for(10ms);
        loop.stop();
    });
    loop.run();
    stopper.join();
}
