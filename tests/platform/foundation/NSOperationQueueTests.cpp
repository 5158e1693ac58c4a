#include "platform/foundation/NSOperationQueue.h"

#include "platform/foundation/DispatchQueue.h"

#include "tests/support/MainRunLoopTest.h"

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

using NSOperationQueueTest = MainRunLoopTest;

TEST_F(NSOperationQueueTest, TheMainQueueSharesTheMainDispatchQueueFifo)
{
    auto mainQueue = NSOperationQueue::mainQueue();
    std::vector<std::string> order;
    bool ranOnMainThread = false;
    dispatch_async(DispatchQueue::main(), [&] { order.emplace_back("dispatch 1"); });
    mainQueue->addOperationWithBlock([&] {
        order.emplace_back("operation 1");
        ranOnMainThread = NSRunLoop::isMainThread();
    });
    loop.perform([&] { order.emplace_back("perform"); });
    dispatch_async(DispatchQueue::main(), [&] { order.emplace_back("dispatch 2"); });
    mainQueue->addOperation(NSBlockOperation::make([&] { order.emplace_back("operation 2"); }));
    EXPECT_TRUE(order.empty());
    EXPECT_EQ(mainQueue->operationCount(), 2u);
    EXPECT_EQ(mainQueue->maxConcurrentOperationCount(), 1);

    loop.drain();
    EXPECT_EQ(
        order, (std::vector<std::string> { "dispatch 1", "operation 1", "perform", "dispatch 2", "operation 2" }));
    EXPECT_TRUE(ranOnMainThread);
    EXPECT_EQ(mainQueue->operationCount(), 0u);
}

TEST_F(NSOperationQueueTest, AnotherThreadCanWaitForTheMainQueue)
{
    bool ran = false;
    NSOperationQueue::mainQueue()->addOperationWithBlock([&] { ran = true; });
    std::atomic<bool> isWaitOver = false;
    std::thread waiter([&] {
        NSOperationQueue::mainQueue()->waitUntilAllOperationsAreFinished();
        isWaitOver = true;
    });
    EXPECT_TRUE(loop.runUntil([&] { return isWaitOver.load(); }, 10));
    waiter.join();
    EXPECT_TRUE(ran);
}

TEST_F(NSOperationQueueTest, AQueueRunsItsOperationsConcurrentlyOffTheMainThread)
{
    constexpr int operationCount = 4;
    struct Meeting {
        std::mutex mutex;
        std::condition_variable changed;
        int arrived { 0 };
        int metEveryone { 0 };
        int onMainThread { 0 };
    };
    auto meeting = std::make_shared<Meeting>();
    auto queue = NSOperationQueue::make();
    EXPECT_EQ(queue->maxConcurrentOperationCount(), NSOperationQueue::defaultMaxConcurrentOperationCount);
    for (int i = 0; i < operationCount; ++i) {
        queue->addOperationWithBlock([meeting] {
            std::unique_lock lock(meeting->mutex);
            meeting->onMainThread += NSRunLoop::isMainThread();
            ++meeting->arrived;
            meeting->changed.notify_all();
            if (meeting->changed.wait_for(lock, 10s, [&] { return meeting->arrived == operationCount; }))
                ++meeting->metEveryone;
        });
    }
    queue->waitUntilAllOperationsAreFinished();
    EXPECT_EQ(queue->operationCount(), 0u);
    std::lock_guard lock(meeting->mutex);
    EXPECT_EQ(meeting->metEveryone, operationCount);
    EXPECT_EQ(meeting->onMainThread, 0);
}

TEST_F(NSOperationQueueTest, AMaximumOfOneRunsOperationsOneAtATimeInOrder)
{
    struct Record {
        std::vector<int> order;
        std::atomic<int> running { 0 };
        std::atomic<bool> overlapped { false };
    };
    auto record = std::make_shared<Record>();
    auto queue = NSOperationQueue::make();
    queue->setMaxConcurrentOperationCount(1);
    for (int i = 0; i < 100; ++i) {
        queue->addOperationWithBlock([record, i] {
            if (record->running++ > 0)
                record->overlapped = true;
            std::this_thread::yield();
            record->order.push_back(i);
            --record->running;
        });
    }
    queue->waitUntilAllOperationsAreFinished();
    EXPECT_FALSE(record->overlapped);
    ASSERT_EQ(record->order.size(), 100u);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(record->order[i], i);
}

TEST_F(NSOperationQueueTest, CancelledOperationsThatHaveNotStartedNeverRun)
{
    auto queue = NSOperationQueue::make();
    queue->setMaxConcurrentOperationCount(1);
    std::promise<void> gate;
    auto gateOpened = gate.get_future().share();
    auto first = NSBlockOperation::make([gateOpened] { gateOpened.wait(); });
    queue->addOperation(first);
    auto ran = std::make_shared<std::atomic<int>>(0);
    std::vector<std::shared_ptr<NSOperation>> waiting;
    for (int i = 0; i < 3; ++i) {
        waiting.push_back(NSBlockOperation::make([ran] { ++*ran; }));
        queue->addOperation(waiting.back());
    }
    ASSERT_TRUE(loop.runUntil([&] { return first->isExecuting(); }, 10));
    EXPECT_EQ(queue->operationCount(), 4u);

    queue->cancelAllOperations();
    gate.set_value();
    queue->waitUntilAllOperationsAreFinished();
    EXPECT_EQ(*ran, 0);
    EXPECT_TRUE(first->isCancelled());
    EXPECT_TRUE(first->isFinished());
    for (auto& operation : waiting) {
        EXPECT_TRUE(operation->isCancelled());
        EXPECT_TRUE(operation->isFinished());
    }
}

TEST_F(NSOperationQueueTest, AQueueDroppedByItsMakerStillRunsItsOperation)
{
    std::promise<void> gate;
    auto gateOpened = gate.get_future().share();
    auto ran = std::make_shared<std::atomic<bool>>(false);
    std::weak_ptr<NSOperationQueue> weakQueue;
    {
        // What running one block in the background amounts to: a new queue for it, dropped at once.
        auto queue = NSOperationQueue::make();
        weakQueue = queue;
        queue->addOperationWithBlock([gateOpened, ran] {
            gateOpened.wait();
            *ran = true;
        });
    }
    EXPECT_FALSE(weakQueue.expired());
    gate.set_value();
    EXPECT_TRUE(loop.runUntil([&] { return ran->load(); }, 10));
    EXPECT_TRUE(loop.runUntil([&] { return weakQueue.expired(); }, 10));
}
