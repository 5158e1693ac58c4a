/*
 * Takes one shared item from the host application to a search screen, a grid of images or an
 * alert. Loading the view registers a handler name for each type with UtiHandler, which loads a
 * matching attachment and calls back performHandler on the main queue; that picks the method for
 * the type. Each of these checks what the item really holds and then either replaces the whole
 * stack or shows an alert. The cache is set up earlier, in make(), before any screen can start a
 * download.
 */
#include "extension/ExtensionViewController.h"

#include "app/App.h"
#include "app/CloseExtension.h"
#include "browser/SharedImageDownloaderDelegate.h"
#include "photos/VDAsset.h"
#include "photos/VDFileAsset.h"
#include "photos/VDImageAsset.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/PropertyList.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/net/NSURLCache.h"
#include "platform/services/ExtensionInput.h"
#include "platform/services/NSExtensionItem.h"
#include "platform/services/UTType.h"
#include "platform/ui/NSExtensionContext.h"
#include "platform/ui/UIView.h"
#include "search/SearchingViewController.h"

#include <atomic>
#include <unistd.h>

namespace {

// These names are only compared as text in performHandler, so a name registered in viewDidLoad
// needs a branch there or its item is dropped.
constexpr char processTypePropertyListSelector[] = "processTypePropertyList:error:";
constexpr char processTypeImageSelector[] = "processTypeImage:error:";
constexpr char processTypeURLSelector[] = "processTypeURL:error:";
// Used both to name the folders set aside and to find them again; folders left under a different
// prefix would not be swept.
constexpr char clearedFolderPrefix[] = "Cleared-";

// A function-local static is built on first use, so a maker can be plugged in during start-up
// whatever the order of static initialization.
ExtensionViewController::PageImagesListControllerMaker& pageImagesListControllerMaker()
{
    static ExtensionViewController::PageImagesListControllerMaker maker;
    return maker;
}

// Null unless the item holds exactly T: std::any does no conversions, so an empty item or a
// related type does not match either.
template <typename T> const T* itemOf(const std::any& item) { return std::any_cast<T>(&item); }

}

std::shared_ptr<ExtensionViewController> ExtensionViewController::make()
{
    auto controller = std::shared_ptr<ExtensionViewController>(new ExtensionViewController);
    configureCache();
    clearCachesIfAsked();
    return controller;
}

// The controllers on the stack may be held elsewhere and outlive this one, so each is told that it
// is losing its parent.
ExtensionViewController::~ExtensionViewController()
{
    for (const auto& controller : viewControllers())
        controller->willMoveToParentViewController(nullptr);
}

void ExtensionViewController::setPageImagesListControllerMaker(PageImagesListControllerMaker maker)
{
    pageImagesListControllerMaker() = std::move(maker);
}

void ExtensionViewController::configureCache()
{
    NSURLCache::setSharedURLCache(NSURLCache::make(cacheMemoryCapacity, cacheDiskCapacity));
}

void ExtensionViewController::clearCachesIfAsked()
{
    if (!App::on("kZTClearExtensionCacheOnNextRun"))
        return;
    // What earlier runs left goes aside at once, by a rename, and is deleted in the background: deleting the
    // folders themselves from there would also take what this run's new cache stores in the meantime.
    static std::atomic<int> clearing { 0 };
    std::string library = NSHomeDirectory() + "/Library/";
    for (const char* folder : { "Caches", "WebKit" }) {
        // The process id and the counter keep names apart between processes and between calls, as
        // in "Cleared-812-0-Caches" and "Cleared-812-1-WebKit".
        std::string aside = library + clearedFolderPrefix + std::to_string(::getpid()) + "-"
            + std::to_string(clearing++) + "-" + folder;
        if (NSFileManager::fileExistsAtPath(library + folder))
            NSFileManager::moveItemAtPath(library + folder, aside);
    }
    // The path is captured by value because the block can run after this function has returned.
    DispatchQueue::global(DispatchQueuePriority::high)->async([library] {
        // Also what a run that ended while it cleared left aside.
        for (const auto& name : NSFileManager::contentsOfDirectoryAtPath(library)) {
            if (name.starts_with(clearedFolderPrefix))
                NSFileManager::removeItemAtPath(library + name);
        }
        App::clearCookies();
        // Turned off last: if the process ends before this point, the next run finds the flag
        // still on and clears again.
        App::userDefaults()->setBool("kZTClearExtensionCacheOnNextRun", false);
    });
}

void ExtensionViewController::viewDidLoad()
{
    UINavigationController::viewDidLoad();
    view()->setBackgroundColor(UIColor::whiteColor());
    // Registration comes before process(), which does nothing while no type is known. The order is
    // also the priority: a page offering both script results and its URL is handled through the
    // script results.
    UtiHandler::addSelectorForUti(kUTTypePropertyList, processTypePropertyListSelector);
    UtiHandler::addSelectorForUti(kUTTypeImage, processTypeImageSelector);
    UtiHandler::addSelectorForUti(kUTTypeURL, processTypeURLSelector);
    auto& context = extensionContext();
    // Without a context the list is empty, no handler is called and the stack stays empty. The
    // shared pointer keeps this controller alive while an attachment loads.
    UtiHandler::process(context ? context->inputItems() : std::vector<std::shared_ptr<NSExtensionItem>> {},
        std::static_pointer_cast<ExtensionViewController>(shared_from_this()));
}

void ExtensionViewController::performHandler(
    const std::string& name, const std::any& item, const std::optional<NSError>& error)
{
    if (name == processTypePropertyListSelector)
        processTypePropertyList(item, error);
    else if (name == processTypeImageSelector)
        processTypeImage(item, error);
    else if (name == processTypeURLSelector)
        processTypeURL(item, error);
}

