#pragma once

#include "browser/ImageDownloaderDelegate.h"
#include "browser/SharedDownloaderDelegate.h"
#include "platform/foundation/NSURL.h"

#include <functional>
#include <memory>
#include <string>

class SharedImageDownloaderDelegateController;

// The shared download delegate of a screen given an image URL (the searching screen, the editor): besides progress
// and failure, a URL that is no picture turns the screen into the page-images grid for that URL, at once when the
// screen is on screen, else when it comes on screen. The controller must adopt
// SharedImageDownloaderDelegateController. Main thread.
class SharedImageDownloaderDelegate final : public SharedDownloaderDelegate, public ImageDownloaderDelegate {
public:
    static std::shared_ptr<SharedImageDownloaderDelegate> make();

    // Makes the page-images grid for a page URL. Until a grid is installed, a URL that is no picture takes the
    // download failure's road ("Oops!" with the not-an-image error, then back).
    using PageImagesControllerMaker = std::function<std::shared_ptr<UIViewController>(const NSURL&)>;
    static void setPageImagesControllerMaker(PageImagesControllerMaker);
    static const PageImagesControllerMaker& pageImagesControllerMaker();

    void downloaderDidChangeProgress(const std::shared_ptr<Downloader>& downloader, float progress) override
    {
        SharedDownloaderDelegate::downloaderDidChangeProgress(downloader, progress);
    }
    void downloaderDidFailWithError(const std::shared_ptr<Downloader>& downloader, const NSError& error) override
    {
        SharedDownloaderDelegate::downloaderDidFailWithError(downloader, error);
    }
    // The title the Back button of the screen above the controller's lower neighbour shows: that neighbour's
    // back item's title, else its own title; "" at the bottom of the stack.
    static std::string backTitleBelow(const UIViewController&);

    bool implementsImageDownloaderDidConfirmIsImage() const override { return true; }
    void imageDownloaderDidConfirmIsImage(const std::shared_ptr<ImageDownloader>&, bool isImage) override;

private:
    SharedImageDownloaderDelegate() = default;
};
