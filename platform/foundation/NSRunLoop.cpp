#include "platform/foundation/NSRunLoop.h"

#include <atomic>
#include <limits>
#include <thread>

using namespace std::chrono_literals;

namespace {

std::atomic<std::thread::id> mainThreadID;

// noexcept makes a throwing block end the process here, where it was run, instead of unwinding through the loop.
void runBlock(const NSRunLoop::Block& block) noexcept { block(); }

void wakeUp(std::condition_variable& workArrived, const std::shared_ptr<const std::function<void()>>& handler)
{
    workArrived.notify_one();
    if (handler)
        (*handler)();
}

constexpr uint64_t anyTimerID = std::numeric_limits<uint64_t>::max();

// How often runUntil() looks at its condition while nothing is posted: the condition may depend on another thread
// that posts nothing.
constexpr auto conditionPollInterval = 5ms;

}

NSRunLoop& NSRunLoop::main()
{
    // Leaked on purpose: pool threads and the network post here up to the very end of the process, so the loop
    // must outlive static destruction.
    static NSRunLoop* loop = [] {
        std::thread::id none;
        mainThreadID.compare_exchange_strong(none, std::this_thread::get_id());
        return new NSRunLoop;
    }();
    return *loop;
}

void NSRunLoop::adoptCurrentThreadAsMain()
{
    mainThreadID.store(std::this_thread::get_id());
    main();
}

bool NSRunLoop::isMainThread() { return mainThreadID.load() == std::this_thread::get_id(); }

NSRunLoop::NSRunLoop()
    : m_clock(std::make_shared<MonotonicClock>())
{
}

std::shared_ptr<Clock> NSRunLoop::clock() const
{
    std::lock_guard lock(m_mutex);
    return m_clock;
}

void NSRunLoop::setClock(std::shared_ptr<Clock> clock)
{
    if (!clock)
        clock = std::make_shared<MonotonicClock>();
    std::shared_ptr<const std::function<void()>> handler;
    {
        std::lock_guard lock(m_mutex);
        auto shift = clock->now() - m_clock->now();
        if (shift != 0ns) {
            std::map<TimerKey, Block> shifted;
            while (!m_timers.empty()) {
                auto node = m_timers.extract(m_timers.begin());
                node.key().fireTime += shift;
                shifted.insert(std::move(node));
            }
            m_timers.swap(shifted);
            for (auto& entry : m_timerFireTimes)
                entry.second += shift;
        }
        // The old clock goes when this function returns, outside the lock.
        m_clock.swap(clock);
        ++m_announcementCount;
        handler = m_wakeUpHandler;
    }
    wakeUp(m_workArrived, handler);
}

std::chrono::nanoseconds NSRunLoop::now() const
{
    std::lock_guard lock(m_mutex);
    return m_clock->now();
}

void NSRunLoop::perform(Block block)
{
    assert(block);
    if (!block)
        return;
    bool isFromAnotherThread = !isMainThread();
    std::shared_ptr<const std::function<void()>> handler;
    {
        std::lock_guard lock(m_mutex);
        m_blocks.push_back(std::move(block));
        ++m_announcementCount;
        if (isFromAnotherThread)
            handler = m_wakeUpHandler;
    }
    wakeUp(m_workArrived, handler);
}

NSRunLoop::TimerToken NSRunLoop::scheduleAfter(NSTimeInterval delay, Block block)
{
    return scheduleAfter(nanosecondsFromTimeInterval(delay), std::move(block));
}

NSRunLoop::TimerToken NSRunLoop::scheduleAfter(std::chrono::nanoseconds delay, Block block)
{
    // now() and the insertion take the lock separately; the clock may move in between, which is no different from
    // the caller having been a moment later.
    return scheduleAt(now() + std::max(delay, 0ns), std::move(block));
}

NSRunLoop::TimerToken NSRunLoop::scheduleAt(std::chrono::nanoseconds fireTime, Block block)
{
    assert(block);
    if (!block)
        return {};
    TimerToken token;
    bool isEarliest = false;
    std::shared_ptr<const std::function<void()>> handler;
    {
        std::lock_guard lock(m_mutex);
        token.id = m_nextTimerID++;
        auto inserted = m_timers.emplace(TimerKey { fireTime, token.id }, std::move(block)).first;
        m_timerFireTimes.emplace(token.id, fireTime);
        isEarliest = inserted == m_timers.begin();
        if (isEarliest) {
            ++m_announcementCount;
            handler = m_wakeUpHandler;
        }
    }
    if (isEarliest)
        wakeUp(m_workArrived, handler);
    return token;
}

bool NSRunLoop::cancelTimer(TimerToken token)
{
    // The cancelled block is destroyed after the lock is released: its captures may call back into the loop.
    Block cancelled;
    {
        std::lock_guard lock(m_mutex);
        auto fireTime = m_timerFireTimes.find(token.id);
        if (fireTime == m_timerFireTimes.end())
            return false;
        auto timer = m_timers.find(TimerKey { fireTime->second, token.id });
        cancelled = std::move(timer->second);
        m_timers.erase(timer);
        m_timerFireTimes.erase(fireTime);
    }
    return true;
}

NSRunLoop::Block NSRunLoop::takeBlock()
{
    std::lock_guard lock(m_mutex);
    if (m_blocks.empty())
        return {};
    Block block = std::move(m_blocks.front());
    m_blocks.pop_front();
    return block;
}

