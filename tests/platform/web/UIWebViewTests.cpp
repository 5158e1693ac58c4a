#include "tests/platform/web/WebViewTestSupport.h"

#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/net/NSHTTPCookieStorage.h"
#include "platform/net/NSURLError.h"
#include "platform/web/UIWebViewScrollView.h"
#include "tests/support/engine_server/SamplePictures.h"
#include "tests/support/engine_server/TestNetworkEnvironment.h"

#include <glib.h>

#include <algorithm>
#include <filesystem>

namespace {

std::optional<RecordedRequest> requestFor(const EngineServer& server, const std::string& path)
{
    for (const auto& request : server.requests()) {
        if (request.path == path)
            return request;
    }
    return std::nullopt;
}

}

using UIWebViewLoadingTests = WebViewTest;

TEST_F(UIWebViewLoadingTests, RequestLoadIsDecidedStartedAnsweredAndFinished)
{
    server->route("GET", "/page", EngineAnswer::html("<title>Results</title><p>one</p>"));
    NSURL url = *NSURL::URLWithString(server->url("/page"));

    view->loadRequest(NSURLRequest(url));
    EXPECT_TRUE(view->isLoading());
    ASSERT_EQ(view->request()->URL(), url);
    ASSERT_TRUE(runUntil([&] { return delegate->hasEnded(); }));

    std::vector<std::string> expected { "decide " + url.absoluteString(), "start", "response text/html", "finish" };
    EXPECT_EQ(delegate->events, expected);
    ASSERT_EQ(delegate->decisions.size(), 1u);
    EXPECT_TRUE(delegate->decisions[0].isPage());
    EXPECT_FALSE(view->isLoading());
    EXPECT_EQ(view->estimatedProgress(), 1);
    EXPECT_EQ(evaluate("document.title"), "Results");
}

TEST_F(UIWebViewLoadingTests, HTMLStringTakesTheBaseURLAsDocumentURLAndForRelativeResources)
{
    auto png = SamplePictures::picture("png").value();
    server->route("GET", "/results/pic.png", EngineAnswer::picture(png, "image/png"));
    NSURL base = *NSURL::URLWithString(server->url("/results/body.html"));

    view->loadHTMLString("<img id=p src='pic.png'>", base);
    ASSERT_TRUE(runUntil([&] { return delegate->hasEnded(); }));

    EXPECT_EQ(view->request()->URL(), base);
    EXPECT_EQ(evaluate("location.href"), base.absoluteString());
    EXPECT_TRUE(requestFor(*server, "/results/pic.png"));
    EXPECT_EQ(evaluate("document.getElementById('p').naturalWidth"), "64");
}

TEST_F(UIWebViewLoadingTests, AboutPageIsAnEmptyPageUnderItsOwnURL)
{
    NSURL about = *NSURL::URLWithString("about:searcherResultsBody");
    std::string finishedRequest;
    delegate->onFinish = [&](UIWebView& webView) { finishedRequest = webView.request()->URL().absoluteString(); };

    view->loadRequest(NSURLRequest(about));
    ASSERT_TRUE(runUntil([&] { return delegate->hasEnded(); }));

    EXPECT_TRUE(delegate->errors.empty());
    EXPECT_EQ(finishedRequest, "about:searcherResultsBody");
    ASSERT_FALSE(delegate->decisions.empty());
    EXPECT_EQ(delegate->decisions[0].url, "about:searcherResultsBody");
    EXPECT_EQ(evaluate("document.body.innerHTML"), "");
}

