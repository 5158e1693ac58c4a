#include "platform/foundation/NSOperation.h"

#include <cassert>

void NSOperation::setCompletionBlock(std::function<void()> block)
{
    std::lock_guard lock(m_completionMutex);
    m_completionBlock = std::move(block);
}

void NSOperation::start()
{
    bool wasStarted = m_hasStarted.exchange(true);
    assert(!wasStarted);
    if (wasStarted)
        return;
    if (!isCancelled()) {
        m_isExecuting.store(true);
        main();
        m_isExecuting.store(false);
    }
    m_isFinished.store(true);

    std::function<void()> completion;
    {
        std::lock_guard lock(m_completionMutex);
        completion.swap(m_completionBlock);
    }
    // Released after the call: a completion block often captures the operation itself.
    if (completion)
        completion();
}

void NSOperation::cancel() { m_isCancelled.store(true); }

std::shared_ptr<NSBlockOperation> NSBlockOperation::make(std::function<void()> block)
{
    return std::shared_ptr<NSBlockOperation>(new NSBlockOperation(std::move(block)));
}

void NSBlockOperation::main()
{
    auto block = std::move(m_block);
    m_block = nullptr;
    if (block)
        block();
}
