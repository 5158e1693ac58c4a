// The search of one 4032 x 3024 picture at the default upload size, against loopback servers that
// play the four engines: the time from searchWithDelegate until the last of the four uploads has
// reached its server, each engine's arrival, and the two picture steps of the upload JPEG on their own.

#include "bench/BenchProgram.h"
#include "bench/ImagingFixtures.h"
#include "bench/search/SearchBench.h"
#include "platform/foundation/NSRunLoop.h"
#include "search/ImageEditing.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <mutex>

namespace {

using Clock = std::chrono::steady_clock;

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
    auto image = ImagingFixtures::detailedGradients();
    for (auto _ : state)
        benchmark::DoNotOptimize(ImageEditing::uploadImageForImage(image, 320));
}
BENCHMARK(ResizeForUpload)->Unit(benchmark::kMillisecond)->UseRealTime();

void EncodeUploadJPEG(benchmark::State& state)
{
    auto upload = ImageEditing::uploadImageForImage(ImagingFixtures::detailedGradients(), 320);
    for (auto _ : state)
        benchmark::DoNotOptimize(UIImageJPEGRepresentation(*upload, ImageEditing::uploadCompressionQuality));
}
BENCHMARK(EncodeUploadJPEG)->Unit(benchmark::kMillisecond)->UseRealTime();

void SearchToLastUpload(benchmark::State& state)
{
    static auto* engines = new SearchBench::Engines([](const std::string& engine) { arrivals().record(engine); });
    auto image = ImagingFixtures::detailedGradients();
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

int main(int argc, char** argv) { return BenchProgram::run(argc, argv, "/tmp/zorvanta-search-bench-XXXXXX"); }
