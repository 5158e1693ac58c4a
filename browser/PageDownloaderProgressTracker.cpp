#include "browser/PageDownloaderProgressTracker.h"

#include <algorithm>

std::shared_ptr<PageDownloaderProgressTracker> PageDownloaderProgressTracker::make()
{
    return std::shared_ptr<PageDownloaderProgressTracker>(new PageDownloaderProgressTracker);
}

void PageDownloaderProgressTracker::setBytesExpectedToWrite(int64_t bytes)
{
    m_bytesExpectedToWrite = bytes;
    m_bytesMissing = bytes - m_bytesWritten;
    m_progressMissing = m_maxProgress - m_progress;
    m_targetProgress = m_maxProgress;
}

void PageDownloaderProgressTracker::setBytesWritten(int64_t bytes)
{
    m_bytesWritten = bytes;
    // Nothing missing (the expected total already reached, or a length of 0 or less announced): the target is met.
    double share = m_bytesMissing > 0 ? double(bytes - m_lastBytesWritten) / double(m_bytesMissing) : 1.0;
    share = std::clamp(share, 0.0, 1.0);
    float progress = m_progress + m_progressMissing * float(share);
    // Bytes beyond those missing (before the expectation is raised) do not carry it past its target.
    if (m_progressMissing >= 0)
        progress = std::min(progress, m_targetProgress);
    m_progress = std::clamp(progress, 0.0f, 1.0f);
    m_lastBytesWritten = bytes;
}
