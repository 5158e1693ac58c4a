#pragma once

#include "platform/foundation/Clock.h"

#include <functional>
#include <memory>
#include <string>

enum class DispatchQueuePriority {
    low,
    normal,
    high,
};

// A queue of blocks. The main queue runs them on the main thread, in the main run loop's one FIFO queue; a global
// queue runs them concurrently on the thread pool, a waiting block of a higher-priority queue starting first; a
// serial queue runs them on the pool one at a time, in the order they were added, and lives while it has blocks.
class DispatchQueue {
public:
    virtual ~DispatchQueue() = default;

    static std::shared_ptr<DispatchQueue> main();
    static std::shared_ptr<DispatchQueue> global(DispatchQueuePriority = DispatchQueuePriority::normal);
    static std::shared_ptr<DispatchQueue> makeSerial(std::string label);

    const std::string& label() const { return m_label; }

    // Any thread.
    virtual void async(std::function<void()>) = 0;

protected:
    explicit DispatchQueue(std::string label)
        : m_label(std::move(label))
    {
    }

private:
    std::string m_label;
};

void dispatch_async(const std::shared_ptr<DispatchQueue>&, std::function<void()>);

// Hands the block to the queue after that many seconds, converted to whole nanoseconds by truncation. Every delay
// is timed by the main run loop's clock, whatever the queue: at fire time the main loop hands the block over.
void dispatch_after(NSTimeInterval seconds, std::shared_ptr<DispatchQueue>, std::function<void()>);