// The load error is not read: an item without a usable dictionary leaves results null and ends in
// the alert about missing images.
void ExtensionViewController::processTypePropertyList(const std::any& item, const std::optional<NSError>&)
{
    // Points into the item, which the caller keeps alive until this method returns.
    const PropertyListDictionary* results = nullptr;
    if (const auto* dictionary = itemOf<PropertyListDictionary>(item)) {
        if (auto entry = dictionary->find(NSExtensionJavaScriptPreprocessingResultsKey); entry != dictionary->end())
            results = entry->second.get<PropertyListDictionary>();
    }
    if (results) {
        // An error entry wins even when images are listed too; one that is not a string gives an
        // alert with an empty message.
        if (auto error = results->find("error"); error != results->end()) {
            const auto* message = error->second.get<std::string>();
            showAlertWithTitle("Javascript error", message ? *message : std::string());
            return;
        }
    }
    // Only addresses a download can fetch: a page may list file, data or script addresses as well.
    std::vector<NSURL> images;
    if (results) {
        if (auto entry = results->find("images"); entry != results->end()) {
            if (const auto* list = entry->second.get<PropertyListArray>()) {
                for (const auto& value : *list) {
                    // Values that are not strings are skipped, while order and duplicates are
                    // kept. A list of a web address, a number and a data address yields one image,
                    // which goes straight to the search below.
                    const auto* text = value.get<std::string>();
                    auto url = text ? NSURL::URLWithString(*text) : std::nullopt;
                    if (url && ExtensionInput::isWebURL(*url))
                        images.push_back(*url);
                }
            }
        }
    }
    if (images.empty()) {
        showAlertWithTitle("Zorvanta", "No images found in this document");
        return;
    }
    if (images.size() > 1 && pageImagesListControllerMaker()) {
        // The maker gets a copy of the list, so when it returns null the first image is still
        // there to be searched.
        if (auto grid = pageImagesListControllerMaker()(images)) {
            setOnlyController(std::move(grid));
            return;
        }
    }
    setOnlyController(SearchingViewController::controllerForImageURL(images.front()));
}

void ExtensionViewController::processTypeImage(const std::any& item, const std::optional<NSError>&)
{
    // Stays null when no branch below recognises the item, for example a URL that is neither a
    // file nor a web address, and the check after them then shows the alert.
    std::shared_ptr<VDAsset> asset;
    if (const auto* data = itemOf<NSData>(item))
        asset = VDAsset::assetWithData(*data);
    else if (const auto* url = itemOf<NSURL>(item)) {
        if (url->isFileURL()) {
            // Only a picture file: the user's own file handed in, never a folder or a device; its address is
            // spelled the usual way (a "FILE:" one too).
            bool isDirectory = false;
            if (NSFileManager::fileExistsAtPath(url->path(), &isDirectory) && !isDirectory)
                asset = VDAsset::assetWithFileURL(NSURL::fileURLWithPath(url->path()));
        } else if (ExtensionInput::isWebURL(*url)) {
            // A web address is searched as it stands and needs no asset, so it returns before the
            // check for a decoded picture.
            setOnlyController(SearchingViewController::controllerForImageURL(*url));
            return;
        }
    } else if (const auto* image = itemOf<std::shared_ptr<UIImage>>(item); image && *image)
        asset = VDAsset::assetWithImage(*image);
    // Bytes or a file that do not decode give an asset without a picture, which has nothing to search.
    if (!asset || !asset->image()) {
        showAlertWithTitle("Zorvanta", "No images found.");
        return;
    }
    setOnlyController(SearchingViewController::controllerForAsset(std::move(asset)));
}

void ExtensionViewController::processTypeURL(const std::any& item, const std::optional<NSError>&)
{
    // Null when the load gave no URL. A file URL is turned away here, unlike in processTypeImage.
    const auto* url = itemOf<NSURL>(item);
    // A load that failed, or an address no download can fetch, has no page to show.
    if (!url || !ExtensionInput::isWebURL(*url)) {
        showAlertWithTitle("Zorvanta", "No images found.");
        return;
    }
    // Tested before the grid, which would otherwise be offered these addresses as ordinary pages.
    if (App::isInstagramURL(*url)) {
        setOnlyController(SearchingViewController::controllerForImageURL(*url));
        return;
    }
    // Both a maker that is not plugged in and one that returns null fall through to the plain
    // download.
    if (const auto& grid = SharedImageDownloaderDelegate::pageImagesControllerMaker()) {
        if (auto controller = grid(*url)) {
            setOnlyController(std::move(controller));
            return;
        }
    }
    // Without the grid the address is downloaded as a picture; a page then ends in the download's own alert.
    setOnlyController(SearchingViewController::controllerForImageURL(*url));
}

void ExtensionViewController::showAlertWithTitle(const std::string& title, const std::string& message)
{
    // Weak, so a waiting alert does not keep the controller alive; if it has gone by then, the
    // callback does nothing.
    std::weak_ptr<UIViewController> weakSelf = sharedAs<UIViewController>();
    App::showAlertForController(*this, title, message, [weakSelf] {
        if (auto self = weakSelf.lock())
            CloseExtension::closeExtension(*self);
    });
}

void ExtensionViewController::setOnlyController(std::shared_ptr<UIViewController> controller)
{
    // A null controller leaves the stack as it was. Otherwise the new screen becomes the root,
    // with nothing beneath it to go back to.
    if (controller)
        setViewControllers({ std::move(controller) }, false);
}

std::shared_ptr<UIViewController> childViewControllerForStatusBarStyle(const UIViewController& receiver)
{
    const auto& children = receiver.childViewControllers();
    return children.empty() ? nullptr : children.back();
}
