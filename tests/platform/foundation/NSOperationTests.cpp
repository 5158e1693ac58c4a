#include "platform/foundation/NSOperation.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

class RecordingOperation : public NSOperation {
public:
    bool wasExecutingInMain { false };
    bool wasFinishedInMain { true };

protected:
    void main() override
    {
        wasExecutingInMain = isExecuting();
        wasFinishedInMain = isFinished();
    }
};

}

TEST(NSOperation, IsExecutingOnlyWhileItsWorkRuns)
{
    auto operation = std::make_shared<RecordingOperation>();
    EXPECT_FALSE(operation->isExecuting());
    EXPECT_FALSE(operation->isFinished());

    operation->start();
    EXPECT_TRUE(operation->wasExecutingInMain);
    EXPECT_FALSE(operation->wasFinishedInMain);
    EXPECT_FALSE(operation->isExecuting());
    EXPECT_TRUE(operation->isFinished());
}

TEST(NSOperation, CancelledBeforeItStartsItFinishesWithoutRunning)
{
    bool ran = false;
    bool completed = false;
    auto operation = NSBlockOperation::make([&] { ran = true; });
    operation->setCompletionBlock([&] { completed = operation->isFinished(); });

    operation->cancel();
    operation->start();
    EXPECT_FALSE(ran);
    EXPECT_TRUE(operation->isCancelled());
    EXPECT_FALSE(operation->isExecuting());
    EXPECT_TRUE(operation->isFinished());
    EXPECT_TRUE(completed);
}

TEST(NSOperation, TheCompletionBlockRunsOnceTheWorkHasFinished)
{
    std::vector<std::string> order;
    std::weak_ptr<NSBlockOperation> weakOperation;
    {
        auto operation = NSBlockOperation::make([&] { order.emplace_back("work"); });
        weakOperation = operation;
        // Capturing the operation would keep it alive forever if the block were not released after its call.
        operation->setCompletionBlock([&order, operation] {
            order.emplace_back(operation->isFinished() ? "completion, finished" : "completion, not finished");
        });
        operation->start();
    }
    EXPECT_EQ(order, (std::vector<std::string> { "work", "completion, finished" }));
    EXPECT_TRUE(weakOperation.expired());
}
