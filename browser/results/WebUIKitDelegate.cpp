#include "browser/results/WebUIKitDelegate.h"

#include "browser/results/WebObject.h"
#include "platform/foundation/NSTimer.h"
#include "platform/web/UIWebView.h"
#include "platform/web/UIWebViewScrollView.h"

std::shared_ptr<WebUIKitDelegate> WebUIKitDelegate::make()
{
    return std::shared_ptr<WebUIKitDelegate>(new WebUIKitDelegate);
}

WebUIKitDelegate::~WebUIKitDelegate() = default;

void WebUIKitDelegate::createWebview() { createWebviewWithUserAgent(std::nullopt); }

void WebUIKitDelegate::createWebviewWithUserAgent(const std::optional<std::string>&) { }

void WebUIKitDelegate::historyTimerTick(NSTimer&) { }

bool WebUIKitDelegate::webViewShouldStartLoadWithRequest(
    UIWebView&, const NSURLRequest&, const NSURL&, UIWebViewNavigationType)
{
    return true;
}

void WebUIKitDelegate::webViewDidStartLoad(UIWebView&) { }

void WebUIKitDelegate::webViewDidFinishLoad(UIWebView&) { }

void WebUIKitDelegate::webViewDidFailLoadWithError(UIWebView&, const NSError&) { }

bool WebUIKitDelegate::loadResultsBodyIfNeeded() { return false; }

void WebUIKitDelegate::insertCSS(const std::string&) { }

void WebUIKitDelegate::insertUserScript() { }

void WebUIKitDelegate::yandexViewportTimerTick() { }

void WebUIKitDelegate::alternateURLForYandex() { }

bool WebUIKitDelegate::gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(
    UIGestureRecognizer&, UIGestureRecognizer&)
{
    return true;
}

void WebUIKitDelegate::longPress(UIGestureRecognizer&) { }

std::string WebUIKitDelegate::URLStringForTouchInGestureRecognizer(UIGestureRecognizer&) { return {}; }

void WebUIKitDelegate::disposeWebview() { }

void WebUIKitDelegate::loadRequest(const NSURLRequest&) { }

void WebUIKitDelegate::goBack() { }

void WebUIKitDelegate::goForward() { }

bool WebUIKitDelegate::canGoBack() { return false; }

bool WebUIKitDelegate::canGoForward() { return false; }

void WebUIKitDelegate::stopLoading() { }

void WebUIKitDelegate::reload() { }

std::shared_ptr<UIScrollView> WebUIKitDelegate::webViewScrollView()
{
    return m_webView ? m_webView->scrollView() : nullptr;
}

void WebUIKitDelegate::google() { }

std::optional<std::string> WebUIKitDelegate::evaluateJavascript(const std::string&) { return std::nullopt; }

void WebUIKitDelegate::evaluateJavascript(
    const std::string& script, const std::function<void(const std::optional<std::string>&)>& completion)
{
    auto result = evaluateJavascript(script);
    if (completion)
        completion(result);
}

void WebUIKitDelegate::webViewProgressUpdateProgress(WebViewProgress&, float) { }