TEST_F(UIWebViewLoadingTests, FailuresAreReportedAndEndTheEstimateAtOne)
{
    auto closed = EngineServer::make({ .playsEngines = false });
    std::string refusedURL = closed->url("/gone");
    closed->stop();
    closed.reset();

    view->loadRequest(NSURLRequest(*NSURL::URLWithString(refusedURL)));
    ASSERT_TRUE(runUntil([&] { return delegate->hasEnded(); }));

    ASSERT_EQ(delegate->errors.size(), 1u);
    EXPECT_EQ(delegate->errors[0].domain, NSURLErrorDomain);
    EXPECT_EQ(delegate->errors[0].code, NSURLErrorCannotConnectToHost);
    EXPECT_EQ(delegate->finishCount, 0);
    EXPECT_EQ(view->estimatedProgress(), 1);
    EXPECT_EQ(delegate->progresses.back(), 1);
}

TEST_F(UIWebViewLoadingTests, StoppingAPageThatNeverFinishesEndsItsLoad)
{
    server->route("GET", "/endless", [](const RecordedRequest&) {
        EngineAnswer answer = EngineAnswer::html(std::string(100000, 'x'));
        answer.fault = EngineAnswer::Fault::hang;
        answer.faultAfterBytes = 2000;
        return answer;
    });
    view->loadRequest(NSURLRequest(*NSURL::URLWithString(server->url("/endless"))));
    ASSERT_TRUE(runUntil(
        [&] { return std::count(delegate->events.begin(), delegate->events.end(), "response text/html") == 1; }));
    runFor(0.2);
    EXPECT_TRUE(view->isLoading());

    view->stopLoading();
    ASSERT_TRUE(runUntil([&] { return !view->isLoading() && delegate->hasEnded(); }));
    EXPECT_EQ(delegate->finishCount, 0);
    ASSERT_EQ(delegate->errors.size(), 1u);
    EXPECT_EQ(delegate->errors[0].code, NSURLErrorCancelled);
}

TEST_F(UIWebViewLoadingTests, ACrashedWebProcessFailsTheLoadAndTheViewLoadsAgain)
{
    server->route("GET", "/hang", [](const RecordedRequest&) {
        EngineAnswer answer = EngineAnswer::html("never");
        answer.fault = EngineAnswer::Fault::hang;
        return answer;
    });
    server->route("GET", "/after", EngineAnswer::html("<title>after</title>"));
    view->loadRequest(NSURLRequest(*NSURL::URLWithString(server->url("/hang"))));
    ASSERT_TRUE(runUntil([&] { return server->requestCount() == 1; }));

    view->terminateWebContentProcess();
    ASSERT_TRUE(runUntil([&] { return !delegate->errors.empty(); }));
    EXPECT_EQ(view->estimatedProgress(), 1);

    EXPECT_TRUE(loadAndWait("/after"));
    EXPECT_EQ(evaluate("document.title"), "after");
}

TEST_F(UIWebViewLoadingTests, APageThatNavigatesItselfInALoopLeavesTheViewInControl)
{
    server->route("GET", "/loop", [](const RecordedRequest& request) {
        int step = std::stoi(request.queryValue("n").value_or("0"));
        return EngineAnswer::html("<script>setTimeout(function () { location.href = '/loop?n="
            + std::to_string(step + 1) + "'; }, 20);</script>");
    });
    view->loadRequest(NSURLRequest(*NSURL::URLWithString(server->url("/loop?n=0"))));
    ASSERT_TRUE(runUntil([&] { return server->requestCount() >= 5; }));

    EXPECT_NE(evaluate("location.pathname"), "");
    // A timer the last page armed may still navigate before the new page commits, as in any browser; the view
    // takes the page back by loading again, and keeps it once the loop's document is gone.
    bool isInControl = false;
    for (int attempt = 0; attempt < 5 && !isInControl; ++attempt) {
        view->stopLoading();
        view->loadHTMLString("<title>still here</title>", std::nullopt);
        isInControl = runUntil([&] { return evaluate("document.title") == "still here"; }, 5);
    }
    ASSERT_TRUE(isInControl);
    size_t requests = server->requestCount();
    runFor(0.3);
    EXPECT_EQ(server->requestCount(), requests) << "the loop ended with its document";
    EXPECT_EQ(evaluate("document.title"), "still here");
    for (const auto& decision : delegate->decisions)
        EXPECT_TRUE(decision.isPage()) << decision.url;
}

