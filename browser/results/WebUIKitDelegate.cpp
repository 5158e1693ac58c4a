/*
 * Drives the UIWebView of one results page. Creating the view attaches a progress proxy, a
 * long-press recognizer and a timer that polls the history. A request for the main document
 * updates the page's URL and starts the timers that add the style and, on Yandex, widen the
 * viewport; when the load finishes, a searcher's own results body may replace the placeholder
 * page. Progress and history changes travel through the page to the browser's toolbar. Disposal
 * clears m_webView, so several steps test it again after running a script or calling out.
 */
#include "browser/results/WebUIKitDelegate.h"

#include "app/App.h"
#include "app/Config.h"
#include "app/ProgressView.h"
#include "browser/results/HostDomain.h"
#include "browser/results/PageScripts.h"
#include "browser/results/WebObject.h"
#include "browser/results/WebObjectController.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSTimer.h"
#include "platform/foundation/PercentEncoding.h"
#include "platform/graphics/UIColor.h"
#include "platform/ui/UILongPressGestureRecognizer.h"
#include "platform/web/UIWebView.h"
#include "platform/web/UIWebViewScrollView.h"
#include "search/Searcher.h"

#include <cstdio>
#include <cstdlib>

namespace {

// Must stay equal to the address WebObject::initialURL() gives for a results body;
// loadResultsBodyIfNeeded() compares against it.
constexpr char resultsBodyURL[] = "about:searcherResultsBody";
constexpr NSTimeInterval historyPollInterval = 0.2;
constexpr NSTimeInterval injectionDelay = 1.0;
constexpr NSTimeInterval yandexViewportInterval = 1.0;
// Shorter than the recognizer's default of half a second.
constexpr NSTimeInterval longPressDuration = 0.45;
constexpr NSTimeInterval glassPaneRemovalDelay = 0.2;

std::string replacingFirst(std::string text, std::string_view placeholder, std::string_view value)
{
    if (size_t at = text.find(placeholder); at != std::string::npos)
        text.replace(at, placeholder.size(), value);
    return text;
}

// The pair is passed twice, but the formats used with this function take one pair, and snprintf
// ignores surplus arguments. A value of 12.5 is written as 12.500000.
std::string withCoordinates(const char* format, double x, double y)
{
    char script[512];
    std::snprintf(script, sizeof script, format, x, y, x, y);
    return script;
}

// JavaScript's integer reading of a result: a leading number, else 0.
long integerValue(const std::optional<std::string>& text) { return text ? std::strtol(text->c_str(), nullptr, 10) : 0; }

bool isYandexHost(const std::optional<NSURL>& url)
{
    auto host = url ? url->host() : std::nullopt;
    return host && isHostInDomain(*host, Config::yandexHost());
}

// The value of one query parameter as it stands in the URL text: up to the next parameter or the fragment.
std::optional<std::string> rawQueryValue(const std::string& urlText, const std::string& name)
{
    size_t query = urlText.find('?');
    if (query == std::string::npos)
        return std::nullopt;
    size_t end = urlText.find('#', query);
    std::string_view parameters
        = std::string_view(urlText).substr(query + 1, end == std::string::npos ? end : end - query - 1);
    while (!parameters.empty()) {
        size_t ampersand = parameters.find('&');
        std::string_view parameter = parameters.substr(0, ampersand);
        // The equals sign is part of the match, so a longer name with the same beginning is passed
        // over. The first match wins.
        if (parameter.starts_with(name + "="))
            return std::string(parameter.substr(name.size() + 1));
        if (ampersand == std::string_view::npos)
            break;
        parameters.remove_prefix(ampersand + 1);
    }
    return std::nullopt;
}

// A page hands out what its elements say; only web and data images become the touched image.
bool isTouchableImageURL(const std::optional<NSURL>& url)
{
    if (!url)
        return false;
    std::string scheme = url->scheme();
    return scheme == "http" || scheme == "https" || scheme == "data";
}

}

std::shared_ptr<WebUIKitDelegate> WebUIKitDelegate::make()
{
    return std::shared_ptr<WebUIKitDelegate>(new WebUIKitDelegate);
}

