#include "platform/web/UIWebView.h"

#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/net/NSHTTPURLResponse.h"
#include "platform/net/NSMutableURLRequest.h"
#include "platform/net/NSURLError.h"
#include "platform/net/NSURLResponse.h"
#include "platform/web/GLibMainLoop.h"
#include "platform/web/GObjectRef.h"
#include "platform/web/UIWebViewDelegate.h"
#include "platform/web/UIWebViewScrollView.h"
#include "platform/web/WebKitEnvironment.h"

#include <webkit/webkit.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <utility>

namespace {

NSTimeInterval scriptTimeoutSeconds = 10;
// The web view's own scripts run in a world of their own, out of the page scripts' reach.
constexpr const char* platformScriptWorld = "zorvanta-platform";
// The page tells where it stands whenever it scrolls or changes size, so that the scroll view can follow it.
constexpr const char* scrollMessageName = "zorvantaScroll";
constexpr const char* scrollReportScript
    = "(function () { var pending = false;"
      " function report() { pending = false; var d = document.documentElement;"
      " window.webkit.messageHandlers.zorvantaScroll.postMessage([window.scrollX, window.scrollY,"
      " d ? d.scrollWidth : 0, d ? d.scrollHeight : 0]); }"
      " function later() { if (!pending) { pending = true; setTimeout(report, 0); } }"
      " window.addEventListener('scroll', later, { passive: true }); window.addEventListener('resize', later);"
      " window.addEventListener('load', later); document.addEventListener('DOMContentLoaded', later); })();";
// How long a frame-or-page question about a navigation may take before the navigation counts as the page's.
constexpr guint navigationQuestionTimeoutMilliseconds = 1000;

std::shared_ptr<NSUserDefaults>& userAgentDefaults()
{
    static std::shared_ptr<NSUserDefaults> defaults;
    return defaults;
}

std::string javaScriptStringLiteral(std::string_view text)
{
    std::string literal = "\"";
    for (unsigned char character : text) {
        switch (character) {
        case '"':
            literal += "\\\"";
            break;
        case '\\':
            literal += "\\\\";
            break;
        case '\n':
            literal += "\\n";
            break;
        case '\r':
            literal += "\\r";
            break;
        case '<':
            literal += "\\x3c";
            break;
        default:
            if (character < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\x%02x", character);
                literal += escaped;
            } else
                literal += char(character);
        }
    }
    return literal + "\"";
}

UIWebViewNavigationType navigationTypeFrom(WebKitNavigationType type)
{
    switch (type) {
    case WEBKIT_NAVIGATION_TYPE_LINK_CLICKED:
        return UIWebViewNavigationType::LinkClicked;
    case WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED:
        return UIWebViewNavigationType::FormSubmitted;
    case WEBKIT_NAVIGATION_TYPE_BACK_FORWARD:
        return UIWebViewNavigationType::BackForward;
    case WEBKIT_NAVIGATION_TYPE_RELOAD:
        return UIWebViewNavigationType::Reload;
    case WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED:
        return UIWebViewNavigationType::FormResubmitted;
    case WEBKIT_NAVIGATION_TYPE_OTHER:
        break;
    }
    return UIWebViewNavigationType::Other;
}

NSError errorFromWebKit(const GError* error, const std::string& failingURI)
{
    std::string reason = error->message ? error->message : "";
    auto urlError = [&](NSURLErrorCode code) { return NSURLErrorMake(code, failingURI, reason); };
    if (error->domain == WEBKIT_NETWORK_ERROR) {
        if (error->code == WEBKIT_NETWORK_ERROR_CANCELLED)
            return urlError(NSURLErrorCancelled);
        if (error->code == WEBKIT_NETWORK_ERROR_UNKNOWN_PROTOCOL)
            return urlError(NSURLErrorUnsupportedURL);
        if (error->code == WEBKIT_NETWORK_ERROR_FILE_DOES_NOT_EXIST)
            return urlError(NSURLErrorResourceUnavailable);
    } else if (error->domain == WEBKIT_POLICY_ERROR) {
        if (error->code == WEBKIT_POLICY_ERROR_CANNOT_SHOW_URI)
            return urlError(NSURLErrorUnsupportedURL);
        if (error->code == WEBKIT_POLICY_ERROR_CANNOT_SHOW_MIME_TYPE)
            return NSError::make("WebKitErrorDomain", 100, "Content with the specified MIME type can't be shown");
        return NSError::make("WebKitErrorDomain", 102, "Frame load interrupted");
    } else if (error->domain == G_IO_ERROR) {
        switch (error->code) {
        case G_IO_ERROR_CONNECTION_REFUSED:
            return urlError(NSURLErrorCannotConnectToHost);
        case G_IO_ERROR_TIMED_OUT:
            return urlError(NSURLErrorTimedOut);
        case G_IO_ERROR_HOST_NOT_FOUND:
        case G_IO_ERROR_HOST_UNREACHABLE:
            return urlError(NSURLErrorCannotFindHost);
        case G_IO_ERROR_NETWORK_UNREACHABLE:
            return urlError(NSURLErrorNotConnectedToInternet);
        case G_IO_ERROR_CONNECTION_CLOSED:
        case G_IO_ERROR_PARTIAL_INPUT:
            return urlError(NSURLErrorNetworkConnectionLost);
        case G_IO_ERROR_CANCELLED:
            return urlError(NSURLErrorCancelled);
        default:
            break;
        }
    } else if (error->domain == G_RESOLVER_ERROR)
        return urlError(NSURLErrorCannotFindHost);
    else if (error->domain == G_TLS_ERROR)
        return urlError(NSURLErrorServerCertificateUntrusted);
    return urlError(NSURLErrorUnknown);
}

// The platform's conversion of a script's value: primitives as JavaScript writes them, nothing for the rest.
std::string textOfScriptValue(JSCValue* value)
{
    if (!value || !(jsc_value_is_string(value) || jsc_value_is_number(value) || jsc_value_is_boolean(value)))
        return {};
    char* text = jsc_value_to_string(value);
    std::string result = text ? text : "";
    g_free(text);
    return result;
}

std::shared_ptr<NSURLResponse> responseFrom(WebKitURIResponse* response)
{
    std::string uri = webkit_uri_response_get_uri(response) ?: "";
    NSURL url = NSURL::URLWithString(uri).value_or(NSURL::URLWithString("about:blank").value());
    guint status = webkit_uri_response_get_status_code(response);
    SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
    if (status != 0 && headers) {
        HTTPHeaderFields fields;
        SoupMessageHeadersIter iterator;
        soup_message_headers_iter_init(&iterator, headers);
        const char* name;
        const char* value;
        while (soup_message_headers_iter_next(&iterator, &name, &value)) {
            auto [field, isNew] = fields.emplace(name, value);
            if (!isNew)
                field->second += std::string(", ") + value;
        }
        return NSHTTPURLResponse::make(url, status, std::move(fields));
    }
    const char* type = webkit_uri_response_get_mime_type(response);
    auto length = webkit_uri_response_get_content_length(response);
    return NSURLResponse::make(url, type && *type ? std::optional<std::string>(type) : std::nullopt,
        length > 0 ? int64_t(length) : -1, std::nullopt);
}

// Evaluates a script and hands its value (or the error) to `answer` once WebKit has it, also after a cancel.
void evaluateScript(WebKitWebView* view, const std::string& script, const char* world, GCancellable* cancellable,
    std::function<void(JSCValue*, GError*)> answer)
{
    auto* pending = new std::function<void(JSCValue*, GError*)>(std::move(answer));
    webkit_web_view_evaluate_javascript(
        view, script.c_str(), gssize(script.size()), world, nullptr, cancellable,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<std::function<void(JSCValue*, GError*)>> answer(
                static_cast<std::function<void(JSCValue*, GError*)>*>(data));
            GError* error = nullptr;
            JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
            (*answer)(value, error);
            if (value)
                g_object_unref(value);
            g_clear_error(&error);
        },
        pending);
}

}

