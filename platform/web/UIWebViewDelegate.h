#pragma once

#include "platform/foundation/NSError.h"
#include "platform/foundation/NSURL.h"
#include "platform/net/NSURLRequest.h"
#include "platform/net/NSURLResponse.h"
#include "platform/web/Forward.h"

// What started a navigation.
enum class UIWebViewNavigationType {
    LinkClicked,
    FormSubmitted,
    BackForward,
    Reload,
    FormResubmitted,
    Other,
};

// What a web view tells the object that drives it, on the main thread. Every operation is optional. The load
// callbacks concern the page itself (its main frame): WebKit reports no frame loads.
class UIWebViewDelegate {
public:
    virtual ~UIWebViewDelegate() = default;

    // Before every navigation of the page or of a frame inside it, whatever the URL's scheme; NO refuses it, and
    // nothing of it is requested. The main document's URL is the request's own for a load of the page itself, and
    // the page's for a load of a frame inside it.
    virtual bool webViewShouldStartLoadWithRequest(
        UIWebView&, const NSURLRequest&, const NSURL& /* mainDocumentURL */, UIWebViewNavigationType)
    {
        return true;
    }
    virtual void webViewDidStartLoad(UIWebView&) { }
    virtual void webViewDidFinishLoad(UIWebView&) { }
    virtual void webViewDidFailLoadWithError(UIWebView&, const NSError&) { }

    // The response to the page's own request, before its body. Stopping the load here keeps the body from loading.
    virtual void webViewDidReceiveResponse(UIWebView&, const NSURLResponse&) { }
    // WebKit's estimate of the running load moved (UIWebView::estimatedProgress()).
    virtual void webViewDidChangeEstimatedProgress(UIWebView&, double /* progress */) { }
};