WebUIKitDelegate::~WebUIKitDelegate()
{
    // A run loop keeps a scheduled repeating timer alive by itself; without this the timers would
    // go on firing after the back end is gone.
    for (auto* timer : { &m_historyTimer, &m_insertUserScriptTimer, &m_yandexViewportTimer }) {
        if (*timer)
            (*timer)->invalidate();
    }
}

void WebUIKitDelegate::createWebview() { createWebviewWithUserAgent(std::nullopt); }

void WebUIKitDelegate::createWebviewWithUserAgent(const std::optional<std::string>& userAgent)
{
    // The agent reaches the view through the app's registered defaults, not as an argument. It is
    // registered just for the creation below and removed afterwards, so that views made later do
    // not pick it up.
    if (userAgent) {
        auto registered = App::userDefaults()->registeredDefaults();
        registered.insert_or_assign("UserAgent", *userAgent);
        App::replaceRegisteredDefaults(std::move(registered));
        UIWebView::setUserAgentDefaults(App::userDefaults());
    }
    m_webView = UIWebView::make();
    // The view takes its user agent now, while the default is registered.
    m_webView->stringByEvaluatingJavaScriptFromString(PageScripts::userAgent);
    if (userAgent)
        App::unregisterDefaultForKey("UserAgent");

    m_webView->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_webView->setScalesPageToFit(true);
    // The view stays non-opaque over white until webViewDidFinishLoad() makes it opaque.
    m_webView->setOpaque(false);
    m_webView->setBackgroundColor(UIColor::whiteColor());

    // The proxy becomes the view's delegate and stands between the view and this object, which
    // receives both the forwarded web-view calls and the progress reports.
    m_progressProxy = WebViewProgress::make();
    m_progressProxy->setWebViewProxyDelegate(shared_from_this());
    m_progressProxy->setProgressDelegate(shared_from_this());
    m_webView->setDelegate(m_progressProxy);
    // The insets come from WebObject::configureInsetsForWebView(); an automatic adjustment would
    // add to them.
    m_webView->scrollView()->setContentInsetAdjustmentBehavior(UIScrollViewContentInsetAdjustmentBehavior::Never);

    // This object owns the view and the view owns the recognizer, so a strong capture would keep
    // all three alive in a cycle.
    std::weak_ptr<WebUIKitDelegate> weakSelf = shared_from_this();
    auto press = UILongPressGestureRecognizer::make([weakSelf](UIGestureRecognizer& recognizer) {
        if (auto self = weakSelf.lock())
            self->longPress(recognizer);
    });
    press->setDelegate(shared_from_this());
    press->setMinimumPressDuration(longPressDuration);
    m_webView->addGestureRecognizer(press);

    // The timers hold this back end weakly: the page owns it, and a page that is never disposed still goes.
    if (m_historyTimer)
        m_historyTimer->invalidate();
    m_historyTimer = NSTimer::scheduledTimer(historyPollInterval, true, [weakSelf](NSTimer& timer) {
        if (auto self = weakSelf.lock())
            self->historyTimerTick(timer);
    });
}

// Compares the view's history state with the values last handed out by canGoBack() and
// canGoForward(). If those are false/false and the view now says true/false, the toolbar is told
// once; when the browser then asks, the stored values catch up and the next tick finds no
// difference.
void WebUIKitDelegate::historyTimerTick(NSTimer&)
{
    if (!m_webView)
        return;
    std::pair<bool, bool> state { m_webView->canGoBack(), m_webView->canGoForward() };
    if (state == std::pair(m_canGoBackValue, m_canGoForwardValue)) {
        // Forgotten once both sides agree, so the same state counts as a change when it comes up
        // again later.
        m_historyStateHandled.reset();
        return;
    }
    // A page in the background is not asked by the browser, so its stored values stay behind: each change is
    // handled once.
    if (m_historyStateHandled == state)
        return;
    m_historyStateHandled = state;
    NSLog("trigger controllerUpdateToolbar");
    auto page = web();
    if (page)
        page->controllerUpdateToolbar();
    // A step through the history may show a document without the style, so it is looked at again
    // here.
    insertUserScript();
    if (!m_webView || !page)
        return;
    // Asked of the document itself, so an address changed by the page's scripts is picked up too.
    if (auto url = NSURL::URLWithString(m_webView->stringByEvaluatingJavaScriptFromString(PageScripts::locationHref)))
        page->setCurrentURL(url);
}