// WebKit's signals, turned into the view's state changes and its delegate's reports.
class UIWebView::WebKitSignals {
public:
    explicit WebKitSignals(UIWebView& view)
        : m_view(view)
    {
        WebKitWebView* webKitView = view.m_webKitView;
        g_signal_connect(webKitView, "decide-policy", G_CALLBACK(decidePolicy), &view);
        g_signal_connect(webKitView, "load-changed", G_CALLBACK(loadChanged), &view);
        g_signal_connect(webKitView, "load-failed", G_CALLBACK(loadFailed), &view);
        g_signal_connect(webKitView, "load-failed-with-tls-errors", G_CALLBACK(loadFailedWithTLSErrors), &view);
        g_signal_connect(webKitView, "notify::estimated-load-progress", G_CALLBACK(progressChanged), &view);
        g_signal_connect(webKitView, "resource-load-started", G_CALLBACK(resourceLoadStarted), &view);
        g_signal_connect(webKitView, "web-process-terminated", G_CALLBACK(webProcessTerminated), &view);
        g_signal_connect(webkit_web_view_get_user_content_manager(webKitView),
            (std::string("script-message-received::") + scrollMessageName).c_str(), G_CALLBACK(pageScrolled), &view);
    }

    ~WebKitSignals()
    {
        g_signal_handlers_disconnect_by_data(webkit_web_view_get_user_content_manager(m_view.m_webKitView), &m_view);
        g_signal_handlers_disconnect_by_data(m_view.m_webKitView, &m_view);
    }

private:
    static gboolean decidePolicy(
        WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer data)
    {
        auto& view = *static_cast<UIWebView*>(data);
        switch (type) {
        case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION:
            decideNavigation(view, GObjectRef(decision), false);
            return TRUE;
        case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
            decideNavigation(view, GObjectRef(decision), true);
            return TRUE;
        case WEBKIT_POLICY_DECISION_TYPE_RESPONSE:
            decideResponse(view, GObjectRef(decision));
            return TRUE;
        }
        return FALSE;
    }

