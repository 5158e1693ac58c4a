// The results browser over loopback servers that play the four engines, on the real clock with WebKit's views:
// from the lead engine's answer to the browser in view (and to the lead's page loaded), one frame of a page swipe
// (offset, page detection, layout, drawing), and a long press's image menu from the call to the sheet on screen.

#include "app/App.h"
#include "bench/BenchProgram.h"
#include "bench/LoopbackEngines.h"
#include "browser/results/WebObject.h"
#include "browser/results/WebViewController.h"
#include "editor/ScrollViewDelegate.h"
#include "imaging/Crop.h"
#include "photos/VDImageAsset.h"
#include "platform/graphics/CGBitmapContext.h"
#include "platform/host/DesktopApplication.h"
#include "platform/net/NSURLCache.h"
#include "platform/ui/UIAlertController.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UIViewAnimation.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/ViewRenderer.h"
#include "platform/web/GLibMainLoop.h"
#include "search/ImageEditing.h"
#include "search/Searcher.h"

#include <benchmark/benchmark.h>
#include <gtk/gtk.h>

#include <chrono>
#include <cmath>

namespace {

using Clock = std::chrono::steady_clock;

std::shared_ptr<UIImage> picture()
{
    auto context = CGBitmapContext::make(CGSizeMake(640, 480), true, 1);
    context->fillRect(CGRectMake(0, 0, 640, 480), UIColor::colorWithRGB255(40, 120, 40));
    context->fillRect(CGRectMake(0, 0, 213, 480), UIColor::colorWithRGB255(180, 40, 40));
    return context->image();
}

// Hears when the lead engine has answered, and when.
class Lead final : public SearcherDelegate {
public:
    void searcherDidFinish(const std::shared_ptr<Searcher>&) override { answeredAt = Clock::now(); }
    void searcherDidFailWithError(const std::shared_ptr<Searcher>&, const NSError&) override { failed = true; }
    std::optional<Clock::time_point> answeredAt;
    bool failed { false };
};

struct Stage {
    Stage()
    {
        window = UIWindow::make(UIScreen::mainScreen()->bounds());
        navigation = UINavigationController::make(UIViewController::make());
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        context = CGBitmapContext::make(UIScreen::mainScreen()->bounds().size, true, 2);
    }

    // A finished search of the picture on every engine.
    std::shared_ptr<ImageEditing> search(const std::shared_ptr<Lead>& lead)
    {
        auto image = picture();
        auto editing = ImageEditing::make();
        editing->setAsset(VDAsset::assetWithImage(image));
        editing->setOriginalImage(image);
        editing->setCrop(Crop::cropWithOriginalImage(image));
        editing->searchWithDelegate(lead);
        GLibMainLoop::runUntil([&] { return lead->answeredAt || lead->failed; }, 30);
        return editing;
    }

    // The browser over a finished search, pushed without animation and in view.
    std::shared_ptr<WebViewController> browserInView(const std::shared_ptr<Lead>& lead)
    {
        auto browser = WebViewController::make({ search(lead) });
        navigation->pushViewController(browser, false);
        GLibMainLoop::runUntil([&] { return browser->didAppear(); }, 30);
        return browser;
    }

    void leave(const std::shared_ptr<WebViewController>& browser)
    {
        navigation->popToRootViewControllerAnimated(false);
        browser->cleanup();
        GLibMainLoop::runUntil([] { return false; }, 0.05);
    }

