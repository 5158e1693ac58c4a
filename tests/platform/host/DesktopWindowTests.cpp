#include "platform/foundation/NSRunLoop.h"
#include "platform/graphics/UIImage.h"
#include "platform/host/DesktopWindow.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIWindow.h"
#include "platform/web/GLibMainLoop.h"
#include "platform/web/UIWebView.h"
#include "platform/web/UIWebViewDelegate.h"
#include "tests/support/ScratchDirectory.h"
#include "tests/support/engine_server/EngineServer.h"
#include "tests/support/ui/UIHarness.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <filesystem>

namespace {

class LoadRecorder : public UIWebViewDelegate {
public:
    void webViewDidFinishLoad(UIWebView&) override { ++finishes; }
    void webViewDidFailLoadWithError(UIWebView&, const NSError&) override { ++failures; }
    int finishes { 0 };
    int failures { 0 };
};

bool isNear(const CGPixel& pixel, int red, int green, int blue)
{
    return std::abs(pixel.red - red) <= 8 && std::abs(pixel.green - green) <= 8 && std::abs(pixel.blue - blue) <= 8;
}

std::shared_ptr<UIView> coloredView(CGRect frame, UIColor color)
{
    auto view = UIView::make(frame);
    view->setBackgroundColor(color);
    return view;
}

// A real GTK window under the test's display, showing a screen with a web view between two views.
class DesktopWindowTests : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(gtk_init_check()) << "desktop tests need a display";
        GLibMainLoop::attachMainRunLoop();
        NSRunLoop::main().discardPendingWork();
        server = EngineServer::make({ .playsEngines = false });
        desktop = DesktopWindow::make(HostDevice::phone());
        window = UIWindow::make(UIScreen::mainScreen()->bounds());
        window->setBackgroundColor(UIColor::whiteColor());
        window->addSubview(coloredView(CGRectMake(0, 0, 375, 100), UIColor { 0, 0, 1, 1 }));
        webView = UIWebView::make(CGRectMake(0, 100, 375, 400));
        webView->setDelegate(recorder);
        window->addSubview(webView);
        window->addSubview(coloredView(CGRectMake(100, 300, 100, 100), UIColor { 1, 0, 0, 1 }));
        window->makeKeyAndVisible();
        desktop->present();
    }
    void TearDown() override
    {
        desktop.reset();
        webView.reset();
        window.reset();
        UIApplication::sharedApplication()->resetForTesting();
        server->stop();
    }

    static bool runUntil(const std::function<bool()>& done, double seconds = 20)
    {
        return GLibMainLoop::runUntil(done, seconds);
    }

    std::shared_ptr<UIImage> screenshot(const std::string& name)
    {
        std::filesystem::create_directories(ZORVANTA_SCREENSHOT_DIR);
        std::string path = std::string(ZORVANTA_SCREENSHOT_DIR) + "/" + name;
        return desktop->writeScreenshot(path) ? UIImage::imageWithContentsOfFile(path) : nullptr;
    }

    ScratchDirectory home;
    std::shared_ptr<EngineServer> server;
    std::unique_ptr<DesktopWindow> desktop;
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UIWebView> webView;
    std::shared_ptr<LoadRecorder> recorder { std::make_shared<LoadRecorder>() };
};

}

TEST_F(DesktopWindowTests, TheWindowShowsTheTreeWithTheLivePageBetweenTheViewsBelowAndAbove)
{
    server->route("GET", "/green", EngineAnswer::html("<body style='margin: 0; background: rgb(0, 200, 0)'></body>"));
    webView->loadRequest(NSURLRequest(*NSURL::URLWithString(server->url("/green"))));
    ASSERT_TRUE(runUntil([&] { return recorder->finishes == 1 && desktop->framesShown() > 0; }));

    std::shared_ptr<UIImage> shot;
    // WebKit paints the page in its own time after the load; the window shows it once it has.
    ASSERT_TRUE(runUntil([&] {
        shot = screenshot("desktop-window.png");
        return shot && isNear(UIHarness::pixelAt(*shot, { 50, 200 }), 0, 200, 0);
    })) << "the page never showed";
    EXPECT_EQ(shot->size(), CGSizeMake(375, 667));
    EXPECT_TRUE(isNear(UIHarness::pixelAt(*shot, { 50, 50 }), 0, 0, 255));
    EXPECT_TRUE(isNear(UIHarness::pixelAt(*shot, { 150, 350 }), 255, 0, 0));
    EXPECT_TRUE(isNear(UIHarness::pixelAt(*shot, { 300, 450 }), 0, 200, 0));
    EXPECT_TRUE(isNear(UIHarness::pixelAt(*shot, { 50, 600 }), 255, 255, 255));
}

TEST_F(DesktopWindowTests, ClosingTheWindowMidLoadLeavesTheLoopAndTheWebViewWorking)
{
    server->route("GET", "/hang", [](const RecordedRequest&) {
        EngineAnswer answer = EngineAnswer::html("<p>never ends");
        answer.fault = EngineAnswer::Fault::hang;
        answer.faultAfterBytes = 60;
        return answer;
    });
    webView->loadRequest(NSURLRequest(*NSURL::URLWithString(server->url("/hang"))));
    ASSERT_TRUE(runUntil([&] { return server->requestCount() == 1 && desktop->framesShown() > 0; }));

    desktop->close();
    bool ranBlock = false;
    NSRunLoop::main().perform([&] { ranBlock = true; });
    ASSERT_TRUE(runUntil([&] { return ranBlock; }));
    desktop.reset();

    webView->stopLoading();
    webView->loadHTMLString("<title>after</title>", std::nullopt);
    ASSERT_TRUE(runUntil([&] { return recorder->finishes == 1; }));
    EXPECT_EQ(webView->stringByEvaluatingJavaScriptFromString("document.title"), "after");
}

TEST_F(DesktopWindowTests, ResizingTheWindowResizesTheScreen)
{
    ASSERT_TRUE(runUntil([&] { return desktop->framesShown() > 0; }));
    gtk_window_set_default_size(desktop->gtkWindow(), 420, 700);
    ASSERT_TRUE(runUntil([&] { return UIScreen::mainScreen()->bounds().size == CGSizeMake(420, 700); }));
    EXPECT_EQ(window->frame().size, CGSizeMake(420, 700));
}

TEST_F(DesktopWindowTests, APageWiderThanItsAreaIsZoomedOutToFitWhenAsked)
{
    struct Case {
        const char* page;
        const char* innerWidth;
    };
    server->route("GET", "/wide", EngineAnswer::html("<body style='margin: 0'><div style='width: 750px'>wide</div>"));
    server->route("GET", "/viewport",
        EngineAnswer::html("<meta name=viewport content='width=600,user-scalable=1'><body style='margin: 0'>x</body>"));
    server->route("GET", "/narrow", EngineAnswer::html("<body>narrow</body>"));
    webView->setScalesPageToFit(true);
    for (auto [page, innerWidth] :
        { Case { "/wide", "750" }, Case { "/viewport", "600" }, Case { "/narrow", "375" } }) {
        int finishes = recorder->finishes;
        webView->loadRequest(NSURLRequest(*NSURL::URLWithString(server->url(page))));
        ASSERT_TRUE(runUntil([&] { return recorder->finishes > finishes; }));
        EXPECT_TRUE(runUntil([&] {
            return webView->stringByEvaluatingJavaScriptFromString("window.innerWidth") == innerWidth;
        })) << page
            << " shows " << webView->stringByEvaluatingJavaScriptFromString("window.innerWidth");
    }
}
