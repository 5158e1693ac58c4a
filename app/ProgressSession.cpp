#include "app/ProgressSession.h"

#include "app/ProgressSessionFaker.h"
#include "app/ProgressView.h"

#include <algorithm>

std::shared_ptr<ProgressSession> ProgressSession::make()
{
    std::shared_ptr<ProgressSession> session(new ProgressSession);
    session->setProgressHeadStart(kProgressSessionDefaultHeadStart);
    return session;
}

ProgressSession::~ProgressSession()
{
    if (m_faker)
        m_faker->stop();
}

void ProgressSession::setProgressHeadStart(float headStart)
{
    m_progressHeadStart = std::max(m_progressHeadStart, headStart);
    setProgress(m_progressHeadStart);
}

void ProgressSession::setOuterProgress(float outerProgress)
{
    setProgress(m_progressHeadStart + (1 - m_progressHeadStart) * outerProgress);
}

void ProgressSession::setProgress(float progress)
{
    m_progress = std::max(m_progress, progress);
    if (auto view = m_progressView.lock())
        view->setProgress(m_progress, true);
}

void ProgressSession::fakeProgress()
{
    if (m_faker)
        return;
    m_faker = ProgressSessionFaker::fakerWithProgressSession(shared_from_this());
}
