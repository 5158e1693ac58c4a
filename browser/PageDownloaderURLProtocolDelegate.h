#pragma once

#include <optional>
#include <string>

// What the page loader's URL protocol tells the loader of its page's requests, on the main thread.
class PageDownloaderURLProtocolDelegate {
public:
    virtual ~PageDownloaderURLProtocolDelegate() = default;

    // The response to the page's own request has arrived, before its body; nullopt when it names no type.
    virtual void contentTypeDetected(const std::optional<std::string>& MIMEType) = 0;
    // The byte count changed; the tracker's progress.
    virtual void progressChanged(float progress) = 0;
};
