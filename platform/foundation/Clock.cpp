#include "platform/foundation/Clock.h"

#include <cmath>
#include <limits>

std::chrono::nanoseconds nanosecondsFromTimeInterval(NSTimeInterval seconds)
{
    // Half the int64 range: a "never" delay added to any clock's now() stays in range, where a plain cast of an
    // out-of-range double would be undefined (and on x86 comes out as the most negative value: fire at once).
    constexpr int64_t longest = std::numeric_limits<int64_t>::max() / 2;
    if (std::isnan(seconds))
        return {};
    double nanoseconds = seconds * 1e9;
    if (nanoseconds >= static_cast<double>(longest))
        return std::chrono::nanoseconds(longest);
    if (nanoseconds <= -static_cast<double>(longest))
        return std::chrono::nanoseconds(-longest);
    return std::chrono::nanoseconds(static_cast<int64_t>(nanoseconds));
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
