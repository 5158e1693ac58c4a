#include "platform/foundation/DispatchQueue.h"

#include "tests/support/MainRunLoopTest.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

using DispatchQueueTest = MainRunLoopTest;

TEST_F(DispatchQueueTest, TheMainQueueRunsBlocksOnTheMainLoopInOrder)
{
    std::vector<int> order;
    bool ranOnMainThread = true;
    dispatch_async(DispatchQueue::main(), [&] { order.push_back(1); });
    loop.perform([&] { order.push_back(2); });
    std::thread([&] {
        dispatch_async(DispatchQueue::main(), [&] {
            ranOnMainThread = NSRunLoop::isMainThread();
            order.push_back(3);
        });
    }).join();
    EXPECT_TRUE(order.empty());

    loop.drain();
    EXPECT_EQ(order, (std::vector<int> { 1, 2, 3 }));
    EXPECT_TRUE(ranOnMainThread);
}

TEST_F(DispatchQueueTest, DispatchAfterTruncatesTheDelayToWholeNanoseconds)
{
    struct Case {
        NSTimeInterval seconds;
        std::chrono::nanoseconds delay;
    };
    // Just below a nanosecond boundary: 9.999999e-7 s is 999.9999 ns, and 1.005 s is 1004999999.99999... ns.
    for (auto [seconds, delay] : { Case { 9.999999e-7, 999ns }, Case { 1.005, 1004999999ns }, Case { 0.5, 500ms } }) {
        clock->setNow(0ns);
        bool ran = false;
        dispatch_after(seconds, DispatchQueue::main(), [&] { ran = true; });
        clock->setNow(delay - 1ns);
        loop.drain();
        EXPECT_FALSE(ran) << seconds;
        clock->setNow(delay);
        loop.drain();
        EXPECT_TRUE(ran) << seconds;
    }
}

TEST_F(DispatchQueueTest, DelaysOnAnyQueueAreTimedByTheMainLoopClock)
{
    auto ranOffMainThread = std::make_shared<std::atomic<int>>(-1);
    dispatch_after(
        2.0, DispatchQueue::global(), [ranOffMainThread] { *ranOffMainThread = !NSRunLoop::isMainThread(); });

    loop.runFor(1.5);
    EXPECT_EQ(*ranOffMainThread, -1);
    loop.runFor(0.5);
    EXPECT_TRUE(loop.runUntil([&] { return *ranOffMainThread != -1; }, 10));
    EXPECT_EQ(*ranOffMainThread, 1);
}

TEST_F(DispatchQueueTest, GlobalQueuesRunBlocksOffTheMainThread)
{
    auto ranOffMainThread = std::make_shared<std::atomic<int>>(0);
    for (auto priority : { DispatchQueuePriority::low, DispatchQueuePriority::normal, DispatchQueuePriority::high }) {
        dispatch_async(DispatchQueue::global(priority), [ranOffMainThread] {
            if (!NSRunLoop::isMainThread())
                ++*ranOffMainThread;
        });
    }
    EXPECT_TRUE(loop.runUntil([&] { return *ranOffMainThread == 3; }, 10));
}

TEST_F(DispatchQueueTest, GlobalQueuesGrowSoBlocksThatWaitForEachOtherAllRun)
{
    constexpr int blockCount = 24;
    struct Meeting {
        std::mutex mutex;
        std::condition_variable changed;
        int arrived { 0 };
        int metEveryone { 0 };
        int left { 0 };
    };
    auto meeting = std::make_shared<Meeting>();
    for (int i = 0; i < blockCount; ++i) {
        dispatch_async(DispatchQueue::global(), [meeting] {
            std::unique_lock lock(meeting->mutex);
            ++meeting->arrived;
            meeting->changed.notify_all();
            if (meeting->changed.wait_for(lock, 10s, [&] { return meeting->arrived == blockCount; }))
                ++meeting->metEveryone;
            ++meeting->left;
            meeting->changed.notify_all();
        });
    }
    std::unique_lock lock(meeting->mutex);
    ASSERT_TRUE(meeting->changed.wait_for(lock, 20s, [&] { return meeting->left == blockCount; }));
    EXPECT_EQ(meeting->metEveryone, blockCount);
}

TEST_F(DispatchQueueTest, ASerialQueueRunsOneBlockAtATimeInOrder)
{
    struct Record {
        std::vector<int> order;
        std::atomic<int> running { 0 };
        std::atomic<bool> overlapped { false };
    };
    auto record = std::make_shared<Record>();
    bool isDone = false;
    auto queue = DispatchQueue::makeSerial("test.serial");
    EXPECT_EQ(queue->label(), "test.serial");
    for (int i = 0; i < 200; ++i) {
        queue->async([record, i] {
            if (record->running++ > 0)
                record->overlapped = true;
            std::this_thread::yield();
            record->order.push_back(i);
            --record->running;
        });
    }
    queue->async([&] { dispatch_async(DispatchQueue::main(), [&] { isDone = true; }); });
    // Dropped by its maker: the queue lives while it has blocks.
    queue.reset();

    ASSERT_TRUE(loop.runUntil([&] { return isDone; }, 10));
    EXPECT_FALSE(record->overlapped);
    std::vector<int> expected(200);
    for (int i = 0; i < 200; ++i)
        expected[i] = i;
    EXPECT_EQ(record->order, expected);
}
