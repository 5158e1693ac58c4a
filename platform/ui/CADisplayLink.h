#pragma once

#include "platform/foundation/Clock.h"
#include "platform/foundation/NSRunLoop.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

// A timer in step with the display: once added to the main run loop it calls its target at every screen refresh
// (60 a second, on a grid of frame times on the run loop's clock), or at every second, third... refresh when fewer
// frames per second are preferred. Like a timer in the run loop's default mode it does not fire while a finger is
// on a window (UIApplication::isTrackingTouches): those frames are skipped. The run loop holds the link from
// addToRunLoop() until invalidate(), and the link holds its target. Main thread only.
class CADisplayLink : public std::enable_shared_from_this<CADisplayLink> {
public:
    using Target = std::function<void(CADisplayLink&)>;

    static constexpr int64_t maximumFramesPerSecond = 60;

    static std::shared_ptr<CADisplayLink> make(Target);
    ~CADisplayLink();

    // Only the main run loop runs display links. Adding twice, or after invalidate(), does nothing.
    void addToRunLoop(NSRunLoop&);
    // Takes it off the run loop for good and lets go of the target; also from inside the target.
    void invalidate();
    bool isValid() const { return m_isValid; }

    // A paused link keeps its place on the run loop but skips frames until unpaused.
    bool isPaused() const { return m_isPaused; }
    void setPaused(bool);
    // 0 (the default) is every frame; other rates are rounded to a whole number of frames between calls.
    int64_t preferredFramesPerSecond() const { return m_preferredFramesPerSecond; }
    void setPreferredFramesPerSecond(int64_t);

    // Inside the target: the media time (CACurrentMediaTime()) of the frame being handled, and of the frame it
    // will be called for next. 0 before the first call.
    NSTimeInterval timestamp() const { return m_timestamp; }
    NSTimeInterval targetTimestamp() const { return m_targetTimestamp; }
    // The time between two screen refreshes.
    NSTimeInterval duration() const { return 1.0 / maximumFramesPerSecond; }

private:
    explicit CADisplayLink(Target);

    int64_t framesPerCall() const;
    void scheduleNextFrame();
    void frameDidArrive(int64_t frame);

    std::shared_ptr<const Target> m_target;
    bool m_isValid { true };
    bool m_isAdded { false };
    bool m_isPaused { false };
    int64_t m_preferredFramesPerSecond { 0 };
    // The last frame the link was called (or skipped) for, as an index on the frame grid.
    int64_t m_lastFrame { -1 };
    NSTimeInterval m_timestamp { 0 };
    NSTimeInterval m_targetTimestamp { 0 };
    NSRunLoop::TimerToken m_timer;
};
