/*
 * The installed maker captures nothing, so it can be installed before any screen exists; each call
 * makes a new grid.
 */
#include "browser/pageimages/InstallPageImages.h"

#include "browser/SharedImageDownloaderDelegate.h"
#include "browser/pageimages/PageImagesViewController.h"

void installPageImages()
{
    SharedImageDownloaderDelegate::setPageImagesControllerMaker(
        [](const NSURL& url) -> std::shared_ptr<UIViewController> {
            return PageImagesViewController::initWithURL(url);
        });
}