bool WebUIKitDelegate::webViewShouldStartLoadWithRequest(
    UIWebView& webView, const NSURLRequest& request, const NSURL& mainDocumentURL, UIWebViewNavigationType)
{
    const std::string& urlText = request.URL().absoluteString();
    auto page = web();
    if (urlText.starts_with("hashchange")) {
        if (page) {
            page->setCurrentURL(NSURL::URLWithString("http" + urlText.substr(std::string_view("hashchange").size())));
            page->controllerUpdateToolbar();
        }
        return false;
    }
    // Requests whose address differs from the main document's, such as those of frames, load
    // without touching the page's state or the timers.
    if (urlText != mainDocumentURL.absoluteString())
        return true;

    m_willStartLoadMainDocument = true;
    // showResultsBody() sets the flag just before its load. It is used up here, so the next main
    // document counts as a fetched page again.
    bool isResultsBody = std::exchange(m_isLoadingResultsBody, false);
    m_isShowingResultsBody = isResultsBody;
    if (page)
        page->setCurrentURL(request.URL());
    std::weak_ptr<WebUIKitDelegate> weakSelf = shared_from_this();
    if (isYandexHost(request.URL())) {
        // Holds back partial drawing until yandexViewportTimerTick() has put in the wide viewport
        // and lifts this again.
        webView.setSuppressesIncrementalRendering(true);
        if (m_yandexViewportTimer)
            m_yandexViewportTimer->invalidate();
        m_yandexViewportTimer = NSTimer::scheduledTimer(yandexViewportInterval, true, [weakSelf](NSTimer&) {
            if (auto self = weakSelf.lock())
                self->yandexViewportTimerTick();
        });
    }
    // Each main document starts the delay anew. The timer repeats, but insertUserScript() stops it
    // on its first tick; it serves pages that take longer than the delay to finish loading.
    if (m_insertUserScriptTimer)
        m_insertUserScriptTimer->invalidate();
    m_insertUserScriptTimer = NSTimer::scheduledTimer(injectionDelay, true, [weakSelf](NSTimer&) {
        if (auto self = weakSelf.lock())
            self->insertUserScript();
    });
    return true;
}

void WebUIKitDelegate::webViewDidStartLoad(UIWebView&)
{
    // Frames start loads too, and those must not cancel the image menu's download. The flag is set
    // for main documents only and cleared after its first use.
    if (!m_willStartLoadMainDocument)
        return;
    if (auto page = web()) {
        if (auto browser = page->controller())
            browser->cancelImageDownloader();
    }
    m_willStartLoadMainDocument = false;
}

void WebUIKitDelegate::webViewDidFinishLoad(UIWebView& webView)
{
    // The calls below reach the page and may end in disposal; this reference keeps the object
    // alive until the method returns.
    auto keep = shared_from_this();
    webView.setOpaque(true);
    // If the placeholder has just finished, this starts the load of the body, whose own finish
    // arrives here again.
    loadResultsBodyIfNeeded();
    if (!m_webView)
        return;
    if (auto page = web(); page && m_webView->request())
        page->setCurrentURL(m_webView->request()->URL());
    // Has to follow setCurrentURL(), which resets the alternate URL.
    alternateURLForYandex();
    insertUserScript();
}

// The closing progress of 1 is sent only while a load counts as running. It takes the ordinary
// progress route, so the bar and the toolbar change as they do after a successful load.
void WebUIKitDelegate::webViewDidFailLoadWithError(UIWebView&, const NSError& error)
{
    auto failingURL = error.userInfo.find(NSURLErrorFailingURLStringErrorKey);
    NSLog("WebUIKitDelegate: the load of %s failed: %s",
        failingURL == error.userInfo.end() ? "the page" : failingURL->second.c_str(),
        error.localizedDescription().c_str());
    // The page shows what the view shows; the load is over, so the stop button and the indicator go.
    if (m_loading && m_progressProxy)
        webViewProgressUpdateProgress(*m_progressProxy, 1);
}

