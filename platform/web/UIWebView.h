#pragma once

#include "platform/foundation/Clock.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSURL.h"
#include "platform/net/NSURLRequest.h"
#include "platform/ui/UIView.h"
#include "platform/web/Forward.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

class NSUserDefaults;
typedef struct _WebKitNetworkSession WebKitNetworkSession;

enum class UIWebViewScriptInjectionTime {
    // Before the page's own scripts run.
    AtDocumentStart,
    // Once the document is parsed, before its subresources have loaded.
    AtDocumentEnd,
};

// A web page in a view, on a WebKitGTK web view. Off screen it loads and runs the page as well; the desktop host
// shows the live WebKit view over this view's page area (pageRect()), which is all the view tree itself draws
// there. Loads start only once the shared cookie storage has been handed to WebKit, so a load is asynchronous:
// request() and isLoading() tell of it at once, the delegate hears the rest. Main thread only.
//
// Each view has its own user agent, fixed when it is made. The page has the size its host last gave the view:
// 0 x 0 until it has been shown.
class UIWebView : public UIView {
public:
    static std::shared_ptr<UIWebView> make(CGRect frame = CGRectZero);
    ~UIWebView() override;

    // The settings store whose "UserAgent" default a new view takes as its user agent (the application registers
    // it for a moment to make a view with another agent); without a store or that default, a view takes
    // defaultUserAgent().
    static void setUserAgentDefaults(std::shared_ptr<NSUserDefaults>);
    // The platform's browser: a phone's, or a tablet's, of the system version the device reports.
    static std::string defaultUserAgent();
    const std::string& userAgent() const { return m_userAgent; }

    // Weak.
    std::shared_ptr<UIWebViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<UIWebViewDelegate>& delegate) { m_delegate = delegate; }

    // It fills the view and follows the page's scrolling; its content insets keep the page clear of bars laid over
    // the view.
    const std::shared_ptr<UIWebViewScrollView>& scrollView() const { return m_scrollView; }
    // Where the page shows, in this view's coordinates: the bounds less the scroll view's content insets.
    CGRect pageRect() const;

    // Only the URL and the header fields of the request reach WebKit, which has its own cache and time-outs. An
    // "about:" URL other than about:blank shows an empty page under that URL.
    void loadRequest(const NSURLRequest&);
    // The document's URL is the base URL; without one it is about:blank.
    void loadHTMLString(const std::string& html, const std::optional<NSURL>& baseURL);
    void stopLoading();
    // Loads the current request again.
    void reload();
    // The request of the page shown, or of the page loading once its load was asked for or began; nullopt before
    // the first load.
    const std::optional<NSURLRequest>& request() const { return m_request; }
    bool isLoading() const;
    // WebKit's estimate for the page's load, 0 to 1: 0 before the first load, 1 once it has finished or failed.
    double estimatedProgress() const { return m_estimatedProgress; }

    bool canGoBack() const;
    bool canGoForward() const;
    // Steps asked for in a row add up: two goBack() calls go back two pages.
    void goBack();
    void goForward();
    // The oldest page of the history; the page shown when there is none before it.
    std::optional<NSURL> firstHistoryItemURL() const;
    void goToFirstHistoryItem();

    // Zooms a page wider than the page area (its layout or its viewport's declared width) out to fit, once it
    // has loaded. NO by default.
    bool scalesPageToFit() const { return m_scalesPageToFit; }
    void setScalesPageToFit(bool scales) { m_scalesPageToFit = scales; }
    // While set, the host shows a loading page only once it has loaded.
    bool suppressesIncrementalRendering() const { return m_suppressesIncrementalRendering; }
    void setSuppressesIncrementalRendering(bool suppresses) { m_suppressesIncrementalRendering = suppresses; }

    // Runs the script in the page and returns its value as text: a string as it is, a number or a boolean as
    // JavaScript writes it; "" for anything else (undefined, null, objects), for a script that throws, when
    // there is no page, and when the script has not finished within scriptTimeout() (its page's web process is
    // then ended, so the view can load again). It waits for WebKit's answer; a call made while another one waits
    // answers "" at once. Nothing of the application runs meanwhile: the run loop and every web view's delegate
    // reports wait until the call returns.
    std::string stringByEvaluatingJavaScriptFromString(const std::string& script);
    // 10 s unless changed.
    static NSTimeInterval scriptTimeout();
    static void setScriptTimeout(NSTimeInterval);

    // Style sheets and scripts added to every page this view loads from now on (style sheets also to the page
    // shown), in every frame for style sheets and in the page itself for scripts. The platform's own script, which
    // keeps the scroll view in step with the page, stays.
    void addUserStyleSheet(const std::string& css);
    void addUserScript(const std::string& source, UIWebViewScriptInjectionTime);
    void removeAllUserContent();

    // The bytes of the page itself or of a resource the page shown has loaded, as WebKit holds them; nullopt for
    // a URL the page has not loaded. Waits like a script call.
    std::optional<NSData> resourceDataForURL(const NSURL&);

    // The WebKit view behind this one, for the host that shows it; null without a display.
    WebKitWebView* webKitView() const { return m_webKitView; }
    // Ends the page's web process as a crash would: a running load fails, and the next load starts a new process.
    void terminateWebContentProcess();

