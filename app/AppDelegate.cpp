#include "app/AppDelegate.h"

#include "app/App.h"
#include "app/MyWindow.h"
#include "app/PopEditViewController.h"
#include "app/StartViewController.h"
#include "photos/VDAsset.h"
#include "photos/VDAssetManager.h"
#include "photos/VDImageAsset.h"
#include "platform/foundation/NSData.h"
#include "platform/net/NSURLCache.h"
#include "platform/ui/PopupPresentationController.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIScreen.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace {

std::string lowercased(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

constexpr size_t urlRoutePrefixLength = sizeof("zorvanta://url/") - 1;

}

std::shared_ptr<AppDelegate> AppDelegate::make() { return std::shared_ptr<AppDelegate>(new AppDelegate); }

bool AppDelegate::applicationDidFinishLaunchingWithOptions(
    UIApplication&, const std::map<std::string, std::any>& options)
{
    NSURLCache::setSharedURLCache(NSURLCache::make(8 * 1024 * 1024, 64 * 1024 * 1024));
    PopupPresentationController::appearance().contentViewCornerRadius = 8;
    PopEditViewController::install();

    m_window = MyWindow::make(UIScreen::mainScreen()->bounds());
    m_window->setBackgroundColor(UIColor::whiteColor());
    m_window->setRootViewController(navigationControllerWithRootViewController(StartViewController::make()));
    m_window->makeKeyAndVisible();

    App::assetManager()->registerChangeEvents();
    updateShortcuts();

    auto launchURL = options.find(UIApplicationLaunchOptionsURLKey);
    const NSURL* url = launchURL != options.end() ? std::any_cast<NSURL>(&launchURL->second) : nullptr;
    if (url)
        handleURL(*url);
    return !url;
}

bool AppDelegate::applicationOpenURL(UIApplication&, const NSURL& url, const std::map<std::string, std::any>&)
{
    handleURL(url);
    return true;
}

void AppDelegate::handleURL(const NSURL& url)
{
    resetWithAnimation(false);
    auto host = url.host();
    if (url.scheme() == "zorvanta" && (!host || host->empty()))
        return;
    auto home = homeScreen();
    if (!home)
        return;
    home->setAnimatePushViewController(m_isForeground);
    if (url.scheme() == "file") {
        openFile(url);
        return;
    }
    if (lowercased(url.scheme()) == "zorvanta")
        routeHost(url);
}

void AppDelegate::routeHost(const NSURL& url)
{
    auto home = homeScreen();
    std::string host = url.host().value_or("");
    bool skips = url.path().find("skip") != std::string::npos;
    auto manager = App::assetManager();
    if (host == "url") {
        const std::string& text = url.absoluteString();
        std::string rest = text.size() > urlRoutePrefixLength ? text.substr(urlRoutePrefixLength) : std::string();
        home->handleUrl(rest.empty() ? std::nullopt : NSURL::URLWithString(rest));
    } else if (host == "camera") {
        home->handleCamera();
    } else if (host == "cameraroll" || host == "camera-roll" || host == "photos") {
        manager->refreshCameraRoll();
        home->handleCameraRoll();
    } else if (host == "last") {
        manager->refreshCameraRoll();
        if (skips)
            App::turnOn("SkipEditor");
        home->handleLastPicture();
    } else if (host == "clipboard" || host == "paste") {
        if (skips)
            App::turnOn("SkipEditor");
        home->handlePaste();
    }
}

// The file is checked and read off the main thread: it may be large, slow, or no file at all (a folder, a device,
// a pipe). What is not a picture is said so instead of reaching the search empty.
void AppDelegate::openFile(const NSURL& url)
{
    std::weak_ptr<StartViewController> weakHome = homeScreen();
    std::string path = url.path();
    App::runInBackground([weakHome, path] {
        std::string failure;
        std::shared_ptr<VDAsset> asset;
        std::error_code error;
        auto status = std::filesystem::status(path, error);
        if (error || !std::filesystem::exists(status))
            failure = "The file cannot be read.";
        else if (std::filesystem::is_directory(status))
            failure = "A folder is not a picture.";
        else if (!std::filesystem::is_regular_file(status))
            failure = "This file is not a picture.";
        else if (std::filesystem::file_size(path, error) > maximumFileSize || error)
            failure = error ? "The file cannot be read." : "The file is too large: pictures up to 100 MB are searched.";
        else if (auto data = NSData::contentsOfFile(path); !data)
            failure = "The file cannot be read.";
        else if (asset = VDAsset::assetWithData(*data); !asset || !asset->image())
            failure = "This file is not a picture.";
        App::runInMainQueue([weakHome, asset, failure] {
            auto home = weakHome.lock();
            if (!home)
                return;
            if (!failure.empty())
                home->alert(failure);
            else
                home->handleAsset(asset);
        });
    });
}

