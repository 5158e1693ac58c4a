#pragma once

#include "platform/foundation/DispatchQueue.h"

#include <array>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// The threads behind the global dispatch queues, serial queues and operation queues; internal to the foundation
// library. A waiting block of higher priority starts before one of lower priority. The pool grows by a thread
// whenever a block would otherwise wait while every thread is busy, because blocks may block their thread for a
// long time (a synchronous network load), and blocks that wait for each other on a fixed pool would deadlock.
// Idle threads wait for work.
class ThreadPool {
public:
    static constexpr size_t defaultMaximumThreadCount = 64;

    // The pool of the process.
    static ThreadPool& shared();

    // Pools made directly are for tests: destroying one runs the blocks still waiting, then joins its threads.
    explicit ThreadPool(size_t maximumThreadCount);
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    size_t maximumThreadCount() const { return m_maximumThreadCount; }
    size_t threadCount() const;

    // Any thread.
    void submit(DispatchQueuePriority, std::function<void()>);

private:
    void runWorker();
    std::function<void()> takeHighestPriorityBlock();

    const size_t m_maximumThreadCount;
    mutable std::mutex m_mutex;
    std::condition_variable m_workAvailable;
    // Indexed by priority, highest first.
    std::array<std::deque<std::function<void()>>, 3> m_waitingBlocks;
    size_t m_waitingCount { 0 };
    size_t m_idleThreadCount { 0 };
    std::vector<std::thread> m_threads;
    bool m_isStopping { false };
};