// True means that the body's load has been started, and reload() then sends no request of its own.
bool WebUIKitDelegate::loadResultsBodyIfNeeded()
{
    if (!m_webView || !m_webView->request() || m_webView->request()->URL().absoluteString() != resultsBodyURL)
        return false;
    auto page = web();
    auto searcher = page ? page->searcher() : nullptr;
    if (!searcher || !searcher->resultsBody())
        return false;
    showResultsBody(*searcher);
    return true;
}

void WebUIKitDelegate::showResultsBody(const Searcher& searcher)
{
    // Set before the load, because the load's request passes through
    // webViewShouldStartLoadWithRequest(), which reads the flag to tell a body from a fetched
    // page. Callers make sure that the view and the body exist.
    m_isLoadingResultsBody = true;
    m_webView->loadHTMLString(*searcher.resultsBody(), searcher.resultsBodyBaseURL());
}

void WebUIKitDelegate::insertCSS(const std::string& css)
{
    // The text lands inside a single-quoted JavaScript string, so it must hold no single quote,
    // backslash or line break.
    evaluateJavascript(replacingFirst(PageScripts::insertCSS, "%@", css));
}

void WebUIKitDelegate::insertUserScript()
{
    if (m_insertUserScriptTimer)
        m_insertUserScriptTimer->invalidate();
    if (!m_webView)
        return;
    // Once per document: every run would add one more style element.
    if (evaluateJavascript(PageScripts::isUserScriptInserted) == "true")
        return;
    // The marker is a variable of the document and disappears with it, so a newly loaded document
    // gets the style again.
    evaluateJavascript(PageScripts::userScriptInserted);
    insertCSS(PageScripts::userCSS);
    if (auto page = web())
        evaluateJavascript(page->javascriptForHashChange());
}

void WebUIKitDelegate::yandexViewportTimerTick()
{
    if (!m_webView)
        return;
    // Without a viewport tag there is nothing to replace yet; the repeating timer looks again a
    // second later.
    if (integerValue(evaluateJavascript(PageScripts::viewportCount)) < 1)
        return;
    alternateURLForYandex();
    if (!m_webView || evaluateJavascript(PageScripts::viewportIsWide) == "1")
        return;
    // viewportIsWide reads the first viewport tag, so the page's own goes before the wide one is
    // appended; otherwise the old one would still be found first.
    evaluateJavascript(PageScripts::removeViewport);
    evaluateJavascript(PageScripts::addWideViewport);
    if (m_webView)
        m_webView->setSuppressesIncrementalRendering(false);
    if (m_yandexViewportTimer)
        m_yandexViewportTimer->invalidate();
}

void WebUIKitDelegate::alternateURLForYandex()
{
    auto page = web();
    if (!page || !m_webView || !m_webView->request() || !isYandexHost(m_webView->request()->URL()))
        return;
    // The host was checked on the view's request, while the id is read from the document's present
    // address.
    auto href = evaluateJavascript(PageScripts::locationHref);
    auto raw = href ? rawQueryValue(*href, "cbir_id") : std::nullopt;
    if (!raw || raw->empty())
        return;
    // The id goes into the link as one query value, whatever the page put around it.
    std::string id = percentDecodedBytes(*raw).value_or(*raw);
    // Decoding first avoids escaping twice: "12%2Fab" and "12/ab" both end up as "12%2Fab". An
    // ampersand in the id is escaped as well and cannot begin another parameter. Text that does
    // not decode is encoded as it stands.
    std::string encoded = percentEncodedBytes(id, NSCharacterSet::URLUnreservedCharacterSet());
    auto link = NSURL::URLWithString(
        "https://" + Config::yandexHost() + "/images/search?cbir_id=" + encoded + "&rpt=imageview");
    if (link)
        page->setAlternateURL(link);
}

bool WebUIKitDelegate::gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(
    UIGestureRecognizer&, UIGestureRecognizer&)
{
    // By default one recognizer keeps others from recognizing, so the web view's own could block
    // the long press.
    return true;
}