protected:
    explicit UIWebView(CGRect frame);
    void didMake() override;

    // The session a subclass's view loads through, set in its constructor; null: the shared one of the home.
    WebKitNetworkSession* m_networkSession { nullptr };

private:
    class WebKitSignals;

    enum class MainFrameState {
        Idle,
        Provisional,
        Committed,
    };

    // A load asked for through the view's operations: it starts once the cookies are handed over, unless another
    // load or stopLoading() came first.
    void startLoad(NSURLRequest, std::function<void(WebKitWebView*)> load, std::string expectedURI);
    void navigateHistory(int offset);
    NSURLRequest requestForWebKitURI(const std::string& uri) const;
    // The request follows the page WebKit shows or loads.
    void followWebKitURI(const std::string& uri);
    void clearResources();
    std::optional<NSURL> pageURL() const;
    void deliver(std::function<void(UIWebView&, UIWebViewDelegate*)> report);
    void reportFailure(const NSError&);
    void fitPageIfAsked();
    // Loads the page whose certificate the test authority vouched for again, after WebKit has ended its first load.
    void retryAfterTrust();
    void addScrollReportScript();

    WebKitWebView* m_webKitView { nullptr };
    std::weak_ptr<UIWebViewDelegate> m_delegate;
    std::shared_ptr<UIWebViewScrollView> m_scrollView;
    std::string m_userAgent;

    std::optional<NSURLRequest> m_request;
    // Counts the view's own loads and stops, so that a pending load or a late answer of an older one does nothing.
    uint64_t m_loadGeneration { 0 };
    bool m_isWaitingForCookies { false };
    // A page whose certificate the test authority vouches for loads again once WebKit has ended the failed load.
    bool m_isRetryingAfterTrust { false };
    std::string m_trustRetryURI;
    // The URI WebKit is about to decide on for a load the view asked for itself: the page, not a frame.
    std::string m_expectedMainURI;
    // A navigation already decided on, started again by the view itself (after a certificate was trusted, for a
    // new window's page): let through unasked.
    std::string m_autoAllowedURI;
    // WebKit shows an "about:" page of ours as about:blank; this is the URL it stands for.
    std::optional<NSURL> m_aboutPageURL;
    MainFrameState m_mainFrameState { MainFrameState::Idle };
    // A page navigation was allowed and WebKit has not told of its start yet: the web process may already be
    // fetching it, and a crash then still fails that load.
    bool m_isPageNavigationAllowed { false };
    bool m_hasReportedFailure { false };
    // Navigations let through as the page's own whose response has not come: a frame's among them is asked again.
    std::set<std::string> m_navigationsAllowedAsPage;
    // The back-forward position that goBack()/goForward() calls made in a row are heading for.
    std::optional<int> m_historyTarget;
    double m_estimatedProgress { 0 };
    bool m_scalesPageToFit { false };
    bool m_suppressesIncrementalRendering { false };
    // The resources of the page shown, by URL, for resourceDataForURL().
    std::map<std::string, GObject*> m_resources;
    std::unique_ptr<WebKitSignals> m_signals;
};
