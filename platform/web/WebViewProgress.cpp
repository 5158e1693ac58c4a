#include "platform/web/WebViewProgress.h"

#include <algorithm>

std::shared_ptr<WebViewProgress> WebViewProgress::make()
{
    return std::shared_ptr<WebViewProgress>(new WebViewProgress);
}

void WebViewProgress::reset()
{
    m_isLoading = false;
    report(0);
}

void WebViewProgress::report(float progress)
{
    m_progress = progress;
    // The receiver may let go of this object while it hears the report.
    auto keep = shared_from_this();
    if (auto delegate = progressDelegate())
        delegate->webViewProgressUpdateProgress(*this, progress);
}

bool WebViewProgress::webViewShouldStartLoadWithRequest(
    UIWebView& webView, const NSURLRequest& request, const NSURL& mainDocumentURL, UIWebViewNavigationType type)
{
    auto delegate = webViewProxyDelegate();
    return !delegate || delegate->webViewShouldStartLoadWithRequest(webView, request, mainDocumentURL, type);
}

void WebViewProgress::webViewDidStartLoad(UIWebView& webView)
{
    auto keep = shared_from_this();
    if (auto delegate = webViewProxyDelegate())
        delegate->webViewDidStartLoad(webView);
    m_isLoading = true;
    report(initialProgress);
}

void WebViewProgress::webViewDidFinishLoad(UIWebView& webView)
{
    auto keep = shared_from_this();
    if (auto delegate = webViewProxyDelegate())
        delegate->webViewDidFinishLoad(webView);
    m_isLoading = false;
    report(1);
}

void WebViewProgress::webViewDidFailLoadWithError(UIWebView& webView, const NSError& error)
{
    auto keep = shared_from_this();
    if (auto delegate = webViewProxyDelegate())
        delegate->webViewDidFailLoadWithError(webView, error);
    m_isLoading = false;
    report(1);
}

void WebViewProgress::webViewDidReceiveResponse(UIWebView& webView, const NSURLResponse& response)
{
    if (auto delegate = webViewProxyDelegate())
        delegate->webViewDidReceiveResponse(webView, response);
}

void WebViewProgress::webViewDidChangeEstimatedProgress(UIWebView& webView, double progress)
{
    auto keep = shared_from_this();
    if (auto delegate = webViewProxyDelegate())
        delegate->webViewDidChangeEstimatedProgress(webView, progress);
    // WebKit's own 1 comes before the finish report; the finish or the failure says the last word.
    if (!m_isLoading)
        return;
    float estimate = std::min(float(progress), 0.99f);
    if (estimate > m_progress)
        report(estimate);
}
