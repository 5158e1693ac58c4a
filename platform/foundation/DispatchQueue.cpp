#include "platform/foundation/DispatchQueue.h"

#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/ThreadPool.h"

#include <deque>
#include <mutex>

namespace {

class MainDispatchQueue final : public DispatchQueue {
public:
    MainDispatchQueue()
        : DispatchQueue("main")
    {
    }

    void async(std::function<void()> block) override { NSRunLoop::main().perform(std::move(block)); }
};

class GlobalDispatchQueue final : public DispatchQueue {
public:
    GlobalDispatchQueue(std::string label, DispatchQueuePriority priority)
        : DispatchQueue(std::move(label))
        , m_priority(priority)
    {
    }

    void async(std::function<void()> block) override { ThreadPool::shared().submit(m_priority, std::move(block)); }

private:
    DispatchQueuePriority m_priority;
};

class SerialDispatchQueue final : public DispatchQueue, public std::enable_shared_from_this<SerialDispatchQueue> {
public:
    explicit SerialDispatchQueue(std::string label)
        : DispatchQueue(std::move(label))
    {
    }

    void async(std::function<void()> block) override
    {
        bool needsWorker = false;
        {
            std::lock_guard lock(m_mutex);
            m_blocks.push_back(std::move(block));
            needsWorker = !m_hasWorker;
            m_hasWorker = true;
        }
        // One pool block at a time works through the queue; it holds the queue, so dropping the queue does not
        // drop its blocks.
        if (needsWorker)
            ThreadPool::shared().submit(
                DispatchQueuePriority::normal, [self = shared_from_this()] { self->runBlocks(); });
    }

private:
    void runBlocks()
    {
        for (;;) {
            std::function<void()> block;
            {
                std::lock_guard lock(m_mutex);
                if (m_blocks.empty()) {
                    m_hasWorker = false;
                    return;
                }
                block = std::move(m_blocks.front());
                m_blocks.pop_front();
            }
            block();
        }
    }

    std::mutex m_mutex;
    std::deque<std::function<void()>> m_blocks;
    bool m_hasWorker { false };
};

}

// The main and global queues are leaked like the run loop and the pool they post to: any thread may use them up
// to the end of the process.
std::shared_ptr<DispatchQueue> DispatchQueue::main()
{
    static auto* queue = new std::shared_ptr<DispatchQueue>(std::make_shared<MainDispatchQueue>());
    return *queue;
}

std::shared_ptr<DispatchQueue> DispatchQueue::global(DispatchQueuePriority priority)
{
    static auto* queues = new std::shared_ptr<DispatchQueue>[3] {
        std::make_shared<GlobalDispatchQueue>("global.low", DispatchQueuePriority::low),
            std::make_shared<GlobalDispatchQueue>("global.normal", DispatchQueuePriority::normal),
            std::make_shared<GlobalDispatchQueue>("global.high", DispatchQueuePriority::high),
    };
    switch (priority) {
    case DispatchQueuePriority::low:
        return queues[0];
    case DispatchQueuePriority::normal:
        return queues[1];
    case DispatchQueuePriority::high:
        return queues[2];
    }
    return queues[1];
}

std::shared_ptr<DispatchQueue> DispatchQueue::makeSerial(std::string label)
{
    return std::make_shared<SerialDispatchQueue>(std::move(label));
}

void dispatch_async(const std::shared_ptr<DispatchQueue>& queue, std::function<void()> block)
{
    queue->async(std::move(block));
}

void dispatch_after(NSTimeInterval seconds, std::shared_ptr<DispatchQueue> queue, std::function<void()> block)
{
    NSRunLoop::main().scheduleAfter(nanosecondsFromTimeInterval(seconds),
        [queue = std::move(queue), block = std::move(block)]() mutable { queue->async(std::move(block)); });
}