    // WebKit does not say whether a navigation is the page's or a frame's. The view's own loads, redirects while
    // the page is on its way, and what a user started (links, forms, history) count as the page's; for the rest
    // the page is asked whether one of its frames is headed for that URL. The response, which does tell, catches
    // a frame's navigation that was taken for the page's.
    static void decideNavigation(UIWebView& view, GObjectRef<WebKitPolicyDecision> decision, bool opensWindow)
    {
        auto* action = webkit_navigation_policy_decision_get_navigation_action(
            WEBKIT_NAVIGATION_POLICY_DECISION(decision.get()));
        std::string uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action)) ?: "";
        auto type = navigationTypeFrom(webkit_navigation_action_get_navigation_type(action));
        if (!view.m_autoAllowedURI.empty() && uri == view.m_autoAllowedURI) {
            view.m_autoAllowedURI.clear();
            view.m_navigationsAllowedAsPage.insert(uri);
            webkit_policy_decision_use(decision.get());
            return;
        }
        bool isViewsOwnLoad = !view.m_expectedMainURI.empty() && uri == view.m_expectedMainURI;
        if (isViewsOwnLoad)
            view.m_expectedMainURI.clear();
        bool isRedirect = webkit_navigation_action_is_redirect(action);
        if (opensWindow || isViewsOwnLoad || (isRedirect && view.m_mainFrameState == MainFrameState::Provisional)
            || (!isRedirect && type != UIWebViewNavigationType::Other)) {
            answerNavigation(view, decision, uri, type, true, isViewsOwnLoad, opensWindow);
            return;
        }
        if (isRedirect) {
            answerNavigation(view, decision, uri, type, false, false, false);
            return;
        }
        askPageWhetherFrameNavigates(view, decision, uri, type);
    }

    static void askPageWhetherFrameNavigates(UIWebView& view, GObjectRef<WebKitPolicyDecision> decision,
        const std::string& uri, UIWebViewNavigationType type)
    {
        struct Question {
            std::weak_ptr<UIWebView> view;
            GObjectRef<WebKitPolicyDecision> decision;
            std::string uri;
            UIWebViewNavigationType type;
            guint timeout { 0 };
            bool isAnswered { false };

            void answer(bool isFrame)
            {
                if (isAnswered)
                    return;
                isAnswered = true;
                if (timeout)
                    g_source_remove(std::exchange(timeout, 0));
                if (auto strongView = view.lock())
                    answerNavigation(*strongView, decision, uri, type, !isFrame, false, false);
                else
                    webkit_policy_decision_ignore(decision.get());
            }
        };
        auto question = std::make_shared<Question>(
            Question { std::weak_ptr<UIWebView>(view.sharedAs<UIWebView>()), std::move(decision), uri, type });
        auto* timeoutQuestion = new std::shared_ptr<Question>(question);
        question->timeout = g_timeout_add_full(
            G_PRIORITY_DEFAULT, navigationQuestionTimeoutMilliseconds,
            [](gpointer data) -> gboolean {
                auto& question = *static_cast<std::shared_ptr<Question>*>(data);
                question->timeout = 0;
                question->answer(false);
                return G_SOURCE_REMOVE;
            },
            timeoutQuestion, [](gpointer data) { delete static_cast<std::shared_ptr<Question>*>(data); });
        std::string script = "(function (u) { var frames = document.querySelectorAll('iframe, frame');"
                             " for (var i = 0; i < frames.length; ++i) { if (frames[i].src === u) return true; }"
                             " return false; })("
            + javaScriptStringLiteral(uri) + ")";
        evaluateScript(view.m_webKitView, script, platformScriptWorld, nullptr, [question](JSCValue* value, GError*) {
            question->answer(value && jsc_value_is_boolean(value) && jsc_value_to_boolean(value));
        });
    }

    static void answerNavigation(UIWebView& view, GObjectRef<WebKitPolicyDecision> decision, const std::string& uri,
        UIWebViewNavigationType type, bool isPage, bool isViewsOwnLoad, bool opensWindow)
    {
        view.deliver(
            [decision, uri, type, isPage, isViewsOwnLoad, opensWindow](UIWebView& view, UIWebViewDelegate* delegate) {
                bool isAllowed = true;
                if (delegate) {
                    std::optional<NSURLRequest> request;
                    if (isViewsOwnLoad && view.m_request)
                        request = *view.m_request;
                    else if (isPage)
                        request = view.requestForWebKitURI(uri);
                    else if (auto url = NSURL::URLWithString(uri))
                        request = NSURLRequest(*url);
                    if (request) {
                        NSURL mainDocumentURL = isPage ? request->URL() : view.pageURL().value_or(request->URL());
                        isAllowed = delegate->webViewShouldStartLoadWithRequest(view, *request, mainDocumentURL, type);
                    }
                }
                if (!isAllowed) {
                    webkit_policy_decision_ignore(decision.get());
                    return;
                }
                if (opensWindow) {
                    // The page's new windows open in the view itself.
                    auto* action = webkit_navigation_policy_decision_get_navigation_action(
                        WEBKIT_NAVIGATION_POLICY_DECISION(decision.get()));
                    webkit_policy_decision_ignore(decision.get());
                    view.m_autoAllowedURI = uri;
                    webkit_web_view_load_request(view.m_webKitView, webkit_navigation_action_get_request(action));
                    return;
                }
                if (isPage) {
                    view.m_navigationsAllowedAsPage.insert(uri);
                    view.m_isPageNavigationAllowed = true;
                }
                webkit_policy_decision_use(decision.get());
            });
    }

    static void decideResponse(UIWebView& view, GObjectRef<WebKitPolicyDecision> decision)
    {
        auto* responseDecision = WEBKIT_RESPONSE_POLICY_DECISION(decision.get());
        std::string uri
            = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(responseDecision)) ?: "";
        bool isPage = webkit_response_policy_decision_is_main_frame_main_resource(responseDecision);
        bool wasTakenForPage = view.m_navigationsAllowedAsPage.erase(uri) > 0;
        if (isPage) {
            auto response = responseFrom(webkit_response_policy_decision_get_response(responseDecision));
            bool canShow = webkit_response_policy_decision_is_mime_type_supported(responseDecision);
            view.deliver([decision, response, canShow](UIWebView& view, UIWebViewDelegate* delegate) {
                uint64_t generation = view.m_loadGeneration;
                if (delegate)
                    delegate->webViewDidReceiveResponse(view, *response);
                // Content WebKit cannot show would become a download; the view downloads nothing.
                if (generation != view.m_loadGeneration || !canShow)
                    webkit_policy_decision_ignore(decision.get());
                else
                    webkit_policy_decision_use(decision.get());
            });
            return;
        }
        if (!wasTakenForPage) {
            webkit_policy_decision_use(decision.get());
            return;
        }
        view.deliver([decision, uri](UIWebView& view, UIWebViewDelegate* delegate) {
            bool isAllowed = true;
            auto url = NSURL::URLWithString(uri);
            if (delegate && url) {
                isAllowed = delegate->webViewShouldStartLoadWithRequest(
                    view, NSURLRequest(*url), view.pageURL().value_or(*url), UIWebViewNavigationType::Other);
            }
            if (isAllowed)
                webkit_policy_decision_use(decision.get());
            else
                webkit_policy_decision_ignore(decision.get());
        });
    }

    static void loadChanged(WebKitWebView* webKitView, WebKitLoadEvent event, gpointer data)
    {
        auto& view = *static_cast<UIWebView*>(data);
        std::string uri = webkit_web_view_get_uri(webKitView) ?: "";
        switch (event) {
        case WEBKIT_LOAD_STARTED:
            view.m_mainFrameState = MainFrameState::Provisional;
            view.m_isPageNavigationAllowed = false;
            view.m_hasReportedFailure = false;
            view.m_expectedMainURI.clear();
            if (uri != "about:blank")
                view.m_aboutPageURL.reset();
            view.followWebKitURI(uri);
            view.clearResources();
            view.deliver([](UIWebView& view, UIWebViewDelegate* delegate) {
                if (delegate)
                    delegate->webViewDidStartLoad(view);
            });
            break;
        case WEBKIT_LOAD_REDIRECTED:
            view.followWebKitURI(uri);
            break;
        case WEBKIT_LOAD_COMMITTED:
            view.m_mainFrameState = MainFrameState::Committed;
            view.m_historyTarget.reset();
            view.followWebKitURI(uri);
            if (view.m_scalesPageToFit)
                webkit_web_view_set_zoom_level(webKitView, 1);
            break;
        case WEBKIT_LOAD_FINISHED:
            if (view.m_isRetryingAfterTrust) {
                view.retryAfterTrust();
                break;
            }
            view.m_mainFrameState = MainFrameState::Idle;
            view.m_isPageNavigationAllowed = false;
            view.m_historyTarget.reset();
            view.m_navigationsAllowedAsPage.clear();
            if (view.m_hasReportedFailure)
                break;
            view.m_estimatedProgress = 1;
            view.fitPageIfAsked();
            view.deliver([](UIWebView& view, UIWebViewDelegate* delegate) {
                if (delegate)
                    delegate->webViewDidFinishLoad(view);
            });
            break;
        }
    }

    static gboolean loadFailed(WebKitWebView*, WebKitLoadEvent, gchar* failingURI, GError* error, gpointer data)
    {
        auto& view = *static_cast<UIWebView*>(data);
        view.m_historyTarget.reset();
        view.reportFailure(errorFromWebKit(error, failingURI ? failingURI : ""));
        // The view keeps showing what it showed: no error page.
        return TRUE;
    }

    static gboolean loadFailedWithTLSErrors(
        WebKitWebView* webKitView, gchar* failingURI, GTlsCertificate* certificate, GTlsCertificateFlags, gpointer data)
    {
        auto& view = *static_cast<UIWebView*>(data);
        auto url = NSURL::URLWithString(failingURI ? failingURI : "");
        if (!url || !url->host()
            || !WebKitEnvironment::trustCertificateOfExtraAuthority(
                webkit_web_view_get_network_session(webKitView), certificate, *url->host()))
            return FALSE;
        // WebKit ends the failed load once this returns; the page loads again once it has ended (a load started
        // before that is cancelled with it), under its first decision.
        view.m_isRetryingAfterTrust = true;
        view.m_trustRetryURI = failingURI;
        return TRUE;
    }

    static void progressChanged(WebKitWebView* webKitView, GParamSpec*, gpointer data)
    {
        auto& view = *static_cast<UIWebView*>(data);
        if (view.m_hasReportedFailure)
            return;
        view.m_estimatedProgress = webkit_web_view_get_estimated_load_progress(webKitView);
        double progress = view.m_estimatedProgress;
        view.deliver([progress](UIWebView& view, UIWebViewDelegate* delegate) {
            if (delegate)
                delegate->webViewDidChangeEstimatedProgress(view, progress);
        });
    }

    static void pageScrolled(WebKitUserContentManager*, JSCValue* value, gpointer data)
    {
        auto& view = *static_cast<UIWebView*>(data);
        if (!value || !jsc_value_is_array(value))
            return;
        double numbers[4] = {};
        for (guint i = 0; i < 4; ++i) {
            JSCValue* number = jsc_value_object_get_property_at_index(value, i);
            numbers[i] = number && jsc_value_is_number(number) ? jsc_value_to_double(number) : 0;
            if (number)
                g_object_unref(number);
            if (!std::isfinite(numbers[i]))
                numbers[i] = 0;
        }
        double zoom = webkit_web_view_get_zoom_level(view.m_webKitView);
        view.deliver([numbers = std::to_array(numbers), zoom](UIWebView& view, UIWebViewDelegate*) {
            view.m_scrollView->followPage(
                CGPointMake(numbers[0], numbers[1]), CGSizeMake(numbers[2], numbers[3]), zoom);
        });
    }

    static void resourceLoadStarted(WebKitWebView*, WebKitWebResource* resource, WebKitURIRequest*, gpointer data)
    {
        auto& view = *static_cast<UIWebView*>(data);
        const char* uri = webkit_web_resource_get_uri(resource);
        if (!uri)
            return;
        auto& stored = view.m_resources[uri];
        if (stored)
            g_object_unref(stored);
        stored = G_OBJECT(g_object_ref(resource));
    }

    static void webProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data)
    {
        auto& view = *static_cast<UIWebView*>(data);
        view.m_historyTarget.reset();
        bool isAllowedPageWaiting = std::exchange(view.m_isPageNavigationAllowed, false);
        if (view.m_mainFrameState == MainFrameState::Idle) {
            if (!isAllowedPageWaiting)
                return;
            // Nothing was told of that page yet, so no earlier failure stands for it.
            view.m_hasReportedFailure = false;
        }
        view.m_mainFrameState = MainFrameState::Idle;
        std::string failingURL = view.m_request ? view.m_request->URL().absoluteString() : "";
        view.reportFailure(NSURLErrorMake(NSURLErrorNetworkConnectionLost, failingURL, "The page's web process ended"));
    }

    UIWebView& m_view;
};