TEST_F(UIWebViewLoadingTests, HTTPSPageOfTheTestAuthorityLoadsOnlyWithItsSetting)
{
    auto secure = EngineServer::make({ .isSecure = true, .playsEngines = false });
    secure->route("GET", "/secure", EngineAnswer::html("<title>secure</title>"));
    std::string url = secure->url("/secure");
    {
        view->loadRequest(NSURLRequest(*NSURL::URLWithString(url)));
        ASSERT_TRUE(runUntil([&] { return delegate->hasEnded(); }));
        ASSERT_EQ(delegate->errors.size(), 1u);
        EXPECT_EQ(delegate->errors[0].code, NSURLErrorServerCertificateUntrusted);
    }
    TestNetworkEnvironment environment;
    auto trusting = UIWebView::make(CGRectMake(0, 0, 375, 667));
    auto trustingDelegate = std::make_shared<RecordingWebViewDelegate>();
    trusting->setDelegate(trustingDelegate);
    trusting->loadRequest(NSURLRequest(*NSURL::URLWithString(url)));
    ASSERT_TRUE(runUntil([&] { return trustingDelegate->hasEnded(); }));
    EXPECT_TRUE(trustingDelegate->errors.empty());
    EXPECT_EQ(trusting->stringByEvaluatingJavaScriptFromString("document.title"), "secure");
    secure->stop();
}

using UIWebViewUserAgentTests = WebViewTest;

TEST_F(UIWebViewUserAgentTests, EachViewKeepsTheAgentRegisteredWhenItWasMade)
{
    server->route("GET", "/ua", EngineAnswer::html("ok"));
    auto defaults = NSUserDefaults::make("agents");
    UIWebView::setUserAgentDefaults(defaults);
    defaults->registerDefaults({ { "UserAgent", PropertyListValue(std::string("DesktopAgent/1.0")) } });
    auto desktop = UIWebView::make();
    defaults->setRegisteredDefaults({});
    auto phone = UIWebView::make();
    UIWebView::setUserAgentDefaults(nullptr);

    EXPECT_EQ(desktop->userAgent(), "DesktopAgent/1.0");
    EXPECT_EQ(phone->userAgent(), UIWebView::defaultUserAgent());
    EXPECT_NE(UIWebView::defaultUserAgent().find("Mobile"), std::string::npos);
    for (auto& webView : { desktop, phone }) {
        webView->setDelegate(delegate);
        webView->loadRequest(NSURLRequest(*NSURL::URLWithString(server->url("/ua"))));
    }
    ASSERT_TRUE(runUntil([&] { return delegate->finishCount == 2; }));

    std::vector<std::string> agents;
    for (const auto& request : server->requests())
        agents.push_back(request.header("User-Agent").value_or(""));
    std::sort(agents.begin(), agents.end());
    std::vector<std::string> expected { "DesktopAgent/1.0", UIWebView::defaultUserAgent() };
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(agents, expected);
    EXPECT_EQ(phone->stringByEvaluatingJavaScriptFromString("navigator.userAgent"), UIWebView::defaultUserAgent());
}

using UIWebViewNavigationTests = WebViewTest;

TEST_F(UIWebViewNavigationTests, ADelegateThatRefusesFramesKeepsThemFromLoading)
{
    server->route("GET", "/page", EngineAnswer::html("<p>page</p><iframe src='/frame'></iframe><img src='/pic.png'>"));
    server->route("GET", "/frame", EngineAnswer::html("frame"));
    server->route("GET", "/pic.png", EngineAnswer::picture(SamplePictures::picture("png").value(), "image/png"));
    delegate->decide = [](UIWebView&, const RecordingWebViewDelegate::Decision& decision) { return decision.isPage(); };

    ASSERT_TRUE(loadAndWait("/page"));
    runFor(0.3);

    ASSERT_EQ(delegate->decisions.size(), 2u);
    EXPECT_TRUE(delegate->decisions[0].isPage());
    EXPECT_EQ(delegate->decisions[1].url, server->url("/frame"));
    EXPECT_EQ(delegate->decisions[1].mainDocumentURL, server->url("/page"));
    EXPECT_FALSE(requestFor(*server, "/frame"));
    EXPECT_TRUE(requestFor(*server, "/pic.png"));
}