void AppDelegate::applicationDidEnterBackground(UIApplication&) { m_isForeground = false; }

void AppDelegate::applicationDidBecomeActive(UIApplication&)
{
    m_isForeground = true;
    auto navigation = rootNavigationController();
    if (!navigation)
        return;
    auto bar = navigation->navigationBar();
    bool wasHidden = navigation->isNavigationBarHidden();
    UIBarStyle style = bar->barStyle();
    bar->setBarStyle(UIBarStyle::Default);
    navigation->setNavigationBarHidden(true, false);
    navigation->setNavigationBarHidden(wasHidden, false);
    bar->setBarStyle(style);
}

void AppDelegate::applicationWillTerminate(UIApplication&) { App::userDefaults()->synchronize(); }

void AppDelegate::applicationPerformActionForShortcutItem(
    UIApplication&, const std::string& shortcutType, const std::function<void(bool)>& completion)
{
    bool handled = handleShortcutItem(shortcutType);
    if (completion)
        completion(handled);
}

bool AppDelegate::handleShortcutItem(const std::string& shortcutType)
{
    auto dot = shortcutType.rfind('.');
    std::string last = dot == std::string::npos ? shortcutType : shortcutType.substr(dot + 1);
    if (auto url = NSURL::URLWithString("zorvanta://" + last))
        handleURL(*url);
    else
        resetWithAnimation(false);
    return true;
}

void AppDelegate::dismissShownAlerts()
{
    for (auto& window : UIApplication::sharedApplication()->windows()) {
        for (auto& subview : window->subviews()) {
            if (auto alert = std::dynamic_pointer_cast<UIAlertView>(subview); alert && alert->isVisible())
                alert->dismissWithClickedButtonIndex(alert->cancelButtonIndex(), false);
        }
    }
}

void AppDelegate::resetWithAnimation(bool animated)
{
    auto navigation = rootNavigationController();
    if (!navigation || !m_window)
        return;
    auto stack = navigation->viewControllers();
    if (stack.empty())
        return;
    auto home = stack.front();
    auto presented = navigation->presentedViewController();
    if (!animated) {
        // A routed screen must not land under a leftover alert, sheet or picker.
        dismissShownAlerts();
        if (presented)
            navigation->dismissViewControllerAnimated(false);
        if (stack.size() == 1)
            return;
        m_window->setRootViewController(navigationControllerWithRootViewController(home));
        return;
    }
    if (stack.size() == 1)
        return;
    if (presented) {
        navigation->setViewControllers({ home }, false);
        navigation->dismissViewControllerAnimated(true);
        return;
    }
    auto snapshot = UIViewController::make();
    auto image = UIImageView::make(navigation->view()->bounds());
    image->setImage(App::snapshotForView(*navigation->view()));
    snapshot->setView(image);
    std::weak_ptr<UINavigationController> weakNavigation = navigation;
    std::weak_ptr<UIViewController> weakHome = home;
    navigation->presentViewController(snapshot, false, [weakNavigation, weakHome] {
        auto navigation = weakNavigation.lock();
        auto home = weakHome.lock();
        if (!navigation || !home)
            return;
        navigation->setViewControllers({ home }, false);
        navigation->dismissViewControllerAnimated(true);
    });
}

std::shared_ptr<UINavigationController> AppDelegate::navigationControllerWithRootViewController(
    const std::shared_ptr<UIViewController>& controller)
{
    return UINavigationController::make(controller);
}

std::shared_ptr<UINavigationController> AppDelegate::rootNavigationController() const
{
    return m_window ? std::dynamic_pointer_cast<UINavigationController>(m_window->rootViewController()) : nullptr;
}

std::shared_ptr<StartViewController> AppDelegate::homeScreen() const
{
    auto navigation = rootNavigationController();
    if (!navigation || navigation->viewControllers().empty())
        return nullptr;
    return std::dynamic_pointer_cast<StartViewController>(navigation->viewControllers().front());
}
