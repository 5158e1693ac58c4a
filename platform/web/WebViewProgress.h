#pragma once

#include "platform/web/UIWebViewDelegate.h"

#include <memory>

class WebViewProgressDelegate {
public:
    virtual ~WebViewProgressDelegate() = default;
    // From 0 to 1 over a page's load; 1 when it has finished, failed or stopped.
    virtual void webViewProgressUpdateProgress(WebViewProgress&, float progress) = 0;
};

// Stands between a web view and the object that drives it: made the web view's delegate, it passes every delegate
// call on unchanged to webViewProxyDelegate, and reports an estimate of the whole page's load to
// progressDelegate. The estimate starts at initialProgress when a page's load starts, follows WebKit's own, never
// goes back within one load and ends at 1. Both receivers are weak. Main thread only.
class WebViewProgress final : public UIWebViewDelegate, public std::enable_shared_from_this<WebViewProgress> {
public:
    static constexpr float initialProgress = 0.1f;

    static std::shared_ptr<WebViewProgress> make();

    std::shared_ptr<UIWebViewDelegate> webViewProxyDelegate() const { return m_webViewProxyDelegate.lock(); }
    void setWebViewProxyDelegate(const std::shared_ptr<UIWebViewDelegate>& delegate)
    {
        m_webViewProxyDelegate = delegate;
    }
    std::shared_ptr<WebViewProgressDelegate> progressDelegate() const { return m_progressDelegate.lock(); }
    void setProgressDelegate(const std::shared_ptr<WebViewProgressDelegate>& delegate)
    {
        m_progressDelegate = delegate;
    }

    // The last progress reported; 0 before any load.
    float progress() const { return m_progress; }
    // Back to 0, reported.
    void reset();

    bool webViewShouldStartLoadWithRequest(
        UIWebView&, const NSURLRequest&, const NSURL& mainDocumentURL, UIWebViewNavigationType) override;
    void webViewDidStartLoad(UIWebView&) override;
    void webViewDidFinishLoad(UIWebView&) override;
    void webViewDidFailLoadWithError(UIWebView&, const NSError&) override;
    void webViewDidReceiveResponse(UIWebView&, const NSURLResponse&) override;
    void webViewDidChangeEstimatedProgress(UIWebView&, double progress) override;

private:
    WebViewProgress() = default;
    void report(float progress);

    std::weak_ptr<UIWebViewDelegate> m_webViewProxyDelegate;
    std::weak_ptr<WebViewProgressDelegate> m_progressDelegate;
    float m_progress { 0 };
    bool m_isLoading { false };
};
