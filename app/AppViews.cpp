// App's services for screens: alerts, bar items, stack edits, snapshots, the top controller, the support mail,
// and cache and cookie clearing.
#include "app/App.h"

#include "app/CloseExtension.h"
#include "app/Config.h"
#include "app/ProgressView.h"
#include "platform/foundation/NSBundle.h"
#include "platform/graphics/UIImage.h"
#include "platform/net/NSHTTPCookieStorage.h"
#include "platform/net/NSURLCache.h"
#include "platform/ui/UIAlertController.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIBlurEffect.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIVisualEffectView.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/ViewRenderer.h"

#include <algorithm>

UIColor App::tintColor() { return UIColor::systemBlueColor(); }

void App::showAlertForController(UIViewController& controller, const std::string& title, const std::string& message,
    std::function<void()> completion)
{
    auto alert = UIAlertController::make(title, message, UIAlertControllerStyle::Alert);
    alert->addAction(UIAlertAction::make("OK", UIAlertActionStyle::Cancel, [completion = std::move(completion)](auto&) {
        if (completion)
            completion();
    }));
    controller.presentViewController(alert, true);
}

std::shared_ptr<UIView> App::titleView() { return titleViewWithString("Zorvanta"); }

std::shared_ptr<UIView> App::titleViewWithString(const std::string& text)
{
    auto label = UILabel::make();
    label->setText(text);
    label->setFont(UIFont::fontWithName("ArialRoundedMTBold", 17).value_or(UIFont::boldSystemFontOfSize(17)));
    label->sizeToFit();
    return label;
}

std::shared_ptr<UIBarButtonItem> App::closeButtonForController(const std::shared_ptr<UIViewController>& controller)
{
    std::weak_ptr<UIViewController> weakController = controller;
    return UIBarButtonItem::make(
        UIImage::imageNamed("close.png"), UIBarButtonItemStyle::Plain, [weakController](auto&) {
            if (auto controller = weakController.lock())
                CloseExtension::closeExtension(*controller);
        });
}

std::shared_ptr<UIBarButtonItem> App::backButtonWithTitle(const std::string& title)
{
    return UIBarButtonItem::make(title, UIBarButtonItemStyle::Plain);
}

std::shared_ptr<UIView> App::blurViewWithStyleDark(bool dark)
{
    auto effect = UIBlurEffect::effectWithStyle(dark ? UIBlurEffectStyle::Dark : UIBlurEffectStyle::Light);
    auto view = UIVisualEffectView::make(effect);
    view->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    return view;
}

void App::removeViewController(
    const std::shared_ptr<UIViewController>& controller, UINavigationController& navigationController)
{
    removeViewControllers({ controller }, navigationController);
}

void App::removeViewControllers(
    const std::vector<std::shared_ptr<UIViewController>>& controllers, UINavigationController& navigationController)
{
    removeViewControllersWhere(navigationController, [&](const UIViewController& controller) {
        return std::any_of(
            controllers.begin(), controllers.end(), [&](auto& removed) { return removed.get() == &controller; });
    });
}

void App::removeViewControllersWhere(
    UINavigationController& navigationController, const std::function<bool(const UIViewController&)>& isRemoved)
{
    auto stack = navigationController.viewControllers();
    auto end = std::remove_if(stack.begin(), stack.end(), [&](auto& controller) { return isRemoved(*controller); });
    if (end == stack.end())
        return;
    stack.erase(end, stack.end());
    navigationController.setViewControllers(std::move(stack), false);
}

std::shared_ptr<ProgressView> App::progressBarForNavigationController(UINavigationController& navigationController)
{
    auto bar = navigationController.navigationBar();
    for (auto& subview : bar->subviews()) {
        if (auto progressView = std::dynamic_pointer_cast<ProgressView>(subview))
            return progressView;
    }
    constexpr double height = 2.5;
    CGRect bounds = bar->bounds();
    auto progressView = ProgressView::make(CGRectMake(0, bounds.size.height - height, bounds.size.width, height));
    progressView->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin);
    bar->addSubview(progressView);
    return progressView;
}

std::shared_ptr<UIImage> App::snapshotForNavigationBar(UIViewController& controller)
{
    auto navigationController = controller.navigationController();
    if (!navigationController)
        return nullptr;
    auto view = navigationController->view();
    // The status bar is inside the top safe-area inset here, in every orientation.
    double height = view->safeAreaInsets().top + navigationController->navigationBar()->frame().size.height + 0.5;
    return snapshotForView(*view, CGRectMake(0, 0, view->bounds().size.width, height));
}

std::shared_ptr<UIImage> App::snapshotForView(UIView& view) { return snapshotForView(view, view.bounds()); }

std::shared_ptr<UIImage> App::snapshotForView(UIView& view, CGRect rect)
{
    return ViewRenderer::imageOfView(view, rect.size, 0, false);
}

std::shared_ptr<UIViewController> App::topViewController()
{
    if (isExtension())
        return nullptr;
    auto window = UIApplication::sharedApplication()->keyWindow();
    if (!window || !window->rootViewController())
        return nullptr;
    return topViewControllerWithRootViewController(window->rootViewController());
}

std::shared_ptr<UIViewController> App::topViewControllerWithRootViewController(
    std::shared_ptr<UIViewController> controller)
{
    // No tab-bar controller exists in this application.
    while (controller) {
        std::shared_ptr<UIViewController> next;
        if (auto navigationController = std::dynamic_pointer_cast<UINavigationController>(controller))
            next = navigationController->visibleViewController();
        else
            next = controller->presentedViewController();
        if (!next || next == controller)
            return controller;
        controller = std::move(next);
    }
    return controller;
}

void App::clearCache()
{
    NSURLCache::sharedURLCache()->removeAllCachedResponses();
    deleteDirectory("/Library/Caches");
    deleteDirectory("/Library/WebKit");
}

void App::clearCookies()
{
    auto storage = NSHTTPCookieStorage::sharedHTTPCookieStorage();
    for (const auto& cookie : storage->cookies())
        storage->deleteCookie(cookie);
    userDefaults()->synchronize();
    deleteDirectory("/Library/Cookies");
}

std::shared_ptr<MFMailComposeViewController> App::emailController()
{
    std::string address = Config::supportAddress();
    if (!MFMailComposeViewController::canSendMail()) {
        if (auto top = topViewController())
            showAlertForController(*top, "Can't send email", "Please reach support at " + address + ". Thank you!");
        return nullptr;
    }
    auto bundle = NSBundle::mainBundle();
    std::string version = bundle->stringForInfoDictionaryKey("CFBundleShortVersionString").value_or("");
    auto composer = MFMailComposeViewController::make();
    composer->setSubject("Zorvanta Support");
    composer->setMailComposeDelegate(instance());
    composer->setToRecipients({ address });
    composer->setMessageBody("\n\n--\n" + deviceModel() + "\niOS " + UIDevice::currentDevice()->systemVersion()
            + "\nZorvanta " + version + "\n",
        false);
    return composer;
}

void App::mailComposeControllerDidFinish(
    MFMailComposeViewController& composer, MFMailComposeResult, const std::optional<NSError>&)
{
    composer.dismissViewControllerAnimated(true);
}
