#pragma once

#include "platform/foundation/Clock.h"
#include "platform/graphics/CGPoint.h"

#include <deque>

// The recent values of a gesture (a translation, or a scale or an angle in x) with the time of each, for a velocity
// that follows the last tenth of a second of the finger rather than the whole gesture.
class GestureVelocityTracker {
public:
    void clear() { m_samples.clear(); }
    void add(NSTimeInterval time, CGPoint value);
    // After the value was set from outside, so that the jump does not read as speed.
    void offset(CGPoint delta);
    // Change per second from the oldest recent sample to the newest; (0, 0) with fewer than two distinct times.
    CGPoint velocity() const;

private:
    struct Sample {
        NSTimeInterval time { 0 };
        CGPoint value;
    };

    std::deque<Sample> m_samples;
};