std::shared_ptr<UIWebView> UIWebView::make(CGRect frame) { return finishMaking(new UIWebView(frame)); }

UIWebView::UIWebView(CGRect frame)
    : UIView(frame)
{
}

UIWebView::~UIWebView()
{
    clearResources();
    if (!m_webKitView)
        return;
    m_signals.reset();
    webkit_web_view_stop_loading(m_webKitView);
    g_object_unref(m_webKitView);
}

void UIWebView::didMake()
{
    UIView::didMake();
    m_scrollView = UIWebViewScrollView::make(bounds());
    m_scrollView->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    addSubview(m_scrollView);

    m_userAgent = defaultUserAgent();
    if (auto& defaults = userAgentDefaults()) {
        if (auto agent = defaults->stringForKey("UserAgent"); agent && !agent->empty())
            m_userAgent = *agent;
    }
    if (!WebKitEnvironment::isAvailable())
        return;
    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_user_agent(settings, m_userAgent.c_str());
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    WebKitNetworkSession* session = m_networkSession ? m_networkSession : WebKitEnvironment::networkSession();
    m_webKitView = WEBKIT_WEB_VIEW(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "network-session", session, "settings", settings, nullptr));
    g_object_ref_sink(m_webKitView);
    g_object_unref(settings);
    m_signals = std::make_unique<WebKitSignals>(*this);
    webkit_user_content_manager_register_script_message_handler(
        webkit_web_view_get_user_content_manager(m_webKitView), scrollMessageName, platformScriptWorld);
    addScrollReportScript();
    std::weak_ptr<UIWebView> weakView = sharedAs<UIWebView>();
    m_scrollView->setPageScroller([weakView](CGPoint scroll) {
        auto view = weakView.lock();
        if (!view || !view->m_webKitView)
            return;
        char script[128];
        std::snprintf(script, sizeof script, "window.scrollTo(%f, %f)", scroll.x, scroll.y);
        evaluateScript(view->m_webKitView, script, platformScriptWorld, nullptr, [](JSCValue*, GError*) {});
    });
}

