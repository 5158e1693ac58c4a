#include "platform/ui/GestureVelocityTracker.h"

namespace {

constexpr NSTimeInterval velocityWindow = 0.1;

}

void GestureVelocityTracker::add(NSTimeInterval time, CGPoint value)
{
    m_samples.push_back({ time, value });
    // The last sample at or before the window's start stays, so that sparse samples still give a speed over their
    // own interval. The nanosecond of slack keeps a sample exactly at the start from reading as before it.
    auto windowStart = time - velocityWindow + 1e-9;
    while (m_samples.size() > 2 && m_samples[1].time <= windowStart)
        m_samples.pop_front();
}

void GestureVelocityTracker::offset(CGPoint delta)
{
    for (auto& sample : m_samples) {
        sample.value.x += delta.x;
        sample.value.y += delta.y;
    }
}

CGPoint GestureVelocityTracker::velocity() const
{
    if (m_samples.size() < 2)
        return CGPointZero;
    auto& oldest = m_samples.front();
    auto& newest = m_samples.back();
    auto interval = newest.time - oldest.time;
    if (interval <= 0)
        return CGPointZero;
    return { (newest.value.x - oldest.value.x) / interval, (newest.value.y - oldest.value.y) / interval };
}
