#include "platform/foundation/Clock.h"

std::chrono::nanoseconds nanosecondsFromTimeInterval(NSTimeInterval seconds)
{
    return std::chrono::nanoseconds(static_cast<int64_t>(seconds * 1e9));
}

NSTimeInterval timeIntervalFromNanoseconds(std::chrono::nanoseconds interval)
{
    return static_cast<NSTimeInterval>(interval.count()) / 1e9;
}

std::chrono::nanoseconds MonotonicClock::now() const
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch());
}

ManualClock::ManualClock(std::chrono::nanoseconds start)
    : m_now(start.count())
{
}

std::chrono::nanoseconds ManualClock::now() const { return std::chrono::nanoseconds(m_now.load()); }

void ManualClock::setNow(std::chrono::nanoseconds now) { m_now.store(now.count()); }

void ManualClock::advance(std::chrono::nanoseconds interval) { m_now.fetch_add(interval.count()); }
