#include "platform/foundation/ThreadPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

TEST(ThreadPool, WaitingBlocksStartHighBeforeNormalBeforeLow)
{
    std::vector<std::string> order;
    std::promise<void> started;
    std::promise<void> gate;
    auto gateOpened = gate.get_future().share();
    {
        // One thread, held by the first block, so that the others wait and their start order is the pool's choice.
        ThreadPool pool(1);
        pool.submit(DispatchQueuePriority::normal, [&] {
            started.set_value();
            gateOpened.wait();
        });
        started.get_future().wait();
        struct Waiting {
            DispatchQueuePriority priority;
            const char* name;
        };
        for (auto [priority, name] :
            { Waiting { DispatchQueuePriority::low, "low 1" }, Waiting { DispatchQueuePriority::normal, "normal 1" },
                Waiting { DispatchQueuePriority::high, "high 1" }, Waiting { DispatchQueuePriority::low, "low 2" },
                Waiting { DispatchQueuePriority::high, "high 2" } })
            pool.submit(priority, [&order, name = std::string(name)] { order.push_back(name); });
        gate.set_value();
    }
    EXPECT_EQ(order, (std::vector<std::string> { "high 1", "high 2", "normal 1", "low 1", "low 2" }));
}

TEST(ThreadPool, GrowsWhileEveryThreadIsBusyUpToItsCap)
{
    std::atomic<int> finished = 0;
    std::promise<void> gate;
    auto gateOpened = gate.get_future().share();
    {
        ThreadPool pool(3);
        for (int i = 0; i < 5; ++i) {
            pool.submit(DispatchQueuePriority::normal, [&] {
                gateOpened.wait();
                ++finished;
            });
        }
        EXPECT_EQ(pool.threadCount(), 3u);
        gate.set_value();
    }
    EXPECT_EQ(finished, 5);
}

TEST(ThreadPool, BlocksSubmittedWhileThePoolIsBeingDestroyedRunAndTheirThreadsAreJoined)
{
    std::atomic<int> finished = 0;
    {
        ThreadPool pool(8);
        // Still running when the destructor starts joining; what it submits needs threads the pool adds meanwhile.
        pool.submit(DispatchQueuePriority::normal, [&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            for (int i = 0; i < 6; ++i) {
                pool.submit(DispatchQueuePriority::normal, [&] {
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                    ++finished;
                });
            }
        });
    }
    EXPECT_EQ(finished, 6);
}

TEST(ThreadPool, TheSharedPoolHasAGenerousCap) { EXPECT_GE(ThreadPool::shared().maximumThreadCount(), 64u); }
