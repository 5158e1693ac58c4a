#pragma once

#include "platform/foundation/Clock.h"

#include <cassert>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>

// The main run loop: one per process, on the main thread. It owns the one FIFO queue of blocks of the main thread
// (the main dispatch queue and the main operation queue both post here) and the timers, which fire in fire-time
// order, ties in scheduling order. Blocks and timers may be added from any thread; they always run on the main
// thread. Its time comes from a replaceable clock, so that tests run timers, delays and animations in virtual time.
//
// A block or timer that throws is a programming error: the process terminates.
class NSRunLoop {
public:
    using Block = std::function<void()>;

    // Names a scheduled timer so that it can be cancelled. The empty token names none.
    struct TimerToken {
        uint64_t id { 0 };
        explicit operator bool() const { return id != 0; }
    };

    // The thread that first calls main(), or that calls adoptCurrentThreadAsMain(), is the main thread. A
    // program's main() adopts its thread before anything else, so that no other thread can be first.
    static NSRunLoop& main();
    static void adoptCurrentThreadAsMain();
    static bool isMainThread();

    // A MonotonicClock unless replaced. Pending timers keep their remaining delay when the clock is replaced;
    // nullptr puts back a MonotonicClock.
    std::shared_ptr<Clock> clock() const;
    void setClock(std::shared_ptr<Clock>);
    std::chrono::nanoseconds now() const;

    // Any thread.
    void perform(Block);
    TimerToken scheduleAfter(NSTimeInterval delay, Block);
    TimerToken scheduleAfter(std::chrono::nanoseconds delay, Block);
    TimerToken scheduleAt(std::chrono::nanoseconds fireTime, Block);
    // True when the timer was still pending: it will never fire. A timer whose block has begun is not stopped.
    bool cancelTimer(TimerToken);

    // For a host that drives the loop from its own event loop. runPending() makes one bounded pass: the blocks
    // queued when it is called, then each timer that was due then, each followed by the blocks queued by that
    // point; timers scheduled meanwhile wait for the next call, even if due. nextFireTime() is the clock time at which
    // runPending() next has work: now() while blocks are queued, else the earliest timer's fire time, or nullopt when
    // the loop is idle. The wake-up handler is called, on whatever thread adds the work, when a block is queued from
    // another thread than the main thread and when a timer becomes the earliest one; the host then asks nextFireTime()
    // again.
    void runPending();
    std::optional<std::chrono::nanoseconds> nextFireTime() const;
    void setWakeUpHandler(std::function<void()>);

    // The application's loop, on the real clock: runs work as it comes due and sleeps in between, until stop()
    // (from any thread, or from a block) makes it return.
    void run();
    void stop();

    // Test entry points.
    // drain() runs queued blocks and due timers until nothing is due now; blocks run first, so the blocks that a
    // timer posts run before the next timer.
    void drain();
    // With a ManualClock: moves virtual time forward to each timer's fire time in turn, up to now() + seconds,
    // firing it and draining after it; it never sleeps and ends with the clock at now() + seconds. With any other
    // clock it really runs the loop for that long.
    void runFor(NSTimeInterval seconds);
    // Drains, then waits in real time for blocks posted from other threads (and, on a real clock, for timers),
    // until done() is true (checked after each drain) or realTimeout has passed. Returns done(). It never moves a
    // ManualClock.
    bool runUntil(const std::function<bool()>& done, NSTimeInterval realTimeout);
    // Drops every queued block and pending timer without running them, so one test cannot leak work into the next.
    // Main-queue operations among them never finish: a test drains the main queue operations it adds.
    void discardPendingWork();

private:
    NSRunLoop();

    struct TimerKey {
        std::chrono::nanoseconds fireTime;
        uint64_t id;
        auto operator<=>(const TimerKey&) const = default;
    };

    Block takeBlock();
    Block takeDueTimer(std::chrono::nanoseconds now, uint64_t idLimit);
    size_t queuedBlockCount() const;
    void runQueuedBlocks(size_t count);
    std::optional<std::chrono::nanoseconds> earliestFireTime() const;
    void waitForWork(std::optional<std::chrono::steady_clock::time_point> deadline, bool isStoppable);
    void announceWork(bool callsWakeUpHandler);

    mutable std::mutex m_mutex;
    std::condition_variable m_workArrived;
    std::shared_ptr<Clock> m_clock;
    std::deque<Block> m_blocks;
    std::map<TimerKey, Block> m_timers;
    std::unordered_map<uint64_t, std::chrono::nanoseconds> m_timerFireTimes;
    uint64_t m_nextTimerID { 1 };
    // Changes whenever work arrives or the loop is told something, so that a waiting loop notices.
    uint64_t m_announcementCount { 0 };
    bool m_isStopRequested { false };
    std::shared_ptr<const std::function<void()>> m_wakeUpHandler;
};

// For functions that must run on the main thread; checked in debug builds.
#define ASSERT_MAIN_THREAD() assert(NSRunLoop::isMainThread())
