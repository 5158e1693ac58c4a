#pragma once

#include "browser/SharedDownloaderDelegateController.h"
#include "platform/foundation/NSURL.h"

#include <functional>
#include <memory>
#include <optional>

class ImageDownloader;

// What a screen that downloads an image URL offers to the shared image download delegate, which may replace it by
// the page-images grid when the URL turns out to be a page.
class SharedImageDownloaderDelegateController : public SharedDownloaderDelegateController {
public:
    // The screen has been on screen.
    virtual bool didAppear() const = 0;
    // YES: the navigation bar's progress bar stays when the screen goes, for the screen that takes over.
    virtual void setKeepProgressViewWhenDisappearing(bool) = 0;
    virtual void setImageDownloader(std::shared_ptr<ImageDownloader>) = 0;
    virtual std::optional<NSURL> imageURL() const = 0;
    // Run once, from the main queue, when the screen next comes on screen.
    virtual void setViewDidAppearBlock(std::function<void()>) = 0;
};
