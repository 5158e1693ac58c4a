#pragma once

#include "browser/DownloaderDelegate.h"

#include <memory>

class ImageDownload;
class ImageDownloader;

// What an image downloader reports besides progress and failure, on the main thread. Both are
// optional: a delegate says which it implements, and the downloader asks before it calls.
class ImageDownloaderDelegate : public DownloaderDelegate {
public:
    // The response arrived: whether its content type is an image type. For false the download
    // has already been stopped.
    virtual bool implementsImageDownloaderDidConfirmIsImage() const { return false; }
    virtual void imageDownloaderDidConfirmIsImage(const std::shared_ptr<ImageDownloader>&, bool isImage)
    {
        (void)isImage;
    }

    // The picture is ready.
    virtual bool implementsImageDownloaderDidFinishWithDownload() const { return false; }
    virtual void imageDownloaderDidFinishWithDownload(
        const std::shared_ptr<ImageDownloader>&, const std::shared_ptr<ImageDownload>&)
    {
    }
};
