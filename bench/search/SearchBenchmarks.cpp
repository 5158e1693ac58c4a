// The search of one 4032 x 3024 picture at the default upload size, against loopback servers that
// play the four engines: the time from searchWithDelegate until the last of the four uploads has
// reached its server, each engine's arrival, and the two picture steps of the upload JPEG on their own.

#include "app/App.h"
#include "app/Config.h"
#include "platform/foundation/NSRunLoop.h"
#include "search/ImageEditing.h"
#include "tests/support/engine_server/EnginePlays.h"
#include "tests/support/engine_server/EngineServer.h"
#include "tests/support/engine_server/TestNetworkEnvironment.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>

namespace {

using Clock = std::chrono::steady_clock;

// A photo-like picture (smooth gradients with fine detail), so the encoder has real work.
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

// When each engine's upload reached its server, since the search began.
class Arrivals {
public:
    void reset(Clock::time_point start)
    {
        std::lock_guard guard(m_lock);
        m_start = start;
        m_times.clear();
    }
    void record(const std::string& engine)
    {
        std::lock_guard guard(m_lock);
        m_times[engine] = std::chrono::duration<double>(Clock::now() - m_start).count();
    }
    std::map<std::string, double> times() const
    {
        std::lock_guard guard(m_lock);
        return m_times;
    }

private:
    mutable std::mutex m_lock;
    Clock::time_point m_start;
    std::map<std::string, double> m_times;
};

Arrivals& arrivals()
{
    static auto* shared = new Arrivals;
    return *shared;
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
            arrivals().record("google");
            return EngineAnswer::redirect("https://lens.google.test/search?vsrid=bench");
        });
        https->route("POST", "/images/search", [](const RecordedRequest&) {
            arrivals().record("bing");
            return EngineAnswer::redirect("/images/search?view=detailv2&insightsToken=bench");
        });
        http->route("POST", "/upload", [](const RecordedRequest& request) {
            arrivals().record(request.queryValue("site").value_or("?"));
            return EngineAnswer::text("bench");
        });
    }
};

class LeadDelegate : public SearcherDelegate {
public:
    void searcherDidFinish(const std::shared_ptr<Searcher>&) override { hasOutcome = true; }
    void searcherDidFailWithError(const std::shared_ptr<Searcher>&, const NSError&) override
    {
        hasOutcome = true;
        failed = true;
    }
    bool hasOutcome { false };
    bool failed { false };
};

void ResizeForUpload(benchmark::State& state)
{
    auto image = photo();
    for (auto _ : state)
        benchmark::DoNotOptimize(ImageEditing::uploadImageForImage(image, 320));
}
BENCHMARK(ResizeForUpload)->Unit(benchmark::kMillisecond)->UseRealTime();

void EncodeUploadJPEG(benchmark::State& state)
{
    auto upload = ImageEditing::uploadImageForImage(photo(), 320);
    for (auto _ : state)
        benchmark::DoNotOptimize(UIImageJPEGRepresentation(*upload, ImageEditing::uploadCompressionQuality));
}
BENCHMARK(EncodeUploadJPEG)->Unit(benchmark::kMillisecond)->UseRealTime();

void SearchToLastUpload(benchmark::State& state)
{
    static auto* engines = new Engines;
    auto image = photo();
    std::map<std::string, double> totals;
    size_t connectionsBefore = engines->https->connectionCount() + engines->http->connectionCount();
    for (auto _ : state) {
        auto editing = ImageEditing::make();
        editing->setOriginalImage(image);
        editing->setCrop(Crop::cropWithOriginalImage(image));
        auto delegate = std::make_shared<LeadDelegate>();
        Clock::time_point start = Clock::now();
        arrivals().reset(start);
        editing->searchWithDelegate(delegate);
        bool isDone = NSRunLoop::main().runUntil(
            [&] {
                if (!delegate->hasOutcome || arrivals().times().size() < 4)
                    return false;
                for (size_t i = 1; i < editing->searchers().size(); ++i) {
                    if (!editing->searchers()[i]->resultsURL() && editing->errors().size() < i)
                        return false;
                }
                return true;
            },
            30);
        auto times = arrivals().times();
        if (!isDone || delegate->failed || times.size() != 4) {
            state.SkipWithError("the search did not reach all four engines");
            return;
        }
        double last = 0;
        for (const auto& [engine, seconds] : times) {
            totals[engine] += seconds;
            last = std::max(last, seconds);
        }
        state.SetIterationTime(last);
        state.counters["jpeg_bytes"] = double(editing->imageData()->length());
    }
    for (const auto& [engine, seconds] : totals)
        state.counters[engine + "_ms"] = benchmark::Counter(seconds * 1000 / double(state.iterations()));
    size_t connections = engines->https->connectionCount() + engines->http->connectionCount() - connectionsBefore;
    state.counters["connections"] = benchmark::Counter(double(connections) / double(state.iterations()));
}
BENCHMARK(SearchToLastUpload)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(30);

}

int main(int argc, char** argv)
{
    // Settings, cache and configuration go to a home of the benchmark's own, never the user's.
    std::string home = "/tmp/zorvanta-search-bench-XXXXXX";
    if (!::mkdtemp(home.data()))
        return 1;
    ::setenv("ZORVANTA_DATA_DIR", home.c_str(), 1);
    PropertyListDictionary hosts = EnginePlays::engineHostsConfig();
    std::string config = home + "/config.plist";
    if (!PropertyListSerialization::xmlDataWithPropertyList(PropertyListValue(hosts)).writeToFileAtomically(config))
        return 1;
    ::setenv("ZORVANTA_CONFIG", config.c_str(), 1);
    Config::reload();
    NSRunLoop::adoptCurrentThreadAsMain();
    // The application reads the web view's agent once at start-up; a fixed one keeps WebKit out of this.
    Searcher::setDeviceUserAgentSource([] { return std::string("Mozilla/5.0 (Zorvanta benchmark)"); });
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    return 0;
}
