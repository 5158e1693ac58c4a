#pragma once

#include "browser/results/WebDelegate.h"
#include "platform/ui/UIGestureRecognizerDelegate.h"
#include "platform/web/UIWebViewDelegate.h"
#include "platform/web/WebViewProgress.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>

class NSTimer;
class Searcher;
class UIGestureRecognizer;
class WebObject;

// The back end of a results page on the platform's UIWebView: makes the view (with a user agent of its own for
// Yandex pages), loads the results page or the engine's HTML body, injects the page's style, rewrites the Yandex
// viewport, follows the back/forward history, reports load progress and turns a long press on an image into the
// browser's image menu. Its repeating timers hold it until disposeWebview(). Main thread only.
class WebUIKitDelegate final : public WebDelegate,
                               public UIWebViewDelegate,
                               public WebViewProgressDelegate,
                               public UIGestureRecognizerDelegate,
                               public std::enable_shared_from_this<WebUIKitDelegate> {
public:
    static std::shared_ptr<WebUIKitDelegate> make();
    ~WebUIKitDelegate() override;

    // Weak.
    std::shared_ptr<WebObject> web() const { return m_web.lock(); }
    void setWeb(const std::shared_ptr<WebObject>& web) { m_web = web; }
    const std::shared_ptr<UIWebView>& webView() const { return m_webView; }
    void setWebView(std::shared_ptr<UIWebView> webView) { m_webView = std::move(webView); }
    const std::shared_ptr<WebViewProgress>& progressProxy() const { return m_progressProxy; }
    void setProgressProxy(std::shared_ptr<WebViewProgress> proxy) { m_progressProxy = std::move(proxy); }
    // Set when a page load has just been allowed, cleared when it starts.
    bool willStartLoadMainDocument() const { return m_willStartLoadMainDocument; }
    void setWillStartLoadMainDocument(bool will) { m_willStartLoadMainDocument = will; }
    const std::shared_ptr<NSTimer>& insertUserScriptTimer() const { return m_insertUserScriptTimer; }
    void setInsertUserScriptTimer(std::shared_ptr<NSTimer> timer) { m_insertUserScriptTimer = std::move(timer); }
    const std::shared_ptr<NSTimer>& yandexViewportTimer() const { return m_yandexViewportTimer; }
    void setYandexViewportTimer(std::shared_ptr<NSTimer> timer) { m_yandexViewportTimer = std::move(timer); }
    const std::shared_ptr<NSTimer>& historyTimer() const { return m_historyTimer; }
    void setHistoryTimer(std::shared_ptr<NSTimer> timer) { m_historyTimer = std::move(timer); }
    // The estimator's last report was below 1.0.
    bool loading() const { return m_loading; }
    void setLoading(bool loading) { m_loading = loading; }
    // The states last handed to the browser through canGoBack() and canGoForward().
    bool canGoBackValue() const { return m_canGoBackValue; }
    void setCanGoBackValue(bool value) { m_canGoBackValue = value; }
    bool canGoForwardValue() const { return m_canGoForwardValue; }
    void setCanGoForwardValue(bool value) { m_canGoForwardValue = value; }

    void createWebview() override;
    void createWebviewWithUserAgent(const std::optional<std::string>& userAgent) override;
    // The history poll, every 0.2 s while the view exists.
    void historyTimerTick(NSTimer&);

    bool webViewShouldStartLoadWithRequest(
        UIWebView&, const NSURLRequest&, const NSURL& mainDocumentURL, UIWebViewNavigationType) override;
    void webViewDidStartLoad(UIWebView&) override;
    void webViewDidFinishLoad(UIWebView&) override;
    void webViewDidFailLoadWithError(UIWebView&, const NSError&) override;

    // Shows the searcher's results body when the view stands on "about:searcherResultsBody".
    bool loadResultsBodyIfNeeded();
    void insertCSS(const std::string& css);
    // The page's style, once per loaded document.
    void insertUserScript();
    void yandexViewportTimerTick();
    void alternateURLForYandex();

    bool gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(
        UIGestureRecognizer&, UIGestureRecognizer&) override;
    void longPress(UIGestureRecognizer&);
    // The "src" of the element under the touch (inside a frame's document for a frame); "" when none.
    std::string URLStringForTouchInGestureRecognizer(UIGestureRecognizer&);

    std::shared_ptr<UIWebView> actualWebview() override { return m_webView; }
    void disposeWebview() override;
    void loadRequest(const NSURLRequest&) override;
    void goBack() override;
    void goForward() override;
    bool canGoBack() override;
    bool canGoForward() override;
    bool isLoading() override { return m_loading; }
    void stopLoading() override;
    void reload() override;
    std::shared_ptr<UIScrollView> webViewScrollView() override;
    void google() override;
    std::optional<std::string> evaluateJavascript(const std::string& script) override;
    void evaluateJavascript(
        const std::string& script, const std::function<void(const std::optional<std::string>&)>& completion) override;

    void webViewProgressUpdateProgress(WebViewProgress&, float progress) override;

private:
    WebUIKitDelegate() = default;
    void showResultsBody(const Searcher&);

    std::weak_ptr<WebObject> m_web;
    std::shared_ptr<UIWebView> m_webView;
    std::shared_ptr<WebViewProgress> m_progressProxy;
    bool m_willStartLoadMainDocument { false };
    std::shared_ptr<NSTimer> m_insertUserScriptTimer;
    std::shared_ptr<NSTimer> m_yandexViewportTimer;
    std::shared_ptr<NSTimer> m_historyTimer;
    bool m_loading { false };
    bool m_canGoBackValue { false };
    bool m_canGoForwardValue { false };
    // The history state the poll last handled while the browser had not asked: each change is handled once.
    std::optional<std::pair<bool, bool>> m_historyStateHandled;
    // The body load asked for and not yet decided on; the body shown, until the next page load.
    bool m_isLoadingResultsBody { false };
    bool m_isShowingResultsBody { false };
};