void UIWebView::addScrollReportScript()
{
    WebKitUserScript* script
        = webkit_user_script_new_for_world(scrollReportScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
            WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, platformScriptWorld, nullptr, nullptr);
    webkit_user_content_manager_add_script(webkit_web_view_get_user_content_manager(m_webKitView), script);
    webkit_user_script_unref(script);
}

void UIWebView::setUserAgentDefaults(std::shared_ptr<NSUserDefaults> defaults)
{
    userAgentDefaults() = std::move(defaults);
}

std::string UIWebView::defaultUserAgent() { return WebKitEnvironment::defaultUserAgent(); }

CGRect UIWebView::pageRect() const { return UIEdgeInsetsInsetRect(bounds(), m_scrollView->contentInset()); }

void UIWebView::startLoad(NSURLRequest request, std::function<void(WebKitWebView*)> load, std::string expectedURI)
{
    ASSERT_MAIN_THREAD();
    m_request = std::move(request);
    m_historyTarget.reset();
    if (!m_webKitView) {
        auto url = m_request->URL().absoluteString();
        deliver([url](UIWebView& view, UIWebViewDelegate*) {
            view.reportFailure(NSURLErrorMake(NSURLErrorUnknown, url, "No display to show web pages on"));
        });
        return;
    }
    uint64_t generation = ++m_loadGeneration;
    m_isWaitingForCookies = true;
    m_isRetryingAfterTrust = false;
    std::weak_ptr<UIWebView> weakView = sharedAs<UIWebView>();
    WebKitEnvironment::followNetworkSettings(webkit_web_view_get_network_session(m_webKitView));
    WebKitEnvironment::handOverCookies(webkit_web_view_get_network_session(m_webKitView),
        [weakView, generation, load = std::move(load), expectedURI = std::move(expectedURI)] {
            auto view = weakView.lock();
            if (!view || view->m_loadGeneration != generation)
                return;
            view->m_isWaitingForCookies = false;
            view->m_expectedMainURI = expectedURI;
            load(view->m_webKitView);
        });
}

