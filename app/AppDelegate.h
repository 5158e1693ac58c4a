#pragma once

#include "platform/foundation/NSURL.h"
#include "platform/ui/UIApplicationDelegate.h"

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

class MyWindow;
class StartViewController;
class UINavigationController;
class UIViewController;

// The launch options' URL: the link or file the application was started for.
inline constexpr char UIApplicationLaunchOptionsURLKey[] = "UIApplicationLaunchOptionsURLKey";

// The application's start-up and its router: links of the "zorvanta" scheme, opened picture files and quick actions
// all first take the application back to its home screen and then call one of the home screen's handlers. Main
// thread only.
class AppDelegate : public UIApplicationDelegate, public std::enable_shared_from_this<AppDelegate> {
public:
    static std::shared_ptr<AppDelegate> make();

    const std::shared_ptr<MyWindow>& window() const { return m_window; }
    void setWindow(std::shared_ptr<MyWindow> window) { m_window = std::move(window); }
    bool isForeground() const { return m_isForeground; }
    void setIsForeground(bool isForeground) { m_isForeground = isForeground; }

    // NO when the options held a URL, which has been routed then.
    bool applicationDidFinishLaunchingWithOptions(UIApplication&, const std::map<std::string, std::any>&) override;
    bool applicationOpenURL(UIApplication&, const NSURL&, const std::map<std::string, std::any>&) override;
    void handleURL(const NSURL&);
    void applicationDidEnterBackground(UIApplication&) override;
    void applicationDidBecomeActive(UIApplication&) override;
    void applicationWillTerminate(UIApplication&) override;
    void applicationPerformActionForShortcutItem(
        UIApplication&, const std::string& shortcutType, const std::function<void(bool)>& completion);
    // Routes "zorvanta://" followed by the type's last "."-separated part.
    bool handleShortcutItem(const std::string& shortcutType);
    // The desktop has no dynamic quick actions to clear: the desktop entry's actions are all there are.
    void updateShortcuts() { }
    void resetWithAnimation(bool animated);
    static std::shared_ptr<UINavigationController> navigationControllerWithRootViewController(
        const std::shared_ptr<UIViewController>&);

    // The first controller of the root navigation controller.
    std::shared_ptr<StartViewController> homeScreen() const;

    // Larger opened files are refused: no picture the search takes is anywhere near.
    static constexpr uint64_t maximumFileSize = 100ull * 1000 * 1000;

private:
    AppDelegate() = default;
    std::shared_ptr<UINavigationController> rootNavigationController() const;
    void dismissShownAlerts();
    void routeHost(const NSURL&);
    void openFile(const NSURL&);

    std::shared_ptr<MyWindow> m_window;
    bool m_isForeground { false };
};