    LoopbackEngines engines { { "lens.google.test", "www.bing.test", "yandex.test", "tineye.test" } };
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UINavigationController> navigation;
    std::shared_ptr<CGBitmapContext> context;
};

Stage& stage()
{
    static Stage* shared = new Stage;
    return *shared;
}

// From the lead's answer to the browser's first appearance (argument 0), or to the lead's page loaded in its web
// view (argument 1), the browser pushed without animation.
void LeadAnswerToBrowser(benchmark::State& state)
{
    auto& stage = ::stage();
    bool untilLoaded = state.range(0) == 1;
    state.SetLabel(untilLoaded ? "lead page loaded" : "browser in view");
    for (auto _ : state) {
        auto lead = std::make_shared<Lead>();
        auto editing = stage.search(lead);
        if (!lead->answeredAt) {
            state.SkipWithError("the lead engine did not answer");
            return;
        }
        auto browser = WebViewController::make({ editing });
        stage.navigation->pushViewController(browser, false);
        bool done = GLibMainLoop::runUntil(
            [&] {
                if (!browser->didAppear())
                    return false;
                if (!untilLoaded)
                    return true;
                auto web = browser->webs().front();
                return web->actualWebview() && !web->isLoading() && web->progress() >= 1.0;
            },
            30);
        auto end = Clock::now();
        if (!done) {
            state.SkipWithError("the browser did not come into view");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(end - *lead->answeredAt).count());
        stage.leave(browser);
    }
}
BENCHMARK(LeadAnswerToBrowser)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

// One frame of a swipe across the four pages: the pager moves a 60th of a page, the paging helper looks for a page
// change, and the screen is laid out and drawn.
void PageSwipeFrame(benchmark::State& state)
{
    auto& stage = ::stage();
    auto lead = std::make_shared<Lead>();
    auto browser = stage.browserInView(lead);
    GLibMainLoop::runUntil([] { return false; }, 1.0);
    auto& pager = *browser->scrollView();
    double pageWidth = pager.bounds().size.width;
    auto root = stage.navigation->view();
    int step = 0;
    for (auto _ : state) {
        step = (step + 1) % 360;
        double x = step < 180 ? step : 360 - step;
        browser->scrollViewDelegate()->scrollViewDidEndDraggingWillDecelerate(pager, true);
        pager.setContentOffset(CGPointMake(std::round(x * pageWidth / 60), 0));
        root->layoutIfNeeded();
        ViewRenderer::renderInContext(*root, *stage.context);
        benchmark::ClobberMemory();
    }
    stage.leave(browser);
}
BENCHMARK(PageSwipeFrame)->Unit(benchmark::kMillisecond);

// A long press's menu: from showImageOptions to the sheet laid out on screen, for an image the cache holds (its
// bytes decoded for the size line), an embedded data image, and an image that is neither (a HEAD probe starts).
void LongPressToMenu(benchmark::State& state)
{
    auto& stage = ::stage();
    auto lead = std::make_shared<Lead>();
    auto browser = stage.browserInView(lead);
    UIViewAnimation::setAnimationsEnabled(false);
    auto bytes = *UIImageJPEGRepresentation(*picture(), 0.8);
    std::string cached = "https://lens.google.test/images/bench-cached.jpg";
    App::cacheData(bytes, *NSURL::URLWithString(cached), "image/jpeg");
    std::string embedded
        = "data:image/"
          "png;base64,"
          "iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAYAAABytg0kAAAAFklEQVR42mP8z8Dwn4GBgYGJAQoAAB0aAgGW8mJfAAAAAElFTkSuQmCC";
    const std::string* urls[] = { &cached, &embedded, nullptr };
    std::string uncached = "https://lens.google.test/images/one.jpg";
    urls[2] = &uncached;
    const char* labels[] = { "cached image", "embedded image", "image not cached" };
    int which = int(state.range(0));
    state.SetLabel(labels[which]);
    auto web = browser->web();
    web->setTouchedImageURL(NSURL::URLWithString(*urls[which]));
    for (auto _ : state) {
        browser->showImageOptions(CGRectMake(100, 200, 1, 1));
        auto menu = browser->presentedViewController();
        if (!menu) {
            state.SkipWithError("no menu");
            break;
        }
        menu->view()->layoutIfNeeded();
        state.PauseTiming();
        menu->dismissViewControllerAnimated(false);
        GLibMainLoop::runUntil([&] { return !browser->presentedViewController(); }, 5);
        state.ResumeTiming();
    }
    UIViewAnimation::setAnimationsEnabled(true);
    stage.leave(browser);
}
BENCHMARK(LongPressToMenu)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

}

int main(int argc, char** argv)
{
    return BenchProgram::run(argc, argv, "/tmp/zorvanta-results-browser-bench-XXXXXX", [] {
        for (const char* key : { kZTGoogleEnabled, kZTBingEnabled, kZTYandexEnabled, kZTTineyeEnabled })
            App::userDefaults()->setBool(key, true);
        NSURLCache::setSharedURLCache(NSURLCache::make(4 * 1024 * 1024, 16 * 1024 * 1024));
        DesktopApplication::chooseRenderer();
        if (!gtk_init_check())
            return false;
        GLibMainLoop::attachMainRunLoop();
        return true;
    });
}