void UIWebView::loadRequest(const NSURLRequest& request)
{
    const NSURL& url = request.URL();
    if (url.scheme() == "about" && url.absoluteString() != "about:blank") {
        m_aboutPageURL = url;
        startLoad(
            request, [](WebKitWebView* view) { webkit_web_view_load_html(view, "", nullptr); }, "about:blank");
        return;
    }
    m_aboutPageURL.reset();
    std::string uri = url.absoluteString();
    HTTPHeaderFields fields = request.allHTTPHeaderFields();
    startLoad(
        request,
        [uri, fields](WebKitWebView* view) {
            WebKitURIRequest* webKitRequest = webkit_uri_request_new(uri.c_str());
            if (SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(webKitRequest)) {
                for (const auto& [name, value] : fields)
                    soup_message_headers_replace(headers, name.c_str(), value.c_str());
            }
            webkit_web_view_load_request(view, webKitRequest);
            g_object_unref(webKitRequest);
        },
        uri);
}

void UIWebView::loadHTMLString(const std::string& html, const std::optional<NSURL>& baseURL)
{
    std::optional<std::string> webKitBase;
    if (baseURL && baseURL->scheme() == "about" && baseURL->absoluteString() != "about:blank")
        m_aboutPageURL = baseURL;
    else {
        m_aboutPageURL.reset();
        if (baseURL)
            webKitBase = baseURL->absoluteString();
    }
    NSURLRequest request(baseURL.value_or(NSURL::URLWithString("about:blank").value()));
    startLoad(
        request,
        [html, webKitBase](WebKitWebView* view) {
            webkit_web_view_load_html(view, html.c_str(), webKitBase ? webKitBase->c_str() : nullptr);
        },
        webKitBase.value_or("about:blank"));
}

void UIWebView::stopLoading()
{
    ++m_loadGeneration;
    m_isWaitingForCookies = false;
    m_isRetryingAfterTrust = false;
    m_expectedMainURI.clear();
    m_historyTarget.reset();
    if (m_webKitView)
        webkit_web_view_stop_loading(m_webKitView);
}

void UIWebView::reload()
{
    if (!m_webKitView) {
        if (m_request)
            loadRequest(*m_request);
        return;
    }
    std::string uri = webkit_web_view_get_uri(m_webKitView) ?: "";
    if (uri.empty() || (uri == "about:blank" && m_aboutPageURL)) {
        if (m_request)
            loadRequest(*m_request);
        return;
    }
    startLoad(
        requestForWebKitURI(uri), [](WebKitWebView* view) { webkit_web_view_reload(view); }, uri);
}

bool UIWebView::isLoading() const
{
    return m_isWaitingForCookies || m_isRetryingAfterTrust
        || (m_webKitView && webkit_web_view_is_loading(m_webKitView));
}

bool UIWebView::canGoBack() const { return m_webKitView && webkit_web_view_can_go_back(m_webKitView); }

bool UIWebView::canGoForward() const { return m_webKitView && webkit_web_view_can_go_forward(m_webKitView); }

