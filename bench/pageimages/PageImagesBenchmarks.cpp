// The page-images grid against a loopback gallery page of 200 images: from the grid loading with the page's URL
// until its first thumbnail is in (the page load in an off-screen WebKit view through its proxy, the first
// extraction, the first downloads and their scaling), and until all 200 are in, four downloads at a time.
// Run under a display (scripts/with-display).

#include "bench/BenchProgram.h"
#include "browser/ImageDownload.h"
#include "browser/pageimages/PageImagesViewController.h"
#include "platform/net/NSURLCache.h"
#include "platform/web/GLibMainLoop.h"
#include "platform/web/WebKitEnvironment.h"
#include "tests/support/engine_server/EngineServer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t galleryCount = 200;

bool hasThumbnail(const PageImagesViewController& grid)
{
    for (const auto& entry : grid.images()) {
        auto* download = std::get_if<std::shared_ptr<ImageDownload>>(&entry);
        if (download && (*download)->thumbnail())
            return true;
    }
    return false;
}

void GalleryOf200(benchmark::State& state)
{
    static auto* server = new std::shared_ptr<EngineServer>(EngineServer::make());
    bool untilAll = state.range(0) == 1;
    state.SetLabel(untilAll ? "all 200 thumbnails" : "first thumbnail");
    NSURL page = *NSURL::URLWithString((*server)->url("/gallery/" + std::to_string(galleryCount) + ".html"));
    for (auto _ : state) {
        // Nothing comes from the cache: every picture crosses the loopback network.
        NSURLCache::setSharedURLCache(NSURLCache::make(0, 0));
        Clock::time_point start = Clock::now();
        auto grid = PageImagesViewController::initWithURL(page);
        grid->view()->setFrame(CGRectMake(0, 0, 375, 667));
        bool done = GLibMainLoop::runUntil(
            [&] { return untilAll ? size_t(grid->imagesDownloadedCount()) == galleryCount : hasThumbnail(*grid); },
            120);
        if (!done) {
            state.SkipWithError("the grid did not get its thumbnails");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        grid->willMoveToParentViewController(nullptr);
        grid.reset();
        GLibMainLoop::runUntil([] { return false; }, 0.1);
    }
}
BENCHMARK(GalleryOf200)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

}

int main(int argc, char** argv)
{
    return BenchProgram::run(argc, argv, "/tmp/zorvanta-page-images-bench-XXXXXX", [] {
        // GTK's accessibility bridge needs a session bus that a benchmark run has not.
        ::setenv("GTK_A11Y", "none", 0);
        if (!WebKitEnvironment::isAvailable())
            return false;
        GLibMainLoop::attachMainRunLoop();
        return true;
    });
}
