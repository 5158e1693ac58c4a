#pragma once

#include "app/App.h"
#include "app/Config.h"
#include "app/ProgressView.h"
#include "app/Toolbar.h"
#include "browser/results/WebObject.h"
#include "browser/results/WebObjectController.h"
#include "browser/results/WebUIKitDelegate.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSTimer.h"
#include "platform/foundation/PropertyList.h"
#include "platform/net/NSURLCache.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/web/GLibMainLoop.h"
#include "platform/web/UIWebView.h"
#include "platform/web/UIWebViewScrollView.h"
#include "platform/web/WebKitEnvironment.h"
#include "search/ImageEditing.h"
#include "search/Searcher.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScratchDirectory.h"
#include "tests/support/engine_server/EnginePlays.h"
#include "tests/support/engine_server/EngineServer.h"
#include "tests/support/engine_server/ResultsPages.h"
#include "tests/support/engine_server/SamplePictures.h"
#include "tests/support/engine_server/TestNetworkEnvironment.h"
#include "tests/support/ui/UIHarness.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

// The browser as a page sees it: it records what the page asks of it.
class RecordingBrowser final : public WebObjectController {
public:
    explicit RecordingBrowser(const std::shared_ptr<UIView>& rootView)
        : m_toolbar(Toolbar::toolbarForView(rootView))
    {
    }

    bool isCurrentWeb(const WebObject& web) const override { return current.lock().get() == &web; }
    // As the browser does, it asks the page shown for its history.
    void updateToolbar() override
    {
        ++toolbarUpdates;
        if (auto web = current.lock()) {
            web->canGoBack();
            web->canGoForward();
        }
    }
    void cancelImageDownloader() override { ++imageDownloaderCancels; }
    void showImageOptions(CGRect rect) override { imageOptions.push_back(rect); }
    std::shared_ptr<ProgressView> progressView() const override { return m_progressView; }
    std::shared_ptr<Toolbar> toolbar() const override { return m_toolbar; }
    std::shared_ptr<UINavigationBar> navigationBar() const override { return m_navigationBar; }

    std::weak_ptr<WebObject> current;
    int toolbarUpdates { 0 };
    int imageDownloaderCancels { 0 };
    std::vector<CGRect> imageOptions;

private:
    std::shared_ptr<ProgressView> m_progressView { ProgressView::make(CGRectMake(0, 62, 375, 2)) };
    std::shared_ptr<Toolbar> m_toolbar;
    std::shared_ptr<UINavigationBar> m_navigationBar { UINavigationBar::make(CGRectMake(0, 20, 375, 44)) };
};

// A results page test: its own home and settings, the engines played by two loopback servers (HTTPS for the
// engine hosts, HTTP for the private upload server) that the connect-to rules send the configured hosts to, real
// uploads, real web views shown in a window of the page's size, and a phone harness on the virtual clock, so
// that the page's timers move only when the test says. WebKit runs on the real clock.
class ResultsPageTest : public ::testing::Test {
protected:
    static constexpr double navigationBarBottom = 64;
    static constexpr double toolbarHeight = 44;

    void SetUp() override
    {
        GLibMainLoop::attachMainRunLoop();
        loop.discardPendingWork();
        loop.setClock(clock);
        App::resetUserDefaultsForTesting();
        NSURLCache::setSharedURLCache(NSURLCache::make(4 * 1024 * 1024, 16 * 1024 * 1024));
        configureHosts();
        Searcher::setDeviceUserAgentSource([] { return std::string("Mozilla/5.0 (Linux; Zorvanta test device)"); });
        harness = std::make_unique<UIHarness>();
        browser = std::make_shared<RecordingBrowser>(harness->rootView());
        harness->drain();
        ASSERT_TRUE(WebKitEnvironment::isAvailable()) << "results page tests need a display";
    }

    void TearDown() override
    {
        if (HasFailure())
            std::cerr << "The log of the failed case:\n" << log.text();
        for (auto& page : pages)
            page->disposeWebview();
        pages.clear();
        for (GtkWidget* window : windows)
            gtk_window_destroy(GTK_WINDOW(window));
        windows.clear();
        browser.reset();
        harness.reset();
        https->stop();
        http->stop();
        loop.discardPendingWork();
        Searcher::setDeviceUserAgentSource(nullptr);
        unsetenv("ZORVANTA_CONFIG");
        Config::reload();
        NSURLCache::setSharedURLCache(nullptr);
        App::resetUserDefaultsForTesting();
        loop.setClock(nullptr);
    }

    void configureHosts()
    {
        std::string path = home.file("config.plist");
        ASSERT_TRUE(
            PropertyListSerialization::xmlDataWithPropertyList(PropertyListValue(EnginePlays::engineHostsConfig()))
                .writeToFileAtomically(path));
        setenv("ZORVANTA_CONFIG", path.c_str(), 1);
        Config::reload();
    }

    // Real time: WebKit and the network run in their own processes and threads.
    static bool runUntil(const std::function<bool()>& done, double seconds = 20)
    {
        return GLibMainLoop::runUntil(done, seconds);
    }
    static void runFor(double seconds)
    {
        GLibMainLoop::runUntil([] { return false; }, seconds);
    }
    // Virtual time for the page's timers and delays, with WebKit's work in between.
    void advance(double seconds)
    {
        harness->advance(seconds);
        runFor(0.05);
    }

