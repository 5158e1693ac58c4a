// The web view in the desktop window: the synchronous script call's round trip, and the time from asking for a
// loopback results page to its first paint on screen. Needs a display (run under scripts/with-display).

#include "platform/foundation/NSRunLoop.h"
#include "platform/graphics/CGImage.h"
#include "platform/graphics/UIImage.h"
#include "platform/host/DesktopApplication.h"
#include "platform/host/DesktopWindow.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIWindow.h"
#include "platform/web/GLibMainLoop.h"
#include "platform/web/UIWebView.h"
#include "platform/web/UIWebViewDelegate.h"
#include "tests/support/engine_server/EngineServer.h"

#include <benchmark/benchmark.h>
#include <gtk/gtk.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

namespace {

class FinishCounter : public UIWebViewDelegate {
public:
    void webViewDidFinishLoad(UIWebView&) override { ++finishes; }
    int finishes { 0 };
};

// A results page as engines send them to a phone: forty results with a thumbnail and two lines each, on the
// engine's grey, which is how the bench sees that the page is on screen.
std::string resultsPage()
{
    std::string html = "<!DOCTYPE html><html><head><meta name=viewport content='width=device-width'><style>"
                       "body { margin: 0; background: rgb(241, 243, 244); font: 14px sans-serif }"
                       ".r { display: flex; padding: 8px; border-bottom: 1px solid #ddd }"
                       ".r img { width: 96px; height: 72px; margin-right: 8px }</style></head><body>";
    for (int i = 0; i < 40; ++i) {
        html += "<div class=r><img src='/images/result" + std::to_string(i) + ".jpg?size=192x144'><div><a href='/page"
            + std::to_string(i) + "'>A page that shows the picture, number " + std::to_string(i)
            + "</a><p>www.example.com · 1024 × 768 · a few words about the page</p></div></div>";
    }
    return html + "</body></html>";
}

struct Stage {
    Stage()
    {
        std::string home = "/tmp/zorvanta-bench/host-home";
        std::filesystem::create_directories(home);
        ::setenv("ZORVANTA_DATA_DIR", home.c_str(), 1);
        DesktopApplication::chooseRenderer();
        if (!gtk_init_check())
            std::abort();
        GLibMainLoop::attachMainRunLoop();
        server = EngineServer::make();
        server->route("GET", "/bench/results.html", EngineAnswer::html(resultsPage()));
        desktop = DesktopWindow::make(HostDevice::phone());
        window = UIWindow::make(UIScreen::mainScreen()->bounds());
        window->setBackgroundColor(UIColor::whiteColor());
        window->makeKeyAndVisible();
        desktop->present();
        GLibMainLoop::runUntil([&] { return desktop->framesShown() > 0; }, 10);
    }

    std::shared_ptr<EngineServer> server;
    std::unique_ptr<DesktopWindow> desktop;
    std::shared_ptr<UIWindow> window;
};

Stage& stage()
{
    static Stage* shared = new Stage;
    return *shared;
}

bool showsResultsGrey(const DesktopWindow& desktop)
{
    auto shot = desktop.snapshot();
    if (!shot || !shot->cgImage())
        return false;
    // A point of the page's margin at the right, where no result text lands.
    CGPixel pixel = shot->cgImage()->pixelAt(370, 400);
    return pixel.red == 241 && pixel.green == 243 && pixel.blue == 244;
}

void SynchronousScriptRoundTrip(benchmark::State& state)
{
    auto& shared = stage();
    auto webView = UIWebView::make(CGRectMake(0, 0, 375, 667));
    auto counter = std::make_shared<FinishCounter>();
    webView->setDelegate(counter);
    shared.window->addSubview(webView);
    webView->loadHTMLString("<title>bench</title><p>page</p>", std::nullopt);
    GLibMainLoop::runUntil([&] { return counter->finishes > 0; }, 10);
    for (auto _ : state)
        benchmark::DoNotOptimize(webView->stringByEvaluatingJavaScriptFromString("document.title + 1"));
    webView->removeFromSuperview();
}
BENCHMARK(SynchronousScriptRoundTrip)->Unit(benchmark::kMicrosecond);

// From asking for the page to the first screen that shows it, polled once a display frame. A new view starts
// its own web process, as each results page does; `reusesView` loads the page again in a view that has one.
void measureFirstPaint(benchmark::State& state, bool reusesView)
{
    auto& shared = stage();
    NSURL url = *NSURL::URLWithString(shared.server->url("/bench/results.html"));
    std::shared_ptr<UIWebView> webView;
    auto counter = std::make_shared<FinishCounter>();
    double finishSeconds = 0;
    double contentfulPaintSeconds = 0;
    for (auto _ : state) {
        if (!webView || !reusesView) {
            if (webView)
                webView->removeFromSuperview();
            webView = UIWebView::make(CGRectMake(0, 0, 375, 667));
            webView->setDelegate(counter);
            shared.window->addSubview(webView);
        } else {
            webView->loadHTMLString("", std::nullopt);
            GLibMainLoop::runUntil([&] { return !showsResultsGrey(*shared.desktop); }, 10);
        }
        int finishes = counter->finishes;
        auto start = std::chrono::steady_clock::now();
        std::optional<std::chrono::steady_clock::time_point> finished;
        webView->loadRequest(NSURLRequest(url));
        bool painted = GLibMainLoop::runUntil(
            [&] {
                if (!finished && counter->finishes > finishes)
                    finished = std::chrono::steady_clock::now();
                return showsResultsGrey(*shared.desktop);
            },
            20);
        auto elapsed = std::chrono::steady_clock::now() - start;
        if (!painted) {
            state.SkipWithError("the results page never showed");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(elapsed).count());
        GLibMainLoop::runUntil([&] { return counter->finishes > finishes; }, 20);
        finishSeconds
            += std::chrono::duration<double>(finished.value_or(std::chrono::steady_clock::now()) - start).count();
        contentfulPaintSeconds += std::atof(webView
                                                ->stringByEvaluatingJavaScriptFromString(
                                                    "var p = performance.getEntriesByName('first-contentful-paint')[0];"
                                                    " p ? p.startTime : 0")
                                                .c_str())
            / 1000;
    }
    if (state.iterations()) {
        state.counters["finish_ms"] = finishSeconds * 1000 / double(state.iterations());
        state.counters["webkit_fcp_ms"] = contentfulPaintSeconds * 1000 / double(state.iterations());
    }
    if (webView)
        webView->removeFromSuperview();
}

void FirstPaintOfLoopbackResultsPage(benchmark::State& state) { measureFirstPaint(state, false); }
BENCHMARK(FirstPaintOfLoopbackResultsPage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void FirstPaintOfLoopbackResultsPageInAViewWithAProcess(benchmark::State& state) { measureFirstPaint(state, true); }
BENCHMARK(FirstPaintOfLoopbackResultsPageInAViewWithAProcess)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

// What one look at the screen costs the first-paint measurement: the window rendered and its pixels read.
void ScreenPoll(benchmark::State& state)
{
    auto& shared = stage();
    for (auto _ : state)
        benchmark::DoNotOptimize(showsResultsGrey(*shared.desktop));
}
BENCHMARK(ScreenPoll)->Unit(benchmark::kMillisecond);

}

BENCHMARK_MAIN();
