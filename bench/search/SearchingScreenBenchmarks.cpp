// The searching screen's asset road against loopback servers that play the four engines: from the screen loading
// with a picture until the first upload has reached an engine, for a picture held in memory and for a photo file
// (its decode included). In between lie the full picture, the screen-sized preview, the border crop, the upload
// JPEG and the queue hops to the main thread.

#include "app/App.h"
#include "app/Config.h"
#include "photos/VDFileAsset.h"
#include "photos/VDImageAsset.h"
#include "platform/foundation/NSRunLoop.h"
#include "search/ImageEditing.h"
#include "search/SearchingViewController.h"
#include "tests/support/engine_server/EnginePlays.h"
#include "tests/support/engine_server/EngineServer.h"
#include "tests/support/engine_server/TestNetworkEnvironment.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>

namespace {

using Clock = std::chrono::steady_clock;

std::string& benchHome()
{
    static std::string home;
    return home;
}

// A photo-like picture (smooth gradients with fine detail), so the encoders have real work.
std::shared_ptr<UIImage> photo()
{
    static const auto image = [] {
        const int width = 4032;
        const int height = 3024;
        std::shared_ptr<uint8_t[]> bytes(new uint8_t[size_t(width) * height * 4]);
        for (int y = 0; y < height; ++y) {
            uint8_t* row = bytes.get() + size_t(y) * width * 4;
            for (int x = 0; x < width; ++x) {
                row[x * 4 + 0] = uint8_t(x / 16 + ((x * y) & 7));
                row[x * 4 + 1] = uint8_t(y / 12 + ((x ^ y) & 15));
                row[x * 4 + 2] = uint8_t((x + y) / 28);
                row[x * 4 + 3] = 0xFF;
            }
        }
        return UIImage::make(CGImage::makeNative(width, height, true, width * 4, bytes));
    }();
    return image;
}

const std::string& photoFile()
{
    static const std::string path = [] {
        std::string path = benchHome() + "/photo.jpg";
        UIImageJPEGRepresentation(*photo(), 0.9)->writeToFileAtomically(path);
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

struct Engines {
    std::shared_ptr<EngineServer> https { EngineServer::make(
        { .isSecure = true, .hostNames = { "lens.google.test", "www.bing.test" }, .playsEngines = false }) };
    std::shared_ptr<EngineServer> http { EngineServer::make({ .playsEngines = false }) };
    TestNetworkEnvironment network { { https->connectToRule("lens.google.test"), https->connectToRule("www.bing.test"),
        http->connectToRule("upload.zorvanta.test") } };

    Engines()
    {
        https->route("POST", "/v3/upload", [](const RecordedRequest&) {
            recordArrival();
            return EngineAnswer::redirect("https://lens.google.test/search?vsrid=bench");
        });
        https->route("POST", "/images/search", [](const RecordedRequest&) {
            recordArrival();
            return EngineAnswer::redirect("/images/search?view=detailv2&insightsToken=bench");
        });
        http->route("POST", "/upload", [](const RecordedRequest&) {
            recordArrival();
            return EngineAnswer::text("bench");
        });
    }
};

void PictureToFirstUpload(benchmark::State& state)
{
    static auto* engines = new Engines;
    (void)engines;
    bool fromFile = state.range(0) == 1;
    state.SetLabel(fromFile ? "photo file" : "picture in memory");
    auto picture = photo();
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

int main(int argc, char** argv)
{
    // Settings, cache and configuration go to a home of the benchmark's own, never the user's.
    std::string home = "/tmp/zorvanta-searching-bench-XXXXXX";
    if (!::mkdtemp(home.data()))
        return 1;
    benchHome() = home;
    ::setenv("ZORVANTA_DATA_DIR", home.c_str(), 1);
    PropertyListDictionary hosts = EnginePlays::engineHostsConfig();
    std::string config = home + "/config.plist";
    if (!PropertyListSerialization::xmlDataWithPropertyList(PropertyListValue(hosts)).writeToFileAtomically(config))
        return 1;
    ::setenv("ZORVANTA_CONFIG", config.c_str(), 1);
    Config::reload();
    NSRunLoop::adoptCurrentThreadAsMain();
    Searcher::setDeviceUserAgentSource([] { return std::string("Mozilla/5.0 (Zorvanta benchmark)"); });
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    return 0;
}
