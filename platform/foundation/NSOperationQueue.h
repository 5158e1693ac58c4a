#pragma once

#include "platform/foundation/NSOperation.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// Runs operations. The main queue runs them one at a time on the main thread, through the main run loop's one FIFO
// queue (so in one order with the main dispatch queue); a queue from make() runs them on the thread pool at normal
// priority, as many at once as maxConcurrentOperationCount allows, starting them in the order they were added.
// A queue holds its operations, and its running operations hold the queue, until they finish: a queue dropped by
// its maker right after adding still runs what it was given. Any thread.
class NSOperationQueue : public std::enable_shared_from_this<NSOperationQueue> {
public:
    // Any number at once.
    static constexpr int64_t defaultMaxConcurrentOperationCount = -1;

    static std::shared_ptr<NSOperationQueue> mainQueue();
    static std::shared_ptr<NSOperationQueue> make();

    bool isMainQueue() const { return m_isMainQueue; }

    // Always 1 for the main queue, which ignores the setter. 0 holds operations back until it is raised.
    int64_t maxConcurrentOperationCount() const;
    void setMaxConcurrentOperationCount(int64_t);

    // Operations added and not yet finished.
    size_t operationCount() const;

    // An operation is added to one queue, once.
    void addOperation(std::shared_ptr<NSOperation>);
    void addOperationWithBlock(std::function<void()>);
    void cancelAllOperations();

    // Blocks the calling thread until every operation added so far, and any added meanwhile, has finished. Never on
    // the main thread for the main queue: the operations it waits for would run there.
    void waitUntilAllOperationsAreFinished();

private:
    explicit NSOperationQueue(bool isMainQueue)
        : m_isMainQueue(isMainQueue)
    {
    }

    void startWaitingOperations();
    void runOperation(const std::shared_ptr<NSOperation>&);

    const bool m_isMainQueue;
    mutable std::mutex m_mutex;
    std::condition_variable m_allFinished;
    // Added and not finished, in the order they were added.
    std::vector<std::shared_ptr<NSOperation>> m_operations;
    // Not yet handed to the pool.
    std::deque<std::shared_ptr<NSOperation>> m_waitingOperations;
    size_t m_runningCount { 0 };
    int64_t m_maxConcurrentOperationCount { defaultMaxConcurrentOperationCount };
};