TEST_F(UIWebViewNavigationTests, PageNavigationsOfEveryKindAndSchemeAreAskedAsThePages)
{
    server->route("GET", "/links",
        EngineAnswer::html("<a id=custom href='hashchange://example.com/#x'>custom</a>"
                           "<script>function go(u) { location.href = u; }</script>"));
    server->route("GET", "/next", EngineAnswer::html("<title>next</title>"));
    delegate->decide = [](UIWebView&, const RecordingWebViewDelegate::Decision& decision) {
        return decision.url.rfind("hashchange", 0) != 0;
    };
    ASSERT_TRUE(loadAndWait("/links"));

    evaluate("document.getElementById('custom').click()");
    ASSERT_TRUE(runUntil([&] { return delegate->decisions.size() == 2; }));
    EXPECT_EQ(delegate->decisions[1].url, "hashchange://example.com/#x");
    EXPECT_TRUE(delegate->decisions[1].isPage());
    EXPECT_EQ(delegate->decisions[1].type, UIWebViewNavigationType::LinkClicked);

    evaluate("go('/next')");
    ASSERT_TRUE(runUntil([&] { return delegate->finishCount == 2; }));
    EXPECT_EQ(delegate->decisions.back().url, server->url("/next"));
    EXPECT_TRUE(delegate->decisions.back().isPage());
    EXPECT_TRUE(delegate->errors.empty());
    EXPECT_EQ(view->request()->URL().absoluteString(), server->url("/next"));
}

TEST_F(UIWebViewNavigationTests, HistoryGoesBackAndForwardStepsInARow)
{
    for (const char* path : { "/a", "/b", "/c" })
        server->route("GET", path, EngineAnswer::html(std::string("<title>") + (path + 1) + "</title>"));
    EXPECT_FALSE(view->canGoBack());
    for (const char* path : { "/a", "/b", "/c" })
        ASSERT_TRUE(loadAndWait(path));
    EXPECT_TRUE(view->canGoBack());
    EXPECT_FALSE(view->canGoForward());
    EXPECT_EQ(view->firstHistoryItemURL()->absoluteString(), server->url("/a"));

    view->goBack();
    view->goBack();
    ASSERT_TRUE(runUntil([&] { return !view->isLoading() && evaluate("document.title") == "a"; }));
    EXPECT_FALSE(view->canGoBack());
    EXPECT_TRUE(view->canGoForward());

    view->goForward();
    ASSERT_TRUE(runUntil([&] { return !view->isLoading() && evaluate("document.title") == "b"; }));
    EXPECT_EQ(view->request()->URL().absoluteString(), server->url("/b"));

    view->goToFirstHistoryItem();
    ASSERT_TRUE(runUntil([&] { return !view->isLoading() && evaluate("document.title") == "a"; }));
}

using UIWebViewScriptTests = WebViewTest;

TEST_F(UIWebViewScriptTests, ResultsBecomeTextAndEverythingElseEmpty)
{
    view->loadHTMLString("<title>t</title>", std::nullopt);
    ASSERT_TRUE(runUntil([&] { return delegate->hasEnded(); }));
    struct Case {
        const char* script;
        const char* text;
    };
    for (auto [script, text] : std::initializer_list<Case> {
             { "1 + 1", "2" },
             { "0.5", "0.5" },
             { "'a' + 'b'", "ab" },
             { "true", "true" },
             { "document.title", "t" },
             { "undefined", "" },
             { "null", "" },
             { "({ a: 1 })", "" },
             { "[1, 2]", "" },
             { "throw new Error('no')", "" },
             { "syntax error here", "" },
         })
        EXPECT_EQ(evaluate(script), text) << script;
}