void UIWebView::goBack() { navigateHistory(-1); }

void UIWebView::goForward() { navigateHistory(1); }

void UIWebView::navigateHistory(int offset)
{
    if (!m_webKitView)
        return;
    WebKitBackForwardList* list = webkit_web_view_get_back_forward_list(m_webKitView);
    GList* backItems = webkit_back_forward_list_get_back_list(list);
    int current = int(g_list_length(backItems));
    g_list_free(backItems);
    int length = int(webkit_back_forward_list_get_length(list));
    int target = std::clamp(m_historyTarget.value_or(current) + offset, 0, std::max(length - 1, 0));
    WebKitBackForwardListItem* item = webkit_back_forward_list_get_nth_item(list, target - current);
    if (!item || target == m_historyTarget.value_or(current))
        return;
    std::string uri = webkit_back_forward_list_item_get_uri(item) ?: "";
    GObjectRef<WebKitBackForwardListItem> heldItem(item);
    startLoad(
        requestForWebKitURI(uri),
        [heldItem](WebKitWebView* view) { webkit_web_view_go_to_back_forward_list_item(view, heldItem.get()); }, uri);
    m_historyTarget = target;
}

std::optional<NSURL> UIWebView::firstHistoryItemURL() const
{
    if (!m_webKitView)
        return std::nullopt;
    WebKitBackForwardList* list = webkit_web_view_get_back_forward_list(m_webKitView);
    GList* backItems = webkit_back_forward_list_get_back_list(list);
    int backCount = int(g_list_length(backItems));
    g_list_free(backItems);
    WebKitBackForwardListItem* item = webkit_back_forward_list_get_nth_item(list, -backCount);
    if (!item)
        return std::nullopt;
    return requestForWebKitURI(webkit_back_forward_list_item_get_uri(item) ?: "").URL();
}

void UIWebView::goToFirstHistoryItem()
{
    if (!m_webKitView)
        return;
    WebKitBackForwardList* list = webkit_web_view_get_back_forward_list(m_webKitView);
    GList* backItems = webkit_back_forward_list_get_back_list(list);
    int backCount = int(g_list_length(backItems));
    g_list_free(backItems);
    navigateHistory(-(m_historyTarget.value_or(backCount)));
}

std::string UIWebView::stringByEvaluatingJavaScriptFromString(const std::string& script)
{
    ASSERT_MAIN_THREAD();
    if (!m_webKitView)
        return {};
    if (GLibMainLoop::isWaiting()) {
        NSLog("UIWebView: a script call made while another one waits answers \"\"");
        return {};
    }
    struct Answer {
        bool isDone { false };
        std::string text;
    };
    auto answer = std::make_shared<Answer>();
    GCancellable* cancellable = g_cancellable_new();
    evaluateScript(m_webKitView, script, nullptr, cancellable, [answer](JSCValue* value, GError* error) {
        answer->isDone = true;
        if (!error)
            answer->text = textOfScriptValue(value);
    });
    auto keep = sharedAs<UIWebView>();
    bool isDone = GLibMainLoop::waitFor([&] { return answer->isDone; }, scriptTimeoutSeconds);
    if (!isDone) {
        g_cancellable_cancel(cancellable);
        NSLog("UIWebView: a script ran longer than %g s; its page's process is ended", scriptTimeoutSeconds);
        terminateWebContentProcess();
    }
    g_object_unref(cancellable);
    return isDone ? answer->text : std::string();
}

NSTimeInterval UIWebView::scriptTimeout() { return scriptTimeoutSeconds; }

void UIWebView::setScriptTimeout(NSTimeInterval seconds)
{
    if (std::isfinite(seconds) && seconds > 0)
        scriptTimeoutSeconds = seconds;
}

void UIWebView::addUserStyleSheet(const std::string& css)
{
    if (!m_webKitView)
        return;
    WebKitUserStyleSheet* sheet = webkit_user_style_sheet_new(
        css.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
    webkit_user_content_manager_add_style_sheet(webkit_web_view_get_user_content_manager(m_webKitView), sheet);
    webkit_user_style_sheet_unref(sheet);
}

void UIWebView::addUserScript(const std::string& source, UIWebViewScriptInjectionTime time)
{
    if (!m_webKitView)
        return;
    WebKitUserScript* script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        time == UIWebViewScriptInjectionTime::AtDocumentStart ? WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START
                                                              : WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END,
        nullptr, nullptr);
    webkit_user_content_manager_add_script(webkit_web_view_get_user_content_manager(m_webKitView), script);
    webkit_user_script_unref(script);
}

void UIWebView::removeAllUserContent()
{
    if (!m_webKitView)
        return;
    WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(m_webKitView);
    webkit_user_content_manager_remove_all_style_sheets(manager);
    webkit_user_content_manager_remove_all_scripts(manager);
    addScrollReportScript();
}

