#include "browser/results/WebObject.h"

#include "browser/results/WebObjectController.h"
#include "browser/results/WebUIKitDelegate.h"
#include "search/Searcher.h"

std::shared_ptr<WebObject> WebObject::make(
    const std::shared_ptr<Searcher>& searcher, const std::shared_ptr<WebObjectController>& controller)
{
    std::shared_ptr<WebObject> web(new WebObject);
    web->m_searcher = searcher;
    web->m_controller = controller;
    auto backEnd = WebUIKitDelegate::make();
    backEnd->setWeb(web);
    web->m_delegate = backEnd;
    return web;
}

void WebObject::setCurrentURL(const std::optional<NSURL>& url)
{
    m_currentURL = url;
    m_alternateURL = url;
}

CGSize WebObject::touchedImageSize() { return CGSizeZero; }

std::shared_ptr<UIImage> WebObject::cornerImage() { return m_cornerImage; }

std::shared_ptr<UIWebView> WebObject::webView() { return actualWebview(); }

std::optional<NSURL> WebObject::initialURL() const
{
    if (!m_searcher)
        return std::nullopt;
    if (m_searcher->resultsBody())
        return NSURL::URLWithString("about:searcherResultsBody");
    return m_searcher->resultsURL();
}

void WebObject::configureInsetsForWebView() { }

void WebObject::controllerUpdateToolbar()
{
    auto browser = controller();
    if (browser && browser->isCurrentWeb(*this))
        browser->updateToolbar();
}

void WebObject::disposeWebview()
{
    if (auto backEnd = std::exchange(m_delegate, nullptr))
        backEnd->disposeWebview();
}

void WebObject::goBack()
{
    if (m_delegate)
        m_delegate->goBack();
}

void WebObject::goForward()
{
    if (m_delegate)
        m_delegate->goForward();
}

void WebObject::google()
{
    if (m_delegate)
        m_delegate->google();
}

void WebObject::stopLoading()
{
    if (m_delegate)
        m_delegate->stopLoading();
}

void WebObject::reload()
{
    if (m_delegate)
        m_delegate->reload();
}

void WebObject::createWebview() { createWebviewWithUserAgent(std::nullopt); }

void WebObject::createWebviewWithUserAgent(const std::optional<std::string>& userAgent)
{
    if (m_delegate)
        m_delegate->createWebviewWithUserAgent(userAgent);
}

void WebObject::loadRequest(const NSURLRequest& request)
{
    if (m_delegate)
        m_delegate->loadRequest(request);
}

std::optional<std::string> WebObject::evaluateJavascript(const std::string& script)
{
    return m_delegate ? m_delegate->evaluateJavascript(script) : std::nullopt;
}

void WebObject::evaluateJavascript(
    const std::string& script, const std::function<void(const std::optional<std::string>&)>& completion)
{
    if (m_delegate)
        m_delegate->evaluateJavascript(script, completion);
}

bool WebObject::canGoBack() { return m_delegate && m_delegate->canGoBack(); }

bool WebObject::canGoForward() { return m_delegate && m_delegate->canGoForward(); }

bool WebObject::isLoading() { return m_delegate && m_delegate->isLoading(); }

std::shared_ptr<UIWebView> WebObject::actualWebview() { return m_delegate ? m_delegate->actualWebview() : nullptr; }

std::shared_ptr<UIScrollView> WebObject::webViewScrollView()
{
    return m_delegate ? m_delegate->webViewScrollView() : nullptr;
}
