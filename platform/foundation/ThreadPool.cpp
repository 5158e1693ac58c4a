#include "platform/foundation/ThreadPool.h"

#include <cassert>

namespace {

size_t indexOfPriority(DispatchQueuePriority priority)
{
    switch (priority) {
    case DispatchQueuePriority::high:
        return 0;
    case DispatchQueuePriority::normal:
        return 1;
    case DispatchQueuePriority::low:
        return 2;
    }
    return 1;
}

}

ThreadPool& ThreadPool::shared()
{
    // Leaked on purpose: at process exit its workers may still be running blocks (or be blocked in a network
    // load). Destroying the pool during static destruction would pull the queues and mutex out from under them,
    // and joining them could hang the exit.
    static auto* pool = new ThreadPool(defaultMaximumThreadCount);
    return *pool;
}

ThreadPool::ThreadPool(size_t maximumThreadCount)
    : m_maximumThreadCount(std::max<size_t>(maximumThreadCount, 1))
{
}

ThreadPool::~ThreadPool()
{
    std::unique_lock lock(m_mutex);
    m_isStopping = true;
    m_workAvailable.notify_all();
    // A block still running may submit more and so add threads meanwhile: join by index, under the lock, until
    // every thread, also those added late, is joined.
    for (size_t i = 0; i < m_threads.size(); ++i) {
        std::thread thread = std::move(m_threads[i]);
        lock.unlock();
        thread.join();
        lock.lock();
    }
}

size_t ThreadPool::threadCount() const
{
    std::lock_guard lock(m_mutex);
    return m_threads.size();
}

void ThreadPool::submit(DispatchQueuePriority priority, std::function<void()> block)
{
    assert(block);
    if (!block)
        return;
    {
        std::lock_guard lock(m_mutex);
        m_waitingBlocks[indexOfPriority(priority)].push_back(std::move(block));
        ++m_waitingCount;
        // Threads notified but not yet awake still count as idle, and each will take one waiting block.
        if (m_waitingCount > m_idleThreadCount && m_threads.size() < m_maximumThreadCount)
            m_threads.emplace_back([this] { runWorker(); });
    }
    m_workAvailable.notify_one();
}

std::function<void()> ThreadPool::takeHighestPriorityBlock()
{
    for (auto& blocks : m_waitingBlocks) {
        if (blocks.empty())
            continue;
        auto block = std::move(blocks.front());
        blocks.pop_front();
        --m_waitingCount;
        return block;
    }
    return {};
}

void ThreadPool::runWorker()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        ++m_idleThreadCount;
        m_workAvailable.wait(lock, [this] { return m_waitingCount > 0 || m_isStopping; });
        --m_idleThreadCount;
        auto block = takeHighestPriorityBlock();
        if (!block)
            return;
        lock.unlock();
        block();
        // The block's captures are released before the lock is taken again: their destructors may submit.
        block = nullptr;
        lock.lock();
    }
}