// Runs at each state change of one press: Began finds the image and opens the menu, Ended or
// Cancelled takes the glass pane away.
void WebUIKitDelegate::longPress(UIGestureRecognizer& recognizer)
{
    auto keep = shared_from_this();
    auto state = recognizer.state();
    if (state == UIGestureRecognizerState::Ended || state == UIGestureRecognizerState::Cancelled) {
        std::weak_ptr<WebUIKitDelegate> weakSelf = shared_from_this();
        // The pane stays a moment after the finger lifts, so that the release still falls on it
        // and not on the page's element below.
        App::runAfter(glassPaneRemovalDelay, [weakSelf] {
            if (auto self = weakSelf.lock())
                self->evaluateJavascript(PageScripts::removeGlassPane);
        });
    }
    auto page = web();
    if (!m_webView || !page)
        return;
    std::string source = URLStringForTouchInGestureRecognizer(recognizer);
    if (source.empty() || state != UIGestureRecognizerState::Began)
        return;
    auto url = NSURL::URLWithString(URLStringForTouchInGestureRecognizer(recognizer));
    if (!isTouchableImageURL(url)) {
        NSLog("WebUIKitDelegate: a long press on an element whose source is no web or data image is ignored");
        return;
    }
    // Stored before the browser is asked to show the menu, which concerns this image.
    page->setTouchedImageURL(url);
    if (!m_webView)
        return;
    CGPoint point = recognizer.locationInView(m_webView.get());
    // Added only after the source has been looked up: the pane covers the whole window, so
    // elementFromPoint would find it in place of the image.
    evaluateJavascript(PageScripts::glassPane);
    if (auto browser = page->controller())
        browser->showImageOptions(CGRectMake(point.x, point.y, 1, 1));
    // Off and on again: the web view's own handling of this press is cancelled.
    if (m_webView && !m_webView->subviews().empty()) {
        for (const auto& other : m_webView->subviews().front()->gestureRecognizers()) {
            other->setEnabled(false);
            other->setEnabled(true);
        }
    }
}

// Turns the touch into page coordinates and asks the document which source lies there. No view, no
// usable scale, no element or a failed script all give an empty string.
std::string WebUIKitDelegate::URLStringForTouchInGestureRecognizer(UIGestureRecognizer& recognizer)
{
    if (!m_webView)
        return {};
    long width = integerValue(evaluateJavascript(PageScripts::innerWidth));
    if (width <= 0 || !m_webView)
        return {};
    // With a view 320 points wide and an innerWidth of 640 the scale is 0.5. A touch at (100, 164)
    // under a top inset of 64 then becomes x = 100 / 0.5 = 200 and y = (164 - 64) / 0.5 = 200.
    double scale = m_webView->frame().size.width / double(width);
    if (!(scale > 0))
        return {};
    CGPoint point = recognizer.locationInView(m_webView.get());
    double x = point.x / scale;
    double y = (point.y - m_webView->scrollView()->contentInset().top) / scale;
    std::string tag = evaluateJavascript(withCoordinates(PageScripts::tagNameAtPoint, x, y)).value_or("");
    if (tag != "IFRAME")
        return evaluateJavascript(withCoordinates(PageScripts::sourceAtPoint, x, y)).value_or("");
    // The frame's document has its own origin: the point is looked up there relative to the frame.
    std::string origin = evaluateJavascript(withCoordinates(PageScripts::frameOriginAtPoint, x, y)).value_or("");
    size_t comma = origin.find(',');
    if (comma == std::string::npos)
        return {};
    // For an origin of "10,80" the first strtod stops at the comma, so the point (200, 200)
    // becomes (190, 120) inside the frame.
    double frameX = x - std::strtod(origin.c_str(), nullptr);
    double frameY = y - std::strtod(origin.c_str() + comma + 1, nullptr);
    char script[512];
    // The first pair finds the frame in the page, the second the element in the frame. A frame
    // from another origin gives no contentDocument, so the script fails and the result is empty.
    std::snprintf(script, sizeof script, PageScripts::sourceInFrameAtPoint, x, y, frameX, frameY);
    return evaluateJavascript(script).value_or("");
}

void WebUIKitDelegate::disposeWebview()
{
    auto keep = shared_from_this();
    // The member is cleared first, so callbacks caused by stopping and emptying the view find none
    // and do nothing with it. A second disposal skips this block.
    if (auto webView = std::exchange(m_webView, nullptr)) {
        webView->stopLoading();
        webView->loadHTMLString("", std::nullopt);
        webView->setDelegate(nullptr);
        webView->removeFromSuperview();
    }
    m_progressProxy = nullptr;
    for (auto* timer : { &m_historyTimer, &m_insertUserScriptTimer, &m_yandexViewportTimer }) {
        if (*timer)
            (*timer)->invalidate();
    }
}

