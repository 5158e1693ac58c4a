#include "platform/foundation/NSOperationQueue.h"

#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/ThreadPool.h"

#include <algorithm>
#include <cassert>

std::shared_ptr<NSOperationQueue> NSOperationQueue::mainQueue()
{
    // Leaked like the run loop it posts to: other threads may add to it up to the end of the process.
    static auto* queue = new std::shared_ptr<NSOperationQueue>(new NSOperationQueue(true));
    return *queue;
}

std::shared_ptr<NSOperationQueue> NSOperationQueue::make()
{
    return std::shared_ptr<NSOperationQueue>(new NSOperationQueue(false));
}

int64_t NSOperationQueue::maxConcurrentOperationCount() const
{
    if (m_isMainQueue)
        return 1;
    std::lock_guard lock(m_mutex);
    return m_maxConcurrentOperationCount;
}

void NSOperationQueue::setMaxConcurrentOperationCount(int64_t count)
{
    if (m_isMainQueue)
        return;
    {
        std::lock_guard lock(m_mutex);
        m_maxConcurrentOperationCount = count;
    }
    startWaitingOperations();
}

size_t NSOperationQueue::operationCount() const
{
    std::lock_guard lock(m_mutex);
    return m_operations.size();
}

void NSOperationQueue::addOperation(std::shared_ptr<NSOperation> operation)
{
    assert(operation && !operation->isFinished());
    if (!operation)
        return;
    {
        std::lock_guard lock(m_mutex);
        m_operations.push_back(operation);
        if (!m_isMainQueue)
            m_waitingOperations.push_back(operation);
    }
    if (!m_isMainQueue) {
        startWaitingOperations();
        return;
    }
    // Straight into the run loop's queue, so that it keeps its place among the main dispatch queue's blocks. The
    // main thread runs one block at a time, which makes the main queue serial.
    NSRunLoop::main().perform(
        [self = shared_from_this(), operation = std::move(operation)] { self->runOperation(operation); });
}

void NSOperationQueue::addOperationWithBlock(std::function<void()> block)
{
    addOperation(NSBlockOperation::make(std::move(block)));
}

void NSOperationQueue::cancelAllOperations()
{
    std::vector<std::shared_ptr<NSOperation>> operations;
    {
        std::lock_guard lock(m_mutex);
        operations = m_operations;
    }
    for (auto& operation : operations)
        operation->cancel();
}

void NSOperationQueue::waitUntilAllOperationsAreFinished()
{
    assert(!(m_isMainQueue && NSRunLoop::isMainThread()));
    std::unique_lock lock(m_mutex);
    m_allFinished.wait(lock, [this] { return m_operations.empty(); });
}

void NSOperationQueue::startWaitingOperations()
{
    std::vector<std::shared_ptr<NSOperation>> starting;
    {
        std::lock_guard lock(m_mutex);
        while (!m_waitingOperations.empty()
            && (m_maxConcurrentOperationCount < 0
                || m_runningCount < static_cast<size_t>(m_maxConcurrentOperationCount))) {
            starting.push_back(std::move(m_waitingOperations.front()));
            m_waitingOperations.pop_front();
            ++m_runningCount;
        }
    }
    for (auto& operation : starting) {
        ThreadPool::shared().submit(DispatchQueuePriority::normal,
            [self = shared_from_this(), operation = std::move(operation)] { self->runOperation(operation); });
    }
}

void NSOperationQueue::runOperation(const std::shared_ptr<NSOperation>& operation)
{
    operation->start();
    bool isEmpty = false;
    {
        std::lock_guard lock(m_mutex);
        auto found = std::find(m_operations.begin(), m_operations.end(), operation);
        if (found != m_operations.end())
            m_operations.erase(found);
        if (!m_isMainQueue)
            --m_runningCount;
        isEmpty = m_operations.empty();
    }
    if (!m_isMainQueue)
        startWaitingOperations();
    if (isEmpty)
        m_allFinished.notify_all();
}
