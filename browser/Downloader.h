#pragma once

#include "platform/foundation/NSURL.h"

#include <memory>

class DownloaderDelegate;

// Something that loads what a URL names and reports to a delegate: the image downloader and
// the page image-list loader. Main thread.
class Downloader {
public:
    virtual ~Downloader() = default;

    virtual void downloadWithURL(const NSURL&) = 0;
    virtual void cancel() = 0;
    // 0 to 1.
    virtual float progress() const = 0;
    // Held weakly.
    virtual std::shared_ptr<DownloaderDelegate> delegate() const = 0;
    virtual void setDelegate(const std::shared_ptr<DownloaderDelegate>&) = 0;
};
