#pragma once

#include "browser/results/WebDelegate.h"
#include "platform/foundation/NSURL.h"
#include "platform/graphics/CGSize.h"

#include <memory>
#include <optional>
#include <string>

class Searcher;
class UIImage;
class WebObjectController;

// One page of the results browser: one engine's answer (its searcher) and the web view that shows it, with what the
// browser and its image menu need to know of the page. Every web-view operation goes to the back end (`delegate`,
// a WebUIKitDelegate); after disposeWebview() there is none, and they do nothing and answer NO or null. Main
// thread only.
class WebObject : public WebDelegate, public std::enable_shared_from_this<WebObject> {
public:
    // Progress 0.1 and a back end without a view. The controller is weak.
    static std::shared_ptr<WebObject> make(
        const std::shared_ptr<Searcher>&, const std::shared_ptr<WebObjectController>& controller);

    std::shared_ptr<WebObjectController> controller() const { return m_controller.lock(); }
    void setController(const std::shared_ptr<WebObjectController>& controller) { m_controller = controller; }
    const std::shared_ptr<Searcher>& searcher() const { return m_searcher; }
    void setSearcher(std::shared_ptr<Searcher> searcher) { m_searcher = std::move(searcher); }
    const std::optional<NSURL>& currentURL() const { return m_currentURL; }
    // Also sets alternateURL to the same URL.
    void setCurrentURL(const std::optional<NSURL>&);
    // What sharing and opening outside offer: currentURL, except on a Yandex results page, where it is the
    // image-view link.
    const std::optional<NSURL>& alternateURL() const { return m_alternateURL; }
    void setAlternateURL(const std::optional<NSURL>& url) { m_alternateURL = url; }
    // Never below 0.1.
    double progress() const { return m_progress; }
    void setProgress(double progress) { m_progress = progress; }
    // The image under the last long press.
    const std::optional<NSURL>& touchedImageURL() const { return m_touchedImageURL; }
    void setTouchedImageURL(const std::optional<NSURL>& url) { m_touchedImageURL = url; }
    // Measured in the page at every read, in pixels; 0 x 0 for an image the page has not loaded.
    CGSize touchedImageSize();
    const std::shared_ptr<WebDelegate>& delegate() const { return m_delegate; }
    void setDelegate(std::shared_ptr<WebDelegate> delegate) { m_delegate = std::move(delegate); }
    // The searched picture, its shorter side 35 points in device pixels; made on first read.
    std::shared_ptr<UIImage> cornerImage();
    void setCornerImage(std::shared_ptr<UIImage> image) { m_cornerImage = std::move(image); }

    // The page's view: made and loaded on the first call once the searcher has an answer, null before. Every call
    // sets currentURL to initialURL.
    std::shared_ptr<UIWebView> webView();
    // "about:searcherResultsBody" when the searcher has a results body, else its results URL.
    std::optional<NSURL> initialURL() const;
    // The hash-change hook: none.
    std::string javascriptForHashChange() const { return {}; }
    // Puts the page under the browser's navigation bar and above its toolbar.
    void configureInsetsForWebView();
    // The browser's updateToolbar, when this page is the one shown.
    void controllerUpdateToolbar();

    void disposeWebview() override;
    void goBack() override;
    void goForward() override;
    void google() override;
    void stopLoading() override;
    void reload() override;
    void createWebview() override;
    void createWebviewWithUserAgent(const std::optional<std::string>& userAgent) override;
    void loadRequest(const NSURLRequest&) override;
    std::optional<std::string> evaluateJavascript(const std::string& script) override;
    void evaluateJavascript(
        const std::string& script, const std::function<void(const std::optional<std::string>&)>& completion) override;
    bool canGoBack() override;
    bool canGoForward() override;
    bool isLoading() override;
    std::shared_ptr<UIWebView> actualWebview() override;
    std::shared_ptr<UIScrollView> webViewScrollView() override;

private:
    WebObject() = default;

    std::weak_ptr<WebObjectController> m_controller;
    std::shared_ptr<Searcher> m_searcher;
    std::optional<NSURL> m_currentURL;
    std::optional<NSURL> m_alternateURL;
    double m_progress { 0.1 };
    std::optional<NSURL> m_touchedImageURL;
    std::shared_ptr<WebDelegate> m_delegate;
    std::shared_ptr<UIImage> m_cornerImage;
};
