#pragma once

#include "extension/UtiHandler.h"
#include "platform/foundation/NSURL.h"
#include "platform/ui/UINavigationController.h"

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The share target's root: a navigation controller whose stack is empty until the shared item is known. It installs
// the extension's URL cache, clears what earlier runs left in the caches and the cookies when the application asked
// for it, and hands the first shared attachment of the three types it takes (the page script's results, a picture,
// a URL, tried in that order) to its handler, which makes one screen of the search the only one on the stack. Dead
// ends are alerts whose "OK" ends the request. Main thread only.
class ExtensionViewController final : public UINavigationController, public UtiHandlerTarget {
public:
    static constexpr uint64_t cacheMemoryCapacity = 1024 * 1024;
    static constexpr uint64_t cacheDiskCapacity = 16 * 1024 * 1024;

    // Installs the cache and starts the clearing (on a high-priority global queue, unwaited) when
    // "kZTClearExtensionCacheOnNextRun" is on; the flag is read here only.
    static std::shared_ptr<ExtensionViewController> make();
    ~ExtensionViewController() override;

    // The page-images grid for a list of image URLs (the page script found several). Plugged in at start-up by the
    // grid's area; without one the first image of the list is searched.
    using PageImagesListControllerMaker = std::function<std::shared_ptr<UIViewController>(std::vector<NSURL>)>;
    static void setPageImagesListControllerMaker(PageImagesListControllerMaker);

    static void configureCache();

    // White, then the three types are registered and the input items dispatched.
    void viewDidLoad() override;

    void processTypePropertyList(const std::any& item, const std::optional<NSError>&);
    void processTypeImage(const std::any& item, const std::optional<NSError>&);
    void processTypeURL(const std::any& item, const std::optional<NSError>&);
    // The alert's "OK" ends the extension's request.
    void showAlertWithTitle(const std::string& title, const std::string& message);

    void performHandler(const std::string& name, const std::any& item, const std::optional<NSError>&) override;

private:
    ExtensionViewController() = default;

    void setOnlyController(std::shared_ptr<UIViewController>);
    static void clearCachesIfAsked();
};

// The receiver's last child, from which a container takes the status bar's style; null without children.
std::shared_ptr<UIViewController> childViewControllerForStatusBarStyle(const UIViewController&);
