#pragma once

#include "platform/foundation/NSURL.h"
#include "platform/ui/UIApplicationDelegate.h"
#include "platform/ui/UIResponder.h"

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

enum class UIApplicationState {
    Active,
    Inactive,
    Background,
};

// Posted on the default notification center, with the application as the object, right after the delegate heard
// the same.
inline constexpr const char* UIApplicationDidFinishLaunchingNotification
    = "UIApplicationDidFinishLaunchingNotification";
inline constexpr const char* UIApplicationWillResignActiveNotification = "UIApplicationWillResignActiveNotification";
inline constexpr const char* UIApplicationDidEnterBackgroundNotification
    = "UIApplicationDidEnterBackgroundNotification";
inline constexpr const char* UIApplicationWillEnterForegroundNotification
    = "UIApplicationWillEnterForegroundNotification";
inline constexpr const char* UIApplicationDidBecomeActiveNotification = "UIApplicationDidBecomeActiveNotification";
inline constexpr const char* UIApplicationWillTerminateNotification = "UIApplicationWillTerminateNotification";

// The URL that opens the application's page of the system settings.
inline constexpr const char* UIApplicationOpenSettingsURLString = "app-settings:";

// The running application: its delegate and life-cycle state, its windows, and what it asks of the system
// (opening URLs, the network activity indicator). The host drives the life cycle; the application's code reads it.
// Main thread only.
class UIApplication : public UIResponder {
public:
    static std::shared_ptr<UIApplication> sharedApplication();

    const std::shared_ptr<UIApplicationDelegate>& delegate() const { return m_delegate; }
    void setDelegate(std::shared_ptr<UIApplicationDelegate> delegate) { m_delegate = std::move(delegate); }
    // Inactive until launched.
    UIApplicationState applicationState() const { return m_state; }

    // Every window that exists, lowest level first, then in the order they were made.
    std::vector<std::shared_ptr<UIWindow>> windows() const;
    std::shared_ptr<UIWindow> keyWindow() const { return m_keyWindow.lock(); }

    bool isNetworkActivityIndicatorVisible() const { return m_isNetworkActivityIndicatorVisible; }
    void setNetworkActivityIndicatorVisible(bool visible) { m_isNetworkActivityIndicatorVisible = visible; }

    // Hands the URL to the system through the opener the host installed; the completion (may be empty) hears
    // whether it was opened, on the main run loop after the call returns. Without an opener, or for a URL its
    // check refuses, nothing opens.
    void openURL(const NSURL&, const std::map<std::string, std::any>& options = {},
        std::function<void(bool success)> completion = nullptr);
    // Whether the opener takes URLs of that kind: its check says so, or it has no check.
    bool canOpenURL(const NSURL&) const;
    using URLOpener = std::function<bool(const NSURL&)>;
    using URLOpenerCheck = std::function<bool(const NSURL&)>;
    void setURLOpener(URLOpener opener, URLOpenerCheck check = nullptr)
    {
        m_urlOpener = std::move(opener);
        m_urlOpenerCheck = std::move(check);
    }

    // Nested: touches are dropped until every begin has its end.
    void beginIgnoringInteractionEvents() { m_ignoringInteractionEvents++; }
    void endIgnoringInteractionEvents();
    bool isIgnoringInteractionEvents() const { return m_ignoringInteractionEvents > 0; }
    // A finger is on some window; display-link timers pause meanwhile.
    bool isTrackingTouches() const;

    // The life cycle, as the host drives it. Each tells the delegate, then posts its notification.
    // launchWithOptions: finished launching, then active.
    bool launchWithOptions(const std::map<std::string, std::any>& options = {});
    void enterBackground();
    void enterForeground();
    void terminate();
    // A URL handed to the application from outside.
    bool openURLFromOutside(const NSURL&, const std::map<std::string, std::any>& options = {});

    // The application's next responder: none.
    std::shared_ptr<UIResponder> nextResponder() const override { return nullptr; }

    // Back to the state of a fresh process (no delegate, inactive, no opener, indicator off), for tests.
    void resetForTesting();

private:
    friend class UIWindow;
    UIApplication() = default;

    void registerWindow(const std::shared_ptr<UIWindow>&);
    void setKeyWindow(const std::shared_ptr<UIWindow>& window) { m_keyWindow = window; }
    void post(const char* name);

    std::shared_ptr<UIApplicationDelegate> m_delegate;
    UIApplicationState m_state { UIApplicationState::Inactive };
    std::vector<std::weak_ptr<UIWindow>> m_windows;
    std::weak_ptr<UIWindow> m_keyWindow;
    bool m_isNetworkActivityIndicatorVisible { false };
    URLOpener m_urlOpener;
    URLOpenerCheck m_urlOpenerCheck;
    int m_ignoringInteractionEvents { 0 };
};
