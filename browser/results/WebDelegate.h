#pragma once

#include "platform/net/NSURLRequest.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

class UIScrollView;
class UIWebView;

// What a results page asks of the back end that drives its web view. Main thread only.
class WebDelegate {
public:
    virtual ~WebDelegate() = default;

    // Stops, empties and releases the view and every timer.
    virtual void disposeWebview() = 0;
    virtual void goBack() = 0;
    virtual void goForward() = 0;
    // Back to the start of the view's history: the engine's results page.
    virtual void google() = 0;
    virtual void stopLoading() = 0;
    virtual void reload() = 0;
    // With the system's default user agent.
    virtual void createWebview() = 0;
    // nullopt: the default user agent.
    virtual void createWebviewWithUserAgent(const std::optional<std::string>& userAgent) = 0;
    virtual void loadRequest(const NSURLRequest&) = 0;
    // The script's last value as text, "" when it fails or yields nothing; nullopt when there is no view.
    virtual std::optional<std::string> evaluateJavascript(const std::string& script) = 0;
    // Evaluates now and calls the callback with the result before returning.
    virtual void evaluateJavascript(
        const std::string& script, const std::function<void(const std::optional<std::string>&)>& completion)
        = 0;
    virtual bool canGoBack() = 0;
    virtual bool canGoForward() = 0;
    virtual bool isLoading() = 0;
    // Null before the view is made and after disposal.
    virtual std::shared_ptr<UIWebView> actualWebview() = 0;
    virtual std::shared_ptr<UIScrollView> webViewScrollView() = 0;
};
