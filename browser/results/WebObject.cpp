/*
 * Ties one search answer to the web view that shows it. webView() takes the start URL from the
 * searcher, has the back end create a view on first use and loads that URL; the other view
 * operations are passed on to the back end. make() links the two both ways, and the back end
 * writes URLs and progress into the page as the user navigates. Disposal drops the back end, and
 * each forwarding method tests for it.
 */
#include "browser/results/WebObject.h"

#include "app/Toolbar.h"
#include "browser/results/PageScripts.h"
#include "browser/results/WebObjectController.h"
#include "browser/results/WebUIKitDelegate.h"
#include "imaging/ImageHelper.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UIScreen.h"
#include "platform/web/UIWebView.h"
#include "platform/web/UIWebViewScrollView.h"
#include "search/ImageEditing.h"
#include "search/Searcher.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

std::shared_ptr<WebObject> WebObject::make(
    const std::shared_ptr<Searcher>& searcher, const std::shared_ptr<WebObjectController>& controller)
{
    std::shared_ptr<WebObject> web(new WebObject);
    web->m_searcher = searcher;
    web->m_controller = controller;
    auto backEnd = WebUIKitDelegate::make();
    // The back end needs a shared pointer to its page, so the two are joined here, once the page
    // has an owner, and not in the constructor.
    backEnd->setWeb(web);
    web->m_delegate = backEnd;
    return web;
}

void WebObject::setCurrentURL(const std::optional<NSURL>& url)
{
    m_currentURL = url;
    // A Yandex image-view link must therefore be set after this call, as it would be overwritten
    // here.
    m_alternateURL = url;
}

CGSize WebObject::touchedImageSize()
{
    if (!m_touchedImageURL)
        return CGSizeZero;
    // The answer reads like "640x480": the first strtol stops at the x, the second starts just
    // behind it. Without a view, or when the script fails, the text is empty, has no x and gives
    // the zero size.
    std::string measured
        = evaluateJavascript(PageScripts::imageSizeForURL(m_touchedImageURL->absoluteString())).value_or("");
    size_t separator = measured.find('x');
    if (separator == std::string::npos)
        return CGSizeZero;
    double width = std::strtol(measured.c_str(), nullptr, 10);
    double height = std::strtol(measured.c_str() + separator + 1, nullptr, 10);
    return CGSizeMake(width, height);
}

std::shared_ptr<UIImage> WebObject::cornerImage()
{
    // Only a finished picture is kept. A null result is not stored, so a later call tries again.
    if (m_cornerImage)
        return m_cornerImage;
    auto editing = m_searcher ? m_searcher->editing() : nullptr;
    auto picture = editing ? editing->finalImage() : nullptr;
    if (!picture)
        return nullptr;
    CGSize size = picture->size();
    double shorter = std::min(size.width, size.height);
    double longer = std::max(size.width, size.height);
    // Written as a negation so that NaN is refused along with zero, before the division below.
    if (!(shorter > 0) || !std::isfinite(longer))
        return nullptr;
    // The shorter side becomes 35 points in device pixels.
    double side = std::floor(longer / shorter * 35.0 * UIScreen::mainScreen()->scale());
    // The computed side is the longer one: 400 x 300 at scale 2 gives floor(400 / 300 * 35 * 2) =
    // 93, which puts the shorter side near 70. The cap keeps the conversion to an integer in range
    // for extremely narrow pictures.
    m_cornerImage = ImageHelper::resizeImage(picture, int64_t(std::min(side, 1e9)));
    return m_cornerImage;
}

std::shared_ptr<UIWebView> WebObject::webView()
{
    setCurrentURL(initialURL());
    if (auto view = actualWebview())
        return view;
    // initialURL() gives no URL without a searcher, so past this test m_searcher can be
    // dereferenced.
    if (!m_currentURL || !m_delegate)
        return nullptr;
    if (m_searcher->needsAlternativeUserAgent())
        createWebviewWithUserAgent(Searcher::alternativeUserAgent());
    else
        createWebview();
    auto view = actualWebview();
    if (!view)
        return nullptr;
    view->scrollView()->setScrollsToTop(false);
    loadRequest(NSURLRequest(*m_currentURL));
    return view;
}

std::optional<NSURL> WebObject::initialURL() const
{
    if (!m_searcher)
        return std::nullopt;
    // This address is a placeholder: when its load finishes, the back end recognises it and loads
    // the searcher's body instead.
    if (m_searcher->resultsBody())
        return NSURL::URLWithString("about:searcherResultsBody");
    return m_searcher->resultsURL();
}

void WebObject::configureInsetsForWebView()
{
    auto browser = controller();
    auto scrollView = webViewScrollView();
    if (!browser || !scrollView)
        return;
    auto bar = browser->navigationBar();
    auto toolbar = browser->toolbar();
    double toolbarHeight = toolbar ? toolbar->frame().size.height : 0;
    // Read, changed and written back, so the left and right insets stay as they are. A bar at y 20
    // with height 44 gives a top inset of 64.
    UIEdgeInsets insets = scrollView->contentInset();
    insets.top = bar ? bar->frame().origin.y + bar->frame().size.height : 0;
    insets.bottom = toolbarHeight;
    scrollView->setContentInset(insets);
    UIEdgeInsets indicatorInsets = scrollView->scrollIndicatorInsets();
    indicatorInsets.bottom = toolbarHeight;
    scrollView->setScrollIndicatorInsets(indicatorInsets);
}

void WebObject::controllerUpdateToolbar()
{
    auto browser = controller();
    if (browser && browser->isCurrentWeb(*this))
        browser->updateToolbar();
}

void WebObject::disposeWebview()
{
    // The member is cleared before the back end is told, so calls that come back to this page
    // during disposal find no back end, and a second disposal does nothing.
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
    // After disposal the completion is not called, so a caller cannot count on it running.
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
