#include "app/ProgressSessionFaker.h"

#include "platform/foundation/NSRunLoop.h"
#include "platform/ui/CAAnimation.h"
#include "platform/ui/CADisplayLink.h"
#include "app/ProgressSession.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

std::shared_ptr<ProgressSessionFaker> ProgressSessionFaker::fakerWithProgressSession(
    const std::shared_ptr<ProgressSession>& session)
{
    std::shared_ptr<ProgressSessionFaker> faker(new ProgressSessionFaker);
    faker->setProgressSession(session);
    faker->start();
    return faker;
}

ProgressSessionFaker::~ProgressSessionFaker() { stop(); }

void ProgressSessionFaker::start()
{
    m_displayLinkStart = CACurrentMediaTime();
    if (m_displayLink)
        m_displayLink->invalidate();
    // The link holds its target; a weak one lets the faker go with its session.
    std::weak_ptr<ProgressSessionFaker> weakThis = shared_from_this();
    m_displayLink = CADisplayLink::make([weakThis](CADisplayLink& link) {
        if (auto faker = weakThis.lock())
            faker->tickFakeProgress(link);
        else
            link.invalidate();
    });
    m_displayLink->addToRunLoop(NSRunLoop::main());
}

void ProgressSessionFaker::stop()
{
    if (m_displayLink)
        m_displayLink->invalidate();
}

void ProgressSessionFaker::tickFakeProgress(CADisplayLink& link)
{
    auto session = m_progressSession.lock();
    if (!session || std::fabs(session->progress() - 1.0f) < FLT_EPSILON) {
        link.invalidate();
        return;
    }
    double t = (link.timestamp() - m_displayLinkStart) / 5.0;
    if (std::fabs(float(std::min(t, 1.0)) - 1.0f) < FLT_EPSILON) {
        link.invalidate();
        return;
    }
    // Ease out: 0.1 at t = 0, rising ever more slowly to just below 0.25 at t = 1.
    session->setProgressHeadStart(float(0.1 + (-0.15 * t * (t - 2) + 0)));
}
