/*
 * Decides what becomes of a screen whose URL turned out to be no picture. With a grid maker
 * installed and a URL at hand, the screen gives up its downloader and is swapped for the grid,
 * either now or from the block it runs on appearing. Lacking one of the two, the answer takes the
 * base class's failure path. The maker is one value for the whole process, so it has to be
 * installed before the first such answer arrives.
 */
#include "browser/SharedImageDownloaderDelegate.h"

#include "app/App.h"
#include "app/CloseExtension.h"
#include "app/TransitionAnimator.h"
#include "browser/DownloaderError.h"
#include "browser/ImageDownloader.h"
#include "browser/SharedImageDownloaderDelegateController.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UIViewController.h"

namespace {

SharedImageDownloaderDelegate::PageImagesControllerMaker& installedPageImagesControllerMaker()
{
    // Built at first use, so installing a maker does not depend on the order in which static
    // objects are initialised.
    static SharedImageDownloaderDelegate::PageImagesControllerMaker maker;
    return maker;
}

}

std::shared_ptr<SharedImageDownloaderDelegate> SharedImageDownloaderDelegate::make()
{
    return std::shared_ptr<SharedImageDownloaderDelegate>(new SharedImageDownloaderDelegate);
}

void SharedImageDownloaderDelegate::setPageImagesControllerMaker(PageImagesControllerMaker maker)
{
    installedPageImagesControllerMaker() = std::move(maker);
}

const SharedImageDownloaderDelegate::PageImagesControllerMaker&
SharedImageDownloaderDelegate::pageImagesControllerMaker()
{
    return installedPageImagesControllerMaker();
}

std::string SharedImageDownloaderDelegate::backTitleBelow(const UIViewController& controller)
{
    auto previous = CloseExtension::previousController(controller);
    if (!previous)
        return {};
    if (auto& backItem = previous->navigationItem()->backBarButtonItem())
        return backItem->title();
    return previous->navigationItem()->title();
}

void SharedImageDownloaderDelegate::imageDownloaderDidConfirmIsImage(
    const std::shared_ptr<ImageDownloader>& downloader, bool isImage)
{
    if (isImage)
        return;
    auto controller = this->controller();
    auto* imageController = dynamic_cast<SharedImageDownloaderDelegateController*>(controller.get());
    if (!imageController)
        return;
    auto& makePageImages = pageImagesControllerMaker();
    auto url = imageController->imageURL();
    if (!makePageImages || !url) {
        // No grid to show the page's pictures in: the URL is simply no picture.
        downloaderDidFailWithError(downloader, DownloaderError::notAnImage());
        return;
    }
    imageController->setImageDownloader(nullptr);
    controller->navigationItem()->setBackBarButtonItem(App::backButtonWithTitle(backTitleBelow(*controller)));
    // The grid is made now even if the swap has to wait, and the block keeps it alive until then.
    // The screen is held weakly, since a strong hold in a block that the screen stores would keep
    // the screen alive.
    auto grid = makePageImages(*url);
    std::weak_ptr<UIViewController> weakController = controller;
    auto handOver = [weakController, grid] {
        auto controller = weakController.lock();
        auto* imageController = dynamic_cast<SharedImageDownloaderDelegateController*>(controller.get());
        if (!imageController || !grid)
            return;
        // Set before the swap, because the swap makes the screen disappear and the bar would go
        // with it.
        imageController->setKeepProgressViewWhenDisappearing(true);
        TransitionAnimator::replaceController(controller, grid, true);
    };
    if (imageController->didAppear())
        handOver();
    else
        imageController->setViewDidAppearBlock(handOver);
}
