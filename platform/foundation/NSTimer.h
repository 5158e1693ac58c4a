#pragma once

#include "platform/foundation/Clock.h"
#include "platform/foundation/NSRunLoop.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>

// A timer on the main run loop; its callback runs on the main thread. The run loop holds a scheduled timer until
// it is invalidated, which a one-shot timer is after it fires. A repeating timer is next due at its previous
// scheduled fire time plus the interval; fire times that passed while the loop was busy are skipped, so a late
// timer fires once and then keeps to its schedule.
class NSTimer : public std::enable_shared_from_this<NSTimer> {
public:
    using Callback = std::function<void(NSTimer&)>;

    // First fire after interval seconds; an interval of zero or less becomes 0.1 ms, so that a repeating timer
    // cannot hold the loop in one place. Any thread.
    static std::shared_ptr<NSTimer> scheduledTimer(NSTimeInterval interval, bool repeats, Callback);

    // The repeat interval; 0 for a one-shot timer.
    NSTimeInterval timeInterval() const;
    bool repeats() const { return m_repeats; }
    bool isValid() const { return m_isValid.load(); }

    // Calls the callback now, without changing the schedule of a repeating timer; a one-shot timer is then
    // invalidated. Does nothing once invalid.
    void fire();
    // Stops the timer for good and releases its callback; idempotent, also from inside the callback.
    void invalidate();

private:
    NSTimer(std::chrono::nanoseconds interval, bool repeats, Callback);

    void schedule(std::chrono::nanoseconds fireTime);
    void timerDidFire(std::chrono::nanoseconds scheduledFireTime);
    std::shared_ptr<const Callback> callback() const;

    const std::chrono::nanoseconds m_interval;
    const bool m_repeats;
    std::atomic<bool> m_isValid { true };
    mutable std::mutex m_mutex;
    std::shared_ptr<const Callback> m_callback;
    NSRunLoop::TimerToken m_token;
};