TEST_F(UIWebViewScriptTests, NoApplicationWorkRunsInsideACallAndANestedCallAnswersEmpty)
{
    view->loadHTMLString("<title>outer</title>", std::nullopt);
    ASSERT_TRUE(runUntil([&] { return delegate->hasEnded(); }));
    bool didRunBlock = false;
    NSRunLoop::main().perform([&] { didRunBlock = true; });
    struct Nested {
        UIWebView* view;
        std::optional<std::string> answer;
    } nested { view.get(), std::nullopt };
    // GLib sources still run during the wait, and one of them calls in again.
    g_idle_add(
        [](gpointer data) -> gboolean {
            auto& nested = *static_cast<Nested*>(data);
            nested.answer = nested.view->stringByEvaluatingJavaScriptFromString("document.title");
            return G_SOURCE_REMOVE;
        },
        &nested);

    std::string outer = evaluate("var end = Date.now() + 200; while (Date.now() < end) { } document.title");

    EXPECT_EQ(outer, "outer");
    ASSERT_TRUE(nested.answer);
    EXPECT_EQ(*nested.answer, "");
    EXPECT_FALSE(didRunBlock);
    ASSERT_TRUE(runUntil([&] { return didRunBlock; }));
    EXPECT_EQ(evaluate("document.title"), "outer");
}

TEST_F(UIWebViewScriptTests, AScriptThatNeverReturnsTimesOutAndThePageCanLoadAgain)
{
    server->route("GET", "/after", EngineAnswer::html("<title>after</title>"));
    view->loadHTMLString("<title>busy</title>", std::nullopt);
    ASSERT_TRUE(runUntil([&] { return delegate->hasEnded(); }));
    double timeout = UIWebView::scriptTimeout();
    UIWebView::setScriptTimeout(0.5);

    EXPECT_EQ(evaluate("while (true) { }"), "");

    UIWebView::setScriptTimeout(timeout);
    EXPECT_TRUE(loadAndWait("/after"));
    EXPECT_EQ(evaluate("document.title"), "after");
}

TEST_F(UIWebViewScriptTests, InjectedStyleSheetsAndScriptsReachThePage)
{
    server->route("GET", "/page",
        EngineAnswer::html(
            "<body><p id=p>text</p><script>document.title = window.injected || 'none';</script></body>"));
    view->addUserStyleSheet("#p { color: rgb(1, 2, 3) }");
    view->addUserScript("window.injected = 'early';", UIWebViewScriptInjectionTime::AtDocumentStart);

    ASSERT_TRUE(loadAndWait("/page"));
    EXPECT_EQ(evaluate("getComputedStyle(document.getElementById('p')).color"), "rgb(1, 2, 3)");
    EXPECT_EQ(evaluate("document.title"), "early");

    view->removeAllUserContent();
    ASSERT_TRUE(loadAndWait("/page"));
    EXPECT_EQ(evaluate("document.title"), "none");
    EXPECT_EQ(evaluate("getComputedStyle(document.getElementById('p')).color"), "rgb(0, 0, 0)");
}

using UIWebViewResourceTests = WebViewTest;

TEST_F(UIWebViewResourceTests, CookiesOfTheSharedStorageAreSentAndDroppedOnesAreNot)
{
    server->route("GET", "/page", EngineAnswer::html("ok"));
    auto storage = NSHTTPCookieStorage::sharedHTTPCookieStorage();
    storage->setCookie({ .name = "session", .value = "1", .domain = "127.0.0.1" });
    storage->setCookie({ .name = "old", .value = "x", .domain = "127.0.0.1" });

    ASSERT_TRUE(loadAndWait("/page"));
    auto cookie = server->lastRequest()->header("Cookie").value_or("");
    EXPECT_NE(cookie.find("session=1"), std::string::npos) << cookie;
    EXPECT_NE(cookie.find("old=x"), std::string::npos) << cookie;

    storage->deleteCookie({ .name = "old", .value = "x", .domain = "127.0.0.1" });
    storage->setCookie({ .name = "session", .value = "2", .domain = "127.0.0.1" });
    ASSERT_TRUE(loadAndWait("/page"));
    EXPECT_EQ(server->lastRequest()->header("Cookie").value_or(""), "session=2");
}

