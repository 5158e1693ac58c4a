#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

// One piece of work, run once by start(), usually through an NSOperationQueue. A subclass overrides main().
// An operation cancelled before it starts finishes without running main(); one cancelled while it runs is only
// told so (isCancelled()), and main() decides whether to stop early. The flags may be read from any thread.
class NSOperation {
public:
    virtual ~NSOperation() = default;
    NSOperation(const NSOperation&) = delete;
    NSOperation& operator=(const NSOperation&) = delete;

    bool isCancelled() const { return m_isCancelled.load(); }
    bool isExecuting() const { return m_isExecuting.load(); }
    bool isFinished() const { return m_isFinished.load(); }

    // Called once on the thread that finishes the operation, after isFinished() has become true, also when it was
    // cancelled before it started; then released.
    void setCompletionBlock(std::function<void()>);

    // Runs the operation on the calling thread. Only the first call does anything.
    void start();
    // Any thread.
    void cancel();

protected:
    NSOperation() = default;

    // The work. Does nothing unless overridden.
    virtual void main() { }

private:
    std::atomic<bool> m_hasStarted { false };
    std::atomic<bool> m_isCancelled { false };
    std::atomic<bool> m_isExecuting { false };
    std::atomic<bool> m_isFinished { false };
    std::mutex m_completionMutex;
    std::function<void()> m_completionBlock;
};

// An operation whose work is a block, released once it has run.
class NSBlockOperation final : public NSOperation {
public:
    static std::shared_ptr<NSBlockOperation> make(std::function<void()>);

protected:
    void main() override;

private:
    explicit NSBlockOperation(std::function<void()> block)
        : m_block(std::move(block))
    {
    }

    std::function<void()> m_block;
};
