#pragma once

#include "platform/foundation/NSError.h"

#include <memory>

class Downloader;

// What every downloader reports, on the main thread.
class DownloaderDelegate {
public:
    virtual ~DownloaderDelegate() = default;

    // More bytes arrived; the share is below 0.999.
    virtual void downloaderDidChangeProgress(const std::shared_ptr<Downloader>&, float progress) = 0;
    // The download ended without a picture.
    virtual void downloaderDidFailWithError(const std::shared_ptr<Downloader>&, const NSError&) = 0;
};