TEST_F(UIWebViewResourceTests, BytesOfThePageAndOfItsResourcesComeFromWebKit)
{
    auto png = SamplePictures::picture("png").value();
    std::string html = "<img src='/pic.png'>";
    server->route("GET", "/page", EngineAnswer::html(html));
    server->route("GET", "/pic.png", EngineAnswer::picture(png, "image/png"));
    ASSERT_TRUE(loadAndWait("/page"));
    ASSERT_TRUE(runUntil([&] { return evaluate("document.images[0].complete") == "true"; }));

    auto picture = view->resourceDataForURL(*NSURL::URLWithString(server->url("/pic.png")));
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->string(), png);
    EXPECT_EQ(view->resourceDataForURL(*NSURL::URLWithString(server->url("/page")))->string(), html);
    EXPECT_FALSE(view->resourceDataForURL(*NSURL::URLWithString(server->url("/never.png"))));
}

TEST_F(UIWebViewResourceTests, WebKitKeepsItsCacheUnderTheHomesLibrary)
{
    server->route("GET", "/kept", EngineAnswer::html("<p>kept</p>").withHeader("Cache-Control", "max-age=3600"));
    ASSERT_TRUE(loadAndWait("/kept"));

    std::string webKit = NSHomeDirectory() + "/Library/WebKit";
    auto holdsFiles = [](const std::string& folder) {
        std::error_code error;
        for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
             !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
            if (it->is_regular_file())
                return true;
        }
        return false;
    };
    // The network process writes its cache in its own time.
    EXPECT_TRUE(runUntil([&] { return holdsFiles(webKit + "/Caches"); }));
}

TEST_F(UIWebViewResourceTests, OffScreenViewHearsTheTypeBeforeTheBodyAndCanRefuseIt)
{
    server->route("GET", "/doc.pdf", [](const RecordedRequest&) {
        EngineAnswer answer = EngineAnswer::picture(std::string(50000, '%'), "application/pdf");
        // The head and the first bytes go out (WebKit looks at those before it answers); the rest never comes.
        answer.fault = EngineAnswer::Fault::hang;
        answer.faultAfterBytes = 2000;
        return answer;
    });
    std::optional<std::string> type;
    delegate->onResponse = [&](UIWebView& webView, const NSURLResponse& response) {
        type = response.MIMEType();
        webView.stopLoading();
    };

    view->loadRequest(NSURLRequest(*NSURL::URLWithString(server->url("/doc.pdf"))));
    ASSERT_TRUE(runUntil([&] { return type && !view->isLoading(); }));
    EXPECT_EQ(*type, "application/pdf");
    EXPECT_EQ(delegate->finishCount, 0);
}

TEST(UIWebViewScrollViewTests, PageAreaIsTheBoundsLessTheContentInsets)
{
    auto view = UIWebView::make(CGRectMake(0, 0, 375, 667));
    EXPECT_EQ(view->scrollView()->frame(), view->bounds());
    view->scrollView()->setContentInset(UIEdgeInsetsMake(64, 0, 44, 0));
    view->scrollView()->setScrollIndicatorInsets(UIEdgeInsetsMake(0, 0, 44, 0));

    EXPECT_EQ(view->pageRect(), CGRectMake(0, 64, 375, 559));
    view->setFrame(CGRectMake(0, 0, 320, 480));
    EXPECT_EQ(view->scrollView()->frame(), CGRectMake(0, 0, 320, 480));
    EXPECT_EQ(view->pageRect(), CGRectMake(0, 64, 320, 372));
}
