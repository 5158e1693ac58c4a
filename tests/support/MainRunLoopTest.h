#pragma once

#include "platform/foundation/Clock.h"
#include "platform/foundation/NSRunLoop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

// A test on the main run loop in virtual time: each case starts with an empty loop on a fresh ManualClock at zero,
// and leaves nothing behind for the next.
class MainRunLoopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        loop.discardPendingWork();
        loop.setClock(clock);
    }

    void TearDown() override
    {
        loop.setWakeUpHandler(nullptr);
        loop.discardPendingWork();
        loop.setClock(nullptr);
    }

    NSRunLoop& loop { NSRunLoop::main() };
    std::shared_ptr<ManualClock> clock { std::make_shared<ManualClock>() };
};