NSRunLoop::Block NSRunLoop::takeDueTimer(std::chrono::nanoseconds now, uint64_t idLimit)
{
    std::lock_guard lock(m_mutex);
    for (auto timer = m_timers.begin(); timer != m_timers.end() && timer->first.fireTime <= now; ++timer) {
        if (timer->first.id >= idLimit)
            continue;
        Block block = std::move(timer->second);
        m_timerFireTimes.erase(timer->first.id);
        m_timers.erase(timer);
        return block;
    }
    return {};
}

size_t NSRunLoop::queuedBlockCount() const
{
    std::lock_guard lock(m_mutex);
    return m_blocks.size();
}

void NSRunLoop::runQueuedBlocks(size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        Block block = takeBlock();
        if (!block)
            return;
        runBlock(block);
    }
}

std::optional<std::chrono::nanoseconds> NSRunLoop::earliestFireTime() const
{
    std::lock_guard lock(m_mutex);
    if (m_timers.empty())
        return std::nullopt;
    return m_timers.begin()->first.fireTime;
}

void NSRunLoop::runPending()
{
    ASSERT_MAIN_THREAD();
    std::chrono::nanoseconds passTime;
    uint64_t idLimit;
    {
        std::lock_guard lock(m_mutex);
        passTime = m_clock->now();
        idLimit = m_nextTimerID;
    }
    runQueuedBlocks(queuedBlockCount());
    while (Block timer = takeDueTimer(passTime, idLimit)) {
        runBlock(timer);
        runQueuedBlocks(queuedBlockCount());
    }
}

std::optional<std::chrono::nanoseconds> NSRunLoop::nextFireTime() const
{
    std::lock_guard lock(m_mutex);
    if (!m_blocks.empty())
        return m_clock->now();
    if (m_timers.empty())
        return std::nullopt;
    return m_timers.begin()->first.fireTime;
}

void NSRunLoop::setWakeUpHandler(std::function<void()> handler)
{
    std::lock_guard lock(m_mutex);
    m_wakeUpHandler = handler ? std::make_shared<const std::function<void()>>(std::move(handler)) : nullptr;
}

void NSRunLoop::waitForWork(std::optional<std::chrono::steady_clock::time_point> deadline, bool isStoppable)
{
    std::unique_lock lock(m_mutex);
    auto hasWork = [this, isStoppable, announcementCount = m_announcementCount] {
        return m_announcementCount != announcementCount || !m_blocks.empty() || (isStoppable && m_isStopRequested);
    };
    if (hasWork())
        return;
    auto until = deadline;
    // Virtual time does not move while the loop sleeps, so only a real clock's timers end the wait.
    if (!m_timers.empty() && !dynamic_cast<const ManualClock*>(m_clock.get())) {
        auto delay = m_timers.begin()->first.fireTime - m_clock->now();
        if (delay <= 0ns)
            return;
        auto timerIsDue = std::chrono::steady_clock::now() + delay;
        if (!until || timerIsDue < *until)
            until = timerIsDue;
    }
    if (until)
        m_workArrived.wait_until(lock, *until, hasWork);
    else
        m_workArrived.wait(lock, hasWork);
}

void NSRunLoop::run()
{
    ASSERT_MAIN_THREAD();
    for (;;) {
        runPending();
        {
            std::lock_guard lock(m_mutex);
            if (m_isStopRequested) {
                m_isStopRequested = false;
                return;
            }
        }
        waitForWork(std::nullopt, true);
    }
}

void NSRunLoop::stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_isStopRequested = true;
        ++m_announcementCount;
    }
    m_workArrived.notify_one();
}

void NSRunLoop::drain()
{
    ASSERT_MAIN_THREAD();
    for (;;) {
        if (Block block = takeBlock()) {
            runBlock(block);
            continue;
        }
        if (Block timer = takeDueTimer(now(), anyTimerID)) {
            runBlock(timer);
            continue;
        }
        return;
    }
}

void NSRunLoop::runFor(NSTimeInterval seconds)
{
    ASSERT_MAIN_THREAD();
    auto interval = std::max(nanosecondsFromTimeInterval(seconds), 0ns);
    auto loopClock = clock();
    auto manualClock = std::dynamic_pointer_cast<ManualClock>(loopClock);
    if (!manualClock) {
        auto deadline = std::chrono::steady_clock::now() + interval;
        for (;;) {
            runPending();
            if (std::chrono::steady_clock::now() >= deadline)
                return;
            waitForWork(deadline, false);
        }
    }

    auto end = manualClock->now() + interval;
    drain();
    while (auto fireTime = earliestFireTime()) {
        // A block that installs another clock ends the walk: this clock no longer governs the timers.
        if (*fireTime > end || clock() != loopClock)
            break;
        if (*fireTime > manualClock->now())
            manualClock->setNow(*fireTime);
        drain();
    }
    if (manualClock->now() < end)
        manualClock->setNow(end);
    drain();
}

bool NSRunLoop::runUntil(const std::function<bool()>& done, NSTimeInterval realTimeout)
{
    ASSERT_MAIN_THREAD();
    auto deadline = std::chrono::steady_clock::now() + std::max(nanosecondsFromTimeInterval(realTimeout), 0ns);
    for (;;) {
        drain();
        if (done())
            return true;
        auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
            return false;
        waitForWork(std::min(deadline, now + conditionPollInterval), false);
    }
}

void NSRunLoop::discardPendingWork()
{
    std::deque<Block> blocks;
    std::map<TimerKey, Block> timers;
    {
        std::lock_guard lock(m_mutex);
        blocks.swap(m_blocks);
        timers.swap(m_timers);
        m_timerFireTimes.clear();
        m_isStopRequested = false;
    }
}