std::optional<NSData> UIWebView::resourceDataForURL(const NSURL& url)
{
    ASSERT_MAIN_THREAD();
    if (!m_webKitView || GLibMainLoop::isWaiting())
        return std::nullopt;
    const std::string& uri = url.absoluteString();
    GObjectRef<WebKitWebResource> resource;
    WebKitWebResource* mainResource = webkit_web_view_get_main_resource(m_webKitView);
    if (mainResource && uri == (webkit_web_resource_get_uri(mainResource) ?: ""))
        resource = GObjectRef(mainResource);
    else if (auto found = m_resources.find(uri); found != m_resources.end())
        resource = GObjectRef(WEBKIT_WEB_RESOURCE(found->second));
    if (!resource)
        return std::nullopt;
    struct Answer {
        bool isDone { false };
        std::optional<NSData> data;
    };
    auto* answer = new std::shared_ptr<Answer>(std::make_shared<Answer>());
    auto kept = *answer;
    webkit_web_resource_get_data(
        resource.get(), nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<std::shared_ptr<Answer>> answer(static_cast<std::shared_ptr<Answer>*>(data));
            gsize length = 0;
            GError* error = nullptr;
            guchar* bytes = webkit_web_resource_get_data_finish(WEBKIT_WEB_RESOURCE(source), result, &length, &error);
            (*answer)->isDone = true;
            if (bytes)
                (*answer)->data = NSData(bytes, length);
            g_free(bytes);
            g_clear_error(&error);
        },
        answer);
    auto keep = sharedAs<UIWebView>();
    GLibMainLoop::waitFor([&] { return kept->isDone; }, scriptTimeoutSeconds);
    return kept->data;
}

void UIWebView::terminateWebContentProcess()
{
    if (m_webKitView)
        webkit_web_view_terminate_web_process(m_webKitView);
}

NSURLRequest UIWebView::requestForWebKitURI(const std::string& uri) const
{
    if (uri == "about:blank" && m_aboutPageURL)
        return NSURLRequest(*m_aboutPageURL);
    if (m_request && m_request->URL().absoluteString() == uri)
        return *m_request;
    if (auto url = NSURL::URLWithString(uri))
        return NSURLRequest(*url);
    return m_request.value_or(NSURLRequest(NSURL::URLWithString("about:blank").value()));
}

void UIWebView::followWebKitURI(const std::string& uri)
{
    if (uri.empty())
        return;
    NSURLRequest request = requestForWebKitURI(uri);
    if (!m_request || m_request->URL() != request.URL())
        m_request = std::move(request);
}

std::optional<NSURL> UIWebView::pageURL() const
{
    if (!m_request)
        return std::nullopt;
    return m_request->URL();
}

void UIWebView::clearResources()
{
    for (auto& [uri, resource] : m_resources)
        g_object_unref(resource);
    m_resources.clear();
}

void UIWebView::deliver(std::function<void(UIWebView&, UIWebViewDelegate*)> report)
{
    std::weak_ptr<UIWebView> weakView = sharedAs<UIWebView>();
    GLibMainLoop::deliverWhenNotWaiting([weakView, report = std::move(report)] {
        auto view = weakView.lock();
        if (!view)
            return;
        auto delegate = view->delegate();
        report(*view, delegate.get());
    });
}

void UIWebView::reportFailure(const NSError& error)
{
    if (m_hasReportedFailure)
        return;
    m_hasReportedFailure = true;
    m_mainFrameState = MainFrameState::Idle;
    m_estimatedProgress = 1;
    deliver([error](UIWebView& view, UIWebViewDelegate* delegate) {
        if (!delegate)
            return;
        delegate->webViewDidFailLoadWithError(view, error);
        delegate->webViewDidChangeEstimatedProgress(view, 1);
    });
}

void UIWebView::retryAfterTrust()
{
    std::weak_ptr<UIWebView> weakView = sharedAs<UIWebView>();
    NSRunLoop::main().perform([weakView, uri = m_trustRetryURI] {
        auto view = weakView.lock();
        if (!view || !view->m_isRetryingAfterTrust)
            return;
        view->m_isRetryingAfterTrust = false;
        view->m_autoAllowedURI = uri;
        webkit_web_view_load_uri(view->m_webKitView, uri.c_str());
    });
}

void UIWebView::fitPageIfAsked()
{
    if (!m_scalesPageToFit || !m_webKitView)
        return;
    int pageWidth = gtk_widget_get_width(GTK_WIDGET(m_webKitView));
    if (pageWidth <= 0)
        return;
    std::string script = "(function () { var width = document.documentElement.scrollWidth;"
                         " var viewport = document.querySelector('meta[name=viewport]');"
                         " var declared = viewport && /width\\s*=\\s*(\\d+)/.exec(viewport.content || '');"
                         " return Math.max(width, declared ? +declared[1] : 0); })()";
    GObjectRef<WebKitWebView> webKitView(m_webKitView);
    evaluateScript(
        m_webKitView, script, platformScriptWorld, nullptr, [webKitView, pageWidth](JSCValue* value, GError*) {
            if (!value || !jsc_value_is_number(value))
                return;
            double contentWidth = jsc_value_to_double(value);
            if (contentWidth > pageWidth)
                webkit_web_view_set_zoom_level(webKitView.get(), pageWidth / contentWidth);
        });
}
