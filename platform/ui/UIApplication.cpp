#include "platform/ui/UIApplication.h"

#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/ui/UIWindow.h"

#include <algorithm>

std::shared_ptr<UIApplication> UIApplication::sharedApplication()
{
    static const std::shared_ptr<UIApplication> application(new UIApplication);
    return application;
}

std::vector<std::shared_ptr<UIWindow>> UIApplication::windows() const
{
    std::vector<std::shared_ptr<UIWindow>> windows;
    for (auto& weakWindow : m_windows) {
        if (auto window = weakWindow.lock())
            windows.push_back(window);
    }
    std::stable_sort(
        windows.begin(), windows.end(), [](auto& a, auto& b) { return a->windowLevel() < b->windowLevel(); });
    return windows;
}

void UIApplication::registerWindow(const std::shared_ptr<UIWindow>& window)
{
    std::erase_if(m_windows, [](auto& weakWindow) { return weakWindow.expired(); });
    m_windows.push_back(window);
}

void UIApplication::openURL(
    const NSURL& url, const std::map<std::string, std::any>&, std::function<void(bool success)> completion)
{
    ASSERT_MAIN_THREAD();
    bool opened = canOpenURL(url) && m_urlOpener(url);
    if (completion)
        NSRunLoop::main().perform([completion = std::move(completion), opened] { completion(opened); });
}

bool UIApplication::canOpenURL(const NSURL& url) const
{
    return m_urlOpener && (!m_urlOpenerCheck || m_urlOpenerCheck(url));
}

void UIApplication::endIgnoringInteractionEvents()
{
    if (m_ignoringInteractionEvents > 0)
        m_ignoringInteractionEvents--;
}

bool UIApplication::isTrackingTouches() const
{
    return std::any_of(m_windows.begin(), m_windows.end(), [](auto& weakWindow) {
        auto window = weakWindow.lock();
        return window && window->isTrackingTouches();
    });
}

void UIApplication::post(const char* name)
{
    NSNotificationCenter::defaultCenter().postNotificationName(name, sharedAs<UIApplication>());
}

bool UIApplication::launchWithOptions(const std::map<std::string, std::any>& options)
{
    ASSERT_MAIN_THREAD();
    auto keep = sharedAs<UIApplication>();
    m_state = UIApplicationState::Inactive;
    bool launched = !m_delegate || m_delegate->applicationDidFinishLaunchingWithOptions(*this, options);
    post(UIApplicationDidFinishLaunchingNotification);
    m_state = UIApplicationState::Active;
    if (m_delegate)
        m_delegate->applicationDidBecomeActive(*this);
    post(UIApplicationDidBecomeActiveNotification);
    return launched;
}

void UIApplication::enterBackground()
{
    ASSERT_MAIN_THREAD();
    if (m_state == UIApplicationState::Background)
        return;
    auto keep = sharedAs<UIApplication>();
    if (m_state == UIApplicationState::Active) {
        m_state = UIApplicationState::Inactive;
        if (m_delegate)
            m_delegate->applicationWillResignActive(*this);
        post(UIApplicationWillResignActiveNotification);
    }
    for (auto& window : windows())
        window->cancelAllTouches();
    m_state = UIApplicationState::Background;
    if (m_delegate)
        m_delegate->applicationDidEnterBackground(*this);
    post(UIApplicationDidEnterBackgroundNotification);
}

void UIApplication::enterForeground()
{
    ASSERT_MAIN_THREAD();
    if (m_state == UIApplicationState::Active)
        return;
    auto keep = sharedAs<UIApplication>();
    if (m_state == UIApplicationState::Background) {
        m_state = UIApplicationState::Inactive;
        if (m_delegate)
            m_delegate->applicationWillEnterForeground(*this);
        post(UIApplicationWillEnterForegroundNotification);
    }
    m_state = UIApplicationState::Active;
    if (m_delegate)
        m_delegate->applicationDidBecomeActive(*this);
    post(UIApplicationDidBecomeActiveNotification);
}

void UIApplication::terminate()
{
    ASSERT_MAIN_THREAD();
    auto keep = sharedAs<UIApplication>();
    if (m_delegate)
        m_delegate->applicationWillTerminate(*this);
    post(UIApplicationWillTerminateNotification);
}

bool UIApplication::openURLFromOutside(const NSURL& url, const std::map<std::string, std::any>& options)
{
    ASSERT_MAIN_THREAD();
    auto keep = sharedAs<UIApplication>();
    return m_delegate && m_delegate->applicationOpenURL(*this, url, options);
}

void UIApplication::resetForTesting()
{
    m_delegate = nullptr;
    m_state = UIApplicationState::Inactive;
    m_keyWindow.reset();
    m_isNetworkActivityIndicatorVisible = false;
    m_urlOpener = nullptr;
    m_urlOpenerCheck = nullptr;
    m_ignoringInteractionEvents = 0;
}
