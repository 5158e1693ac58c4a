// The searching screen's asset road against loopback servers that play the four engines: from the screen loading
// with a picture until the first upload has reached an engine, for a picture held in memory and for a photo file
// (its decode included). In between lie the full picture, the screen-sized preview, the border crop, the upload
// JPEG and the queue hops to the main thread.

#include "bench/BenchProgram.h"
#include "bench/ImagingFixtures.h"
#include "bench/search/SearchBench.h"
#include "photos/VDFileAsset.h"
#include "photos/VDImageAsset.h"
#include "platform/foundation/NSRunLoop.h"
#include "search/ImageEditing.h"
#include "search/SearchingViewController.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

const std::string& photoFile()
{
    static const std::string path = [] {
        std::string path = BenchProgram::home() + "/photo.jpg";
        UIImageJPEGRepresentation(*ImagingFixtures::detailedGradients(), 0.9)->writeToFileAtomically(path);
        return path;
    }();
    return path;
}

// The moment the first upload of a search was at a server: the whole request, which for the 3.6 KB JPEG is its
// first byte within a fraction of a millisecond.
std::atomic<int64_t> firstArrival { 0 };

void recordArrival()
{
    int64_t now = Clock::now().time_since_epoch().count();
    int64_t none = 0;
    firstArrival.compare_exchange_strong(none, now);
}

void PictureToFirstUpload(benchmark::State& state)
{
    static auto* engines = new SearchBench::Engines([](const std::string&) { recordArrival(); });
    (void)engines;
    bool fromFile = state.range(0) == 1;
    state.SetLabel(fromFile ? "photo file" : "picture in memory");
    auto picture = ImagingFixtures::detailedGradients();
    const std::string& path = photoFile();
    for (auto _ : state) {
        firstArrival = 0;
        Clock::time_point start = Clock::now();
        std::shared_ptr<VDAsset> asset = fromFile
            ? std::shared_ptr<VDAsset>(VDAsset::assetWithFileURL(NSURL::fileURLWithPath(path)))
            : std::shared_ptr<VDAsset>(VDAsset::assetWithImage(picture));
        auto screen = SearchingViewController::make();
        screen->setAsset(asset);
        screen->view();
        bool arrived = NSRunLoop::main().runUntil([] { return firstArrival.load() != 0; }, 30);
        if (!arrived) {
            state.SkipWithError("no upload reached the engines");
            return;
        }
        state.SetIterationTime(
            std::chrono::duration<double>(Clock::time_point(Clock::duration(firstArrival.load())) - start).count());
        // The rest of the search is not measured: the next picture starts on a quiet network.
        screen->searchCancel();
        NSRunLoop::main().runUntil([] { return false; }, 0.05);
    }
}
BENCHMARK(PictureToFirstUpload)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

}

int main(int argc, char** argv) { return BenchProgram::run(argc, argv, "/tmp/zorvanta-searching-bench-XXXXXX"); }
