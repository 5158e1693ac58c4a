#include "platform/foundation/NSTimer.h"

using namespace std::chrono_literals;

namespace {

constexpr auto shortestInterval = 100us;

}

std::shared_ptr<NSTimer> NSTimer::scheduledTimer(NSTimeInterval interval, bool repeats, Callback callback)
{
    auto nanoseconds = nanosecondsFromTimeInterval(interval);
    if (nanoseconds <= 0ns)
        nanoseconds = shortestInterval;
    auto timer = std::shared_ptr<NSTimer>(new NSTimer(nanoseconds, repeats, std::move(callback)));
    timer->schedule(NSRunLoop::main().now() + nanoseconds);
    return timer;
}

NSTimer::NSTimer(std::chrono::nanoseconds interval, bool repeats, Callback callback)
    : m_interval(interval)
    , m_repeats(repeats)
    , m_callback(std::make_shared<const Callback>(std::move(callback)))
{
}

NSTimeInterval NSTimer::timeInterval() const { return m_repeats ? timeIntervalFromNanoseconds(m_interval) : 0; }

std::shared_ptr<const NSTimer::Callback> NSTimer::callback() const
{
    std::lock_guard lock(m_mutex);
    return m_callback;
}

void NSTimer::schedule(std::chrono::nanoseconds fireTime)
{
    // The run loop's block holds the timer: that is what keeps a scheduled timer alive.
    auto token = NSRunLoop::main().scheduleAt(
        fireTime, [self = shared_from_this(), fireTime] { self->timerDidFire(fireTime); });
    std::lock_guard lock(m_mutex);
    m_token = token;
}

void NSTimer::timerDidFire(std::chrono::nanoseconds scheduledFireTime)
{
    if (!isValid())
        return;
    if (auto callback = this->callback(); callback && *callback)
        (*callback)(*this);
    if (!m_repeats) {
        invalidate();
        return;
    }
    if (!isValid())
        return;
    // Measured after the callback, so the time the callback itself took counts as busy time too.
    auto now = NSRunLoop::main().now();
    auto next = scheduledFireTime + m_interval;
    if (next < now) {
        auto elapsedIntervals = (now - scheduledFireTime + m_interval - 1ns) / m_interval;
        next = scheduledFireTime + elapsedIntervals * m_interval;
    }
    schedule(next);
}

void NSTimer::fire()
{
    if (!isValid())
        return;
    auto protect = weak_from_this().lock();
    if (auto callback = this->callback(); callback && *callback)
        (*callback)(*this);
    if (!m_repeats)
        invalidate();
}

void NSTimer::invalidate()
{
    if (!m_isValid.exchange(false))
        return;
    // Declared first so that it goes last: the callback and the run loop's block may hold the only other references.
    auto protect = weak_from_this().lock();
    NSRunLoop::TimerToken token;
    std::shared_ptr<const Callback> callback;
    {
        std::lock_guard lock(m_mutex);
        token = m_token;
        callback.swap(m_callback);
    }
    NSRunLoop::main().cancelTimer(token);
}
