#include "platform/web/GLibMainLoop.h"

#include "platform/foundation/NSRunLoop.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

class GLibMainLoopTests : public ::testing::Test {
protected:
    void SetUp() override
    {
        GLibMainLoop::attachMainRunLoop();
        loop.discardPendingWork();
    }
    void TearDown() override { loop.discardPendingWork(); }

    NSRunLoop& loop { NSRunLoop::main() };
};

// A wait that ends by itself after some real time, as WebKit's answer would.
bool waitForAMoment(double seconds)
{
    bool isDone = false;
    g_timeout_add_full(
        G_PRIORITY_DEFAULT, guint(seconds * 1000),
        [](gpointer data) -> gboolean {
            *static_cast<bool*>(data) = true;
            return G_SOURCE_REMOVE;
        },
        &isDone, nullptr);
    return GLibMainLoop::waitFor([&] { return isDone; }, 10);
}

}

TEST_F(GLibMainLoopTests, RunLoopBlocksTimersAndOtherThreadsWorkRunFromTheMainContext)
{
    std::vector<std::string> ran;
    loop.perform([&] { ran.push_back("block"); });
    loop.scheduleAfter(0.05, [&] { ran.push_back("timer"); });
    std::thread other([&] { loop.perform([&] { ran.push_back("from thread"); }); });
    other.join();

    ASSERT_TRUE(GLibMainLoop::runUntil([&] { return ran.size() == 3; }, 10));
    EXPECT_EQ(ran.front(), "block");
    EXPECT_EQ(ran.back(), "timer");
}

TEST_F(GLibMainLoopTests, AWaitHoldsBackTheRunLoopAndReportsUntilTheOutermostOneEnds)
{
    std::vector<std::string> ran;
    loop.perform([&] { ran.push_back("block"); });
    g_idle_add(
        [](gpointer data) -> gboolean {
            auto& ran = *static_cast<std::vector<std::string>*>(data);
            GLibMainLoop::deliverWhenNotWaiting([&ran] { ran.push_back("report 1"); });
            waitForAMoment(0.02);
            GLibMainLoop::deliverWhenNotWaiting([&ran] { ran.push_back("report 2"); });
            return G_SOURCE_REMOVE;
        },
        &ran);

    ASSERT_TRUE(waitForAMoment(0.2));
    EXPECT_TRUE(ran.empty());
    EXPECT_FALSE(GLibMainLoop::isWaiting());

    ASSERT_TRUE(GLibMainLoop::runUntil([&] { return ran.size() == 3; }, 10));
    EXPECT_EQ(ran[1], "report 1");
    EXPECT_EQ(ran[2], "report 2");
}

TEST_F(GLibMainLoopTests, AWaitGivesUpAtItsTimeout)
{
    EXPECT_FALSE(GLibMainLoop::waitFor([] { return false; }, 0.05));
    bool ranReport = false;
    GLibMainLoop::deliverWhenNotWaiting([&] { ranReport = true; });
    EXPECT_TRUE(ranReport);
}
