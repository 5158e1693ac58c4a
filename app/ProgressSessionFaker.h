#pragma once

#include "platform/foundation/Clock.h"

#include <memory>

class CADisplayLink;
class ProgressSession;

// Makes a session's head start creep forward while the work has reported nothing yet: at every screen refresh for
// five seconds the head start follows an ease-out curve from 0.1 towards 0.25. It stops early when the session's
// progress reaches 1. Its display link runs in the main run loop's default mode, so the easing pauses while a
// finger is on the screen. Main thread only.
class ProgressSessionFaker : public std::enable_shared_from_this<ProgressSessionFaker> {
public:
    // A new faker for the session, already started.
    static std::shared_ptr<ProgressSessionFaker> fakerWithProgressSession(const std::shared_ptr<ProgressSession>&);
    ~ProgressSessionFaker();

    std::shared_ptr<ProgressSession> progressSession() const { return m_progressSession.lock(); }
    void setProgressSession(const std::shared_ptr<ProgressSession>& session) { m_progressSession = session; }
    const std::shared_ptr<CADisplayLink>& displayLink() const { return m_displayLink; }
    // The media time (CACurrentMediaTime()) at which the easing started.
    NSTimeInterval displayLinkStart() const { return m_displayLinkStart; }

    void start();
    void stop();
    // One easing step, for the frame the link is handling.
    void tickFakeProgress(CADisplayLink&);

private:
    ProgressSessionFaker() = default;

    std::weak_ptr<ProgressSession> m_progressSession;
    std::shared_ptr<CADisplayLink> m_displayLink;
    NSTimeInterval m_displayLinkStart { 0 };
};
