#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

// Seconds, as the application's interfaces count time. Inside the platform time is whole nanoseconds.
using NSTimeInterval = double;

// Whole nanoseconds of an interval, truncated toward zero (an int64 cast of seconds * 1e9), as delays are converted.
// Beyond about 146 years (infinity included) it saturates, so that such a delay means "never"; NaN is zero.
std::chrono::nanoseconds nanosecondsFromTimeInterval(NSTimeInterval seconds);
NSTimeInterval timeIntervalFromNanoseconds(std::chrono::nanoseconds);

// Where the main run loop takes its time from. The time is a point on the clock's own scale, only ever compared
// with other points of the same clock.
class Clock {
public:
    virtual ~Clock() = default;
    virtual std::chrono::nanoseconds now() const = 0;
};

// The real clock of the application: steady, never set back.
class MonotonicClock final : public Clock {
public:
    std::chrono::nanoseconds now() const override;
};

// Virtual time for tests: it stands still until it is told to move. Readable from any thread.
class ManualClock final : public Clock {
public:
    explicit ManualClock(std::chrono::nanoseconds start = {});

    std::chrono::nanoseconds now() const override;
    void setNow(std::chrono::nanoseconds);
    void advance(std::chrono::nanoseconds);

private:
    std::atomic<int64_t> m_now { 0 };
};