void WebUIKitDelegate::loadRequest(const NSURLRequest& request)
{
    if (m_webView)
        m_webView->loadRequest(request);
}

void WebUIKitDelegate::goBack()
{
    if (m_webView)
        m_webView->goBack();
}

void WebUIKitDelegate::goForward()
{
    if (m_webView)
        m_webView->goForward();
}

bool WebUIKitDelegate::canGoBack()
{
    // Asking also records the answer that historyTimerTick() compares with, so a call from
    // anywhere marks the present state as seen.
    m_canGoBackValue = m_webView && m_webView->canGoBack();
    return m_canGoBackValue;
}

bool WebUIKitDelegate::canGoForward()
{
    m_canGoForwardValue = m_webView && m_webView->canGoForward();
    return m_canGoForwardValue;
}

void WebUIKitDelegate::stopLoading()
{
    if (m_webView)
        m_webView->stopLoading();
    // Cleared directly, without waiting for a progress report.
    m_loading = false;
}

void WebUIKitDelegate::reload()
{
    if (!m_webView)
        return;
    auto page = web();
    auto searcher = page ? page->searcher() : nullptr;
    // A page shown from the engine's body was never fetched: its address is the upload's, so the body shows again.
    if (m_isShowingResultsBody && searcher && searcher->resultsBody()) {
        showResultsBody(*searcher);
        return;
    }
    std::optional<NSURLRequest> request = m_webView->request();
    std::string urlText = request ? request->URL().absoluteString() : "";
    // A view that has loaded nothing, or was left blank, has no address worth repeating, so the
    // page's start URL is used.
    if (urlText.empty() || urlText == "about:blank") {
        auto initial = page ? page->initialURL() : std::nullopt;
        request = initial ? std::optional(NSURLRequest(*initial)) : std::nullopt;
    }
    // A view still on the placeholder gets the body here. Without that and without any request
    // there is nothing to load.
    if (loadResultsBodyIfNeeded() || !request)
        return;
    m_webView->loadRequest(*request);
}

std::shared_ptr<UIScrollView> WebUIKitDelegate::webViewScrollView()
{
    return m_webView ? m_webView->scrollView() : nullptr;
}

void WebUIKitDelegate::google()
{
    if (!m_webView)
        return;
    auto page = web();
    auto searcher = page ? page->searcher() : nullptr;
    // The engine's results page of a body is the body, not the empty page it was first loaded as.
    if (searcher && searcher->resultsBody()) {
        // The body is loaded again only after the user has moved on from it.
        if (!m_isShowingResultsBody)
            showResultsBody(*searcher);
        return;
    }
    // The first page of the history, however many steps back it lies.
    if (m_webView->canGoBack())
        m_webView->goToFirstHistoryItem();
}

std::optional<std::string> WebUIKitDelegate::evaluateJavascript(const std::string& script)
{
    if (!m_webView)
        return std::nullopt;
    // A local reference keeps the view alive while the script runs, even if the script leads to
    // disposal.
    auto keep = m_webView;
    return keep->stringByEvaluatingJavaScriptFromString(script);
}

void WebUIKitDelegate::evaluateJavascript(
    const std::string& script, const std::function<void(const std::optional<std::string>&)>& completion)
{
    auto result = evaluateJavascript(script);
    // Runs before this method returns, with nullopt when there is no view. An empty function is
    // allowed.
    if (completion)
        completion(result);
}

void WebUIKitDelegate::webViewProgressUpdateProgress(WebViewProgress&, float progress)
{
    auto page = web();
    // Recorded before the page is looked up, so the loading state stays right even without one.
    m_loading = progress < 1.0f;
    if (!page)
        return;
    // A report of 0.05 is stored as 0.1. The page keeps its progress even in the background; only
    // the bar and the toolbar are left to the page being shown.
    page->setProgress(std::max(double(progress), 0.1));
    auto browser = page->controller();
    if (!browser || !browser->isCurrentWeb(*page))
        return;
    if (auto bar = browser->progressView())
        bar->setProgress(float(page->progress()), true);
    page->controllerUpdateToolbar();
}
