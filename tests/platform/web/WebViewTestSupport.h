#pragma once

#include "platform/foundation/NSRunLoop.h"
#include "platform/web/GLibMainLoop.h"
#include "platform/web/UIWebView.h"
#include "platform/web/UIWebViewDelegate.h"
#include "tests/support/ScratchDirectory.h"
#include "tests/support/engine_server/EngineServer.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// What a web view told its delegate, in order.
class RecordingWebViewDelegate : public UIWebViewDelegate {
public:
    struct Decision {
        std::string url;
        std::string mainDocumentURL;
        UIWebViewNavigationType type;
        bool isPage() const { return url == mainDocumentURL; }
    };

    bool webViewShouldStartLoadWithRequest(UIWebView& view, const NSURLRequest& request, const NSURL& mainDocumentURL,
        UIWebViewNavigationType type) override
    {
        Decision decision { request.URL().absoluteString(), mainDocumentURL.absoluteString(), type };
        decisions.push_back(decision);
        events.push_back("decide " + decision.url);
        return decide ? decide(view, decision) : true;
    }
    void webViewDidStartLoad(UIWebView&) override { events.push_back("start"); }
    void webViewDidFinishLoad(UIWebView& view) override
    {
        events.push_back("finish");
        ++finishCount;
        if (onFinish)
            onFinish(view);
    }
    void webViewDidFailLoadWithError(UIWebView&, const NSError& error) override
    {
        events.push_back("fail");
        errors.push_back(error);
    }
    void webViewDidReceiveResponse(UIWebView& view, const NSURLResponse& response) override
    {
        events.push_back("response " + response.MIMEType().value_or("(none)"));
        if (onResponse)
            onResponse(view, response);
    }
    void webViewDidChangeEstimatedProgress(UIWebView&, double progress) override { progresses.push_back(progress); }

    bool hasEnded() const { return finishCount > 0 || !errors.empty(); }

    std::function<bool(UIWebView&, const Decision&)> decide;
    std::function<void(UIWebView&)> onFinish;
    std::function<void(UIWebView&, const NSURLResponse&)> onResponse;
    std::vector<std::string> events;
    std::vector<Decision> decisions;
    std::vector<NSError> errors;
    std::vector<double> progresses;
    int finishCount { 0 };
};

// A web test: its own home (so its own WebKit data, cache and cookies), a loopback server, a web view with a
// recording delegate, and the main run loop driven from GLib on the real clock.
class WebViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GLibMainLoop::attachMainRunLoop();
        NSRunLoop::main().discardPendingWork();
        server = EngineServer::make({ .playsEngines = false });
        view = UIWebView::make(CGRectMake(0, 0, 375, 667));
        ASSERT_TRUE(view->webKitView()) << "web tests need a display";
        view->setDelegate(delegate);
    }

    void TearDown() override
    {
        view.reset();
        server->stop();
        NSRunLoop::main().discardPendingWork();
    }

    // Real time: WebKit runs in its own processes.
    static bool runUntil(const std::function<bool()>& done, double seconds = 20)
    {
        return GLibMainLoop::runUntil(done, seconds);
    }
    static void runFor(double seconds)
    {
        GLibMainLoop::runUntil([] { return false; }, seconds);
    }

    bool loadAndWait(const std::string& path)
    {
        int finishes = delegate->finishCount;
        size_t failures = delegate->errors.size();
        view->loadRequest(NSURLRequest(*NSURL::URLWithString(server->url(path))));
        return runUntil([&] { return delegate->finishCount > finishes || delegate->errors.size() > failures; })
            && delegate->errors.size() == failures;
    }

    std::string evaluate(const std::string& script) { return view->stringByEvaluatingJavaScriptFromString(script); }

    ScratchDirectory home;
    std::shared_ptr<EngineServer> server;
    std::shared_ptr<RecordingWebViewDelegate> delegate { std::make_shared<RecordingWebViewDelegate>() };
    std::shared_ptr<UIWebView> view;
};
