#include "platform/ui/CADisplayLink.h"

#include "platform/ui/UIApplication.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Frame k is shown at k / 60 s on the run loop's clock. 1e9 / 60 is not a whole number of nanoseconds, so frame
// times are rounded down from k * 50'000'000 / 3.
std::chrono::nanoseconds timeOfFrame(int64_t frame) { return std::chrono::nanoseconds(frame * 50'000'000 / 3); }

// The last frame at or before the time.
int64_t frameAtOrBefore(std::chrono::nanoseconds time)
{
    int64_t frame = time.count() * 3 / 50'000'000;
    while (timeOfFrame(frame + 1) <= time)
        frame++;
    while (frame > 0 && timeOfFrame(frame) > time)
        frame--;
    return frame;
}

}

std::shared_ptr<CADisplayLink> CADisplayLink::make(Target target)
{
    return std::shared_ptr<CADisplayLink>(new CADisplayLink(std::move(target)));
}

CADisplayLink::CADisplayLink(Target target)
    : m_target(std::make_shared<const Target>(std::move(target)))
{
}

CADisplayLink::~CADisplayLink() = default;

void CADisplayLink::addToRunLoop(NSRunLoop& loop)
{
    ASSERT_MAIN_THREAD();
    if (&loop != &NSRunLoop::main() || !m_isValid || m_isAdded)
        return;
    m_isAdded = true;
    m_lastFrame = frameAtOrBefore(loop.now());
    scheduleNextFrame();
}

void CADisplayLink::invalidate()
{
    ASSERT_MAIN_THREAD();
    if (!m_isValid)
        return;
    m_isValid = false;
    NSRunLoop::main().cancelTimer(std::exchange(m_timer, {}));
    // Released, not destroyed in place: the target may be the one running now.
    m_target.reset();
}

void CADisplayLink::setPaused(bool paused)
{
    ASSERT_MAIN_THREAD();
    if (paused == m_isPaused)
        return;
    m_isPaused = paused;
    if (!m_isAdded || !m_isValid)
        return;
    if (paused) {
        NSRunLoop::main().cancelTimer(std::exchange(m_timer, {}));
        return;
    }
    m_lastFrame = std::max(m_lastFrame, frameAtOrBefore(NSRunLoop::main().now()));
    scheduleNextFrame();
}

void CADisplayLink::setPreferredFramesPerSecond(int64_t framesPerSecond)
{
    m_preferredFramesPerSecond = std::clamp<int64_t>(framesPerSecond, 0, maximumFramesPerSecond);
}

int64_t CADisplayLink::framesPerCall() const
{
    if (m_preferredFramesPerSecond <= 0)
        return 1;
    return std::max<int64_t>(1, std::llround(double(maximumFramesPerSecond) / double(m_preferredFramesPerSecond)));
}

void CADisplayLink::scheduleNextFrame()
{
    auto& loop = NSRunLoop::main();
    int64_t next = m_lastFrame + framesPerCall();
    // Frames that went by while the loop was busy are not made up for.
    int64_t current = frameAtOrBefore(loop.now());
    if (next <= current)
        next = current + 1;
    // The run loop holds the link while it is scheduled, as it holds a timer.
    m_timer = loop.scheduleAt(timeOfFrame(next), [self = shared_from_this(), next] { self->frameDidArrive(next); });
}

void CADisplayLink::frameDidArrive(int64_t frame)
{
    m_timer = {};
    if (!m_isValid || m_isPaused)
        return;
    m_lastFrame = frame;
    if (!UIApplication::sharedApplication()->isTrackingTouches()) {
        m_timestamp = timeIntervalFromNanoseconds(timeOfFrame(frame));
        m_targetTimestamp = timeIntervalFromNanoseconds(timeOfFrame(frame + framesPerCall()));
        if (auto target = m_target; target && *target)
            (*target)(*this);
    }
    if (m_isValid && !m_isPaused && !m_timer)
        scheduleNextFrame();
}