    // A searcher of the engine that has run its upload to the end.
    std::shared_ptr<Searcher> finishedSearcher(const std::string& tag)
    {
        auto searcher = Searcher::searcherWithEditing(editing, editing);
        searcher->setTag(tag);
        searcher->search();
        EXPECT_TRUE(runUntil([&] { return searcher->resultsURL() || searcher->resultsBody(); })) << tag;
        return searcher;
    }

    // A Google page whose upload answers with a redirect to the path on the Google Lens host.
    std::shared_ptr<Searcher> googleSearcherFor(const std::string& path)
    {
        https->route("POST", "/v3/upload", EngineAnswer::redirect("https://lens.google.test" + path));
        return finishedSearcher(kSearcherGoogleTag);
    }

    std::shared_ptr<WebObject> makePage(const std::shared_ptr<Searcher>& searcher, bool isCurrent = true)
    {
        auto page = WebObject::make(searcher, browser);
        if (isCurrent)
            browser->current = page;
        pages.push_back(page);
        return page;
    }

    // Makes the page's view, shows it as the browser does (under the bars) and waits for its first load.
    std::shared_ptr<UIWebView> showPage(const std::shared_ptr<WebObject>& page, bool waitsForLoad = true)
    {
        auto webView = page->webView();
        if (!webView)
            return nullptr;
        webView->setTranslatesAutoresizingMaskIntoConstraints(true);
        webView->setFrame(CGRectMake(0, 0, 375, 667));
        harness->rootView()->addSubview(webView);
        page->configureInsetsForWebView();
        harness->drain();
        // The page gets the size of the web view's page area, as the desktop window gives it.
        GtkWidget* window = gtk_window_new();
        CGRect area = webView->pageRect();
        gtk_window_set_default_size(GTK_WINDOW(window), int(area.size.width), int(area.size.height));
        gtk_window_set_child(GTK_WINDOW(window), GTK_WIDGET(webView->webKitView()));
        gtk_window_present(GTK_WINDOW(window));
        windows.push_back(window);
        if (waitsForLoad) {
            EXPECT_TRUE(waitForLoad(page));
        }
        return webView;
    }

    // Until the page has heard a load end (its progress is 1.0 only after a finish or a failure) and nothing loads.
    bool waitForLoad(const std::shared_ptr<WebObject>& page, bool allowsBlank = false, double seconds = 20)
    {
        auto webView = page->actualWebview();
        return webView
            && runUntil(
                [&] {
                    // A page whose certificate is first refused loads again: only a document of its own counts.
                    return page->progress() == 1.0 && !page->isLoading() && !webView->isLoading()
                        && (allowsBlank || evaluate(page, "location.href") != "about:blank")
                        && std::atoi(evaluate(page, "window.innerWidth").c_str()) > 0;
                },
                seconds);
    }

    // Runs the action and waits for the load it starts to end.
    bool navigate(const std::shared_ptr<WebObject>& page, const std::function<void()>& action, bool allowsBlank = false)
    {
        page->setProgress(0.5);
        action();
        return waitForLoad(page, allowsBlank);
    }

    static std::string evaluate(const std::shared_ptr<WebObject>& page, const std::string& script)
    {
        return page->evaluateJavascript(script).value_or("(no view)");
    }

    // The page's view is at the window's origin, so window points are view points.
    static CGPoint windowPointOfPagePoint(double x, double y) { return CGPointMake(x, y + navigationBarBottom); }

    // The engine's pages are on both servers: the Yandex and TinEye links are plain HTTP.
    void routeOnBothServers(const std::string& method, const std::string& path, const EngineAnswer& answer)
    {
        https->route(method, path, answer);
        http->route(method, path, answer);
    }

    std::vector<RecordedRequest> requestsFor(const std::string& path) const
    {
        std::vector<RecordedRequest> found;
        for (const auto* server : { https.get(), http.get() }) {
            for (const auto& request : server->requests()) {
                if (request.path == path)
                    found.push_back(request);
            }
        }
        return found;
    }

    NSRunLoop& loop { NSRunLoop::main() };
    std::shared_ptr<ManualClock> clock { std::make_shared<ManualClock>() };
    LogCapture log;
    ScratchDirectory home;
    std::shared_ptr<EngineServer> https { EngineServer::make(
        { .isSecure = true, .hostNames = { "lens.google.test", "www.bing.test", "yandex.test", "tineye.test" } }) };
    std::shared_ptr<EngineServer> http { EngineServer::make() };
    TestNetworkEnvironment network { { https->connectToRule("lens.google.test"), https->connectToRule("www.bing.test"),
        https->connectToRule("yandex.test"), https->connectToRule("tineye.test"),
        http->connectToRule("upload.zorvanta.test"), http->connectToRule("yandex.test"),
        http->connectToRule("tineye.test") } };
    std::shared_ptr<ImageEditing> editing { [] {
        auto made = ImageEditing::make();
        made->setImageData(NSData::fromString(*SamplePictures::picture("jpg", 64, 48)));
        return made;
    }() };
    std::unique_ptr<UIHarness> harness;
    std::shared_ptr<RecordingBrowser> browser;
    std::vector<std::shared_ptr<WebObject>> pages;
    std::vector<GtkWidget*> windows;
};
