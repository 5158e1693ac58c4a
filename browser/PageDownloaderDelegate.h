#pragma once

#include "browser/DownloaderDelegate.h"

#include <memory>
#include <string>
#include <vector>

class PageDownloader;

// What the page image-list loader reports besides progress and failure, on the main thread. Both are optional: a
// delegate says which it implements, and the loader asks before it calls.
class PageDownloaderDelegate : public DownloaderDelegate {
public:
    // The page's image URLs so far, in the page script's order; longer than the list before.
    virtual bool implementsPageDownloaderDidExtractedImagesURLs() const { return false; }
    virtual void pageDownloaderDidExtractedImagesURLs(
        const std::shared_ptr<PageDownloader>&, const std::vector<std::string>&)
    {
    }
    // The page's answer is a picture: the loader has stopped without a report, for the image downloader beside it
    // to take over. Told so that an owner whose image downloader refused that answer (an error status) can end.
    virtual bool implementsPageDownloaderDidFindImage() const { return false; }
    virtual void pageDownloaderDidFindImage(const std::shared_ptr<PageDownloader>&) { }
    // The page has loaded, the last extraction is done and the loader has stopped.
    virtual bool implementsPageDownloaderDidFinish() const { return false; }
    virtual void pageDownloaderDidFinish(const std::shared_ptr<PageDownloader>&) { }
};
