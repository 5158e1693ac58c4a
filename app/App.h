#pragma once

#include "platform/foundation/NSData.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSURL.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/graphics/CGRect.h"
#include "platform/graphics/UIColor.h"
#include "platform/ui/MFMailComposeViewController.h"
#include "platform/ui/UIViewController.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class NSOperation;
class NSURLRequest;
class ProgressView;
class UIBarButtonItem;
class UIImage;
class UINavigationController;
class UIView;
class VDAssetManager;

// Settings keys that have constant names; the rest are used as plain strings.
inline constexpr char kZTGoogleEnabled[] = "GoogleEnabled";
inline constexpr char kZTBingEnabled[] = "BingEnabled";
inline constexpr char kZTYandexEnabled[] = "YandexEnabled";
inline constexpr char kZTTineyeEnabled[] = "TineyeEnabled";

// The hub of shared services. All of its operations are class operations; the settings
// store, queue, indicator, cache and cookie operations may be called from any thread, those that
// make or show views on the main thread only.
class App final : public MFMailComposeViewControllerDelegate {
public:
    // The app-group suite that the application and its extension share.
    static constexpr char userDefaultsSuiteName[] = "group.com.quorbel.zorvanta";

    // The shared store. The first call in a process opens the suite, registers the
    // defaults and runs the migration step; later calls return the same store.
    static std::shared_ptr<NSUserDefaults> userDefaults();
    static void migrate538();

    static bool on(const std::string& key);
    static void turnOn(const std::string& key);
    static void turnOff(const std::string& key);

    static void unregisterDefaultForKey(const std::string& key);
    static void replaceRegisteredDefaults(PropertyListDictionary);

    static bool isAutocropOn();
    static bool isRotateLocked();

    // Builds and environment. The platform here has safe areas, as the newer systems do.
    static bool ios11() { return true; }
    // The extension's executable lives inside a ".appex/" folder.
    static bool isExtension();

    // Queues. Any thread.
    static void runInMainQueue(std::function<void()>);
    static void runInMainQueueImmediatelly(std::function<void()>);
    static void runInBackground(std::function<void()>);
    static void runInMainQueueGCD(std::function<void()>);
    static void runInBackgroundGCD(std::function<void()>);
    static void runAfter(double seconds, std::function<void()>);

    // The system's own failures: empty domain, code 0, the message as description.
    static NSError errorWithMessage(const std::string& message);

    static bool isInstagramURL(const NSURL&);
    // Removes NSHomeDirectory() + path (a path beginning with "/"); failures are ignored.
    static void deleteDirectory(const std::string& path);

    static std::string stringFromFilesize(int64_t bytes);
    static int64_t estimatedFilesizeAfterSave(int64_t bytes);
    static std::string shortStringForURL(const NSURL&);
    // The display name of the machine from the "models" resource, else the machine identifier.
    static std::string deviceModel();
    // The user agent a web view made now sends (the platform's own unless "UserAgent" is registered), read
    // once from a scratch web view and kept. Main thread.
    static std::string defaultDeviceUserAgent();

    // Forgets the process's store, so the next userDefaults() call is a first use again
    // (tests run many "processes" in one).
    static void resetUserDefaultsForTesting();

    // The one photo-library manager, made on first use; defined with the photo model, so that only programs that
    // use it link it. Any thread.
    static std::shared_ptr<VDAssetManager> assetManager();

    // The one instance, holding the little state the class operations need. Any thread.
    static const std::shared_ptr<App>& instance();

    // The status bar's network-activity indicator. Any thread; the indicator itself changes on
    // the main operation queue, and of several calls made before that queue runs the last one
    // wins. The override keeps it on until it is released; the extension never shows it.
    static void networkIndicator(bool visible);
    static void networkIndicatorOverride(bool isOverridden);
    bool isNetworkIndicatorOverridden() const;

    // Stores the bytes in the shared URL cache as the answer to a GET of the URL (or to the
    // request), so that a later load of it is answered from the cache. Any thread.
    static void cacheData(const NSData&, const NSURL&, const std::string& mimeType);
    static void cacheData(const NSData&, const NSURLRequest&, const std::string& mimeType);

    // Services for screens. Main thread only.
    static UIColor tintColor();
    // An alert with the title, the message and one "OK" (cancel style) whose tap runs the completion; the
    // controller presents it, animated.
    static void showAlertForController(UIViewController&, const std::string& title, const std::string& message,
        std::function<void()> completion = nullptr);
    // The application's name, or the text, in the rounded bold face at 17 points, sized to fit.
    static std::shared_ptr<UIView> titleView();
    static std::shared_ptr<UIView> titleViewWithString(const std::string&);
    // A plain "close.png" item that ends the extension's request (see CloseExtension).
    static std::shared_ptr<UIBarButtonItem> closeButtonForController(const std::shared_ptr<UIViewController>&);
    // A plain item with the title and no action: set as a screen's back item, the screen above shows that title on
    // its Back button.
    static std::shared_ptr<UIBarButtonItem> backButtonWithTitle(const std::string&);
    // Dark or light blur, following its superview's width and height.
    static std::shared_ptr<UIView> blurViewWithStyleDark(bool dark);

    // Stack edits, never animated. Controllers not on the stack are passed over; when none is, nothing happens.
    static void removeViewController(const std::shared_ptr<UIViewController>&, UINavigationController&);
    static void removeViewControllers(const std::vector<std::shared_ptr<UIViewController>>&, UINavigationController&);
    // Removes every controller that is one of the classes or derives from one.
    template <typename... Classes> static void removeViewControllerClasses(UINavigationController& navigationController)
    {
        removeViewControllersWhere(navigationController,
            [](const UIViewController& controller) { return (dynamic_cast<const Classes*>(&controller) || ...); });
    }
    static void removeViewControllersWhere(
        UINavigationController&, const std::function<bool(const UIViewController&)>& isRemoved);

    // The bar's thin progress bar along its bottom edge, made on first use: one per navigation bar.
    static std::shared_ptr<ProgressView> progressBarForNavigationController(UINavigationController&);

    // The top band of the controller's navigation controller's view: the top safe-area inset, the bar and its
    // half-point hairline, at full width. Null without a navigation controller.
    static std::shared_ptr<UIImage> snapshotForNavigationBar(UIViewController&);
    // Lays the view out and pictures it from its top-left corner, the rectangle's size only, at screen scale.
    static std::shared_ptr<UIImage> snapshotForView(UIView&);
    static std::shared_ptr<UIImage> snapshotForView(UIView&, CGRect);

    // The controller on top of the key window: through the visible controller of a navigation controller and the
    // presented controller of any other. Null in the extension and without a key window.
    static std::shared_ptr<UIViewController> topViewController();
    static std::shared_ptr<UIViewController> topViewControllerWithRootViewController(std::shared_ptr<UIViewController>);

    // Empties the shared URL cache and deletes the web and URL caches on disk. Any thread.
    static void clearCache();
    // Deletes every cookie of the shared storage and its file, after saving the settings. Any thread.
    static void clearCookies();

    // The support mail, addressed and signed with the device and version; the caller presents it. Without a mail
    // program it shows "Can't send email" on the top controller instead and returns null.
    static std::shared_ptr<MFMailComposeViewController> emailController();
    // The composer is done, whatever the outcome: it goes, animated.
    void mailComposeControllerDidFinish(
        MFMailComposeViewController&, MFMailComposeResult, const std::optional<NSError>&) override;

private:
    App() = default;

    mutable std::mutex m_networkIndicatorLock;
    bool m_networkIndicatorOverride { false };
    std::shared_ptr<NSOperation> m_networkIndicatorOperation;
};
