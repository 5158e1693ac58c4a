#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/net/NSURLRequest.h"

// The progress estimate of one page load, from byte counts alone: between two changes of the expected total the
// progress rises linearly and reaches maxProgress() when the bytes missing at that change have come. Main thread.
class PageDownloaderProgressTracker {
public:
    static std::shared_ptr<PageDownloaderProgressTracker> make();

    int64_t bytesWritten() const { return m_bytesWritten; }
    void setBytesWritten(int64_t);
    int64_t bytesExpectedToWrite() const { return m_bytesExpectedToWrite; }
    void setBytesExpectedToWrite(int64_t);
    float maxProgress() const { return m_maxProgress; }
    void setMaxProgress(float progress) { m_maxProgress = progress; }
    // 0 to 1.
    float progress() const { return m_progress; }
    void setProgress(float progress) { m_progress = progress; }
    // The first request offered since the tracker was made: the page itself.
    const std::optional<NSURLRequest>& firstRequest() const { return m_firstRequest; }
    void setFirstRequest(std::optional<NSURLRequest> request) { m_firstRequest = std::move(request); }
    int64_t bytesMissing() const { return m_bytesMissing; }
    int64_t lastBytesWritten() const { return m_lastBytesWritten; }
    float progressMissing() const { return m_progressMissing; }

private:
    PageDownloaderProgressTracker() = default;

    int64_t m_bytesWritten { 0 };
    int64_t m_bytesExpectedToWrite { 0 };
    float m_maxProgress { 0 };
    float m_progress { 0 };
    std::optional<NSURLRequest> m_firstRequest;
    int64_t m_bytesMissing { 0 };
    int64_t m_lastBytesWritten { 0 };
    float m_progressMissing { 0 };
    // maxProgress() when the expected total last changed.
    float m_targetProgress { 0 };
};
