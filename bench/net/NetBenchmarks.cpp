// What the network layer costs on top of libcurl: loads against the loopback engine server, done by
// the layer and, for comparison, by the curl command line (one process per batch, so its start-up
// counts; the layer's network thread is already running).

#include "platform/foundation/NSRunLoop.h"
#include "platform/net/NSMutableURLRequest.h"
#include "platform/net/NSURLConnection.h"
#include "tests/support/engine_server/EngineServer.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr int getCount = 200;
constexpr int uploadCount = 4;
constexpr size_t uploadLength = 40 * 1024;

EngineServer& server()
{
    static auto* server = [] {
        auto* made
            = new std::shared_ptr<EngineServer>(EngineServer::make({ .isSecure = false, .playsEngines = false }));
        (*made)->route("GET", "/small", EngineAnswer::text(std::string(200, 's')));
        (*made)->route("POST", "/upload", EngineAnswer::text("stored"));
        return made;
    }();
    return **server;
}

const std::string& uploadFile()
{
    static const std::string path = [] {
        std::string name = "/tmp/zorvanta-net-bench-upload-" + std::to_string(::getpid());
        FILE* file = std::fopen(name.c_str(), "wb");
        std::string bytes(uploadLength, 'u');
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
        return name;
    }();
    return path;
}

class CountingDelegate : public NSURLConnectionDataDelegate {
public:
    void connectionDidReceiveData(const std::shared_ptr<NSURLConnection>&, const NSData& data) override
    {
        bytes += data.length();
    }
    void connectionDidFinishLoading(const std::shared_ptr<NSURLConnection>&) override { ++finished; }
    void connectionDidFailWithError(const std::shared_ptr<NSURLConnection>&, const NSError&) override { ++failed; }

    int finished { 0 };
    int failed { 0 };
    uint64_t bytes { 0 };
};

NSURL url(const std::string& path) { return *NSURL::URLWithString(server().url(path)); }

int runCurl(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int status = -1;
    if (posix_spawnp(&pid, "curl", &actions, nullptr, argv.data(), environ) == 0)
        ::waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    return status;
}

void SmallGETs_Connection(benchmark::State& state)
{
    size_t connectionsBefore = server().connectionCount();
    NSURLRequest request(url("/small"));
    for (auto _ : state) {
        for (int i = 0; i < getCount; ++i) {
            auto delegate = std::make_shared<CountingDelegate>();
            NSURLConnection::connectionWithRequest(request, delegate);
            NSRunLoop::main().runUntil([&] { return delegate->finished + delegate->failed > 0; }, 30);
            if (delegate->finished != 1)
                state.SkipWithError("a load failed");
        }
    }
    state.SetItemsProcessed(state.iterations() * getCount);
    state.counters["new_connections"] = static_cast<double>(server().connectionCount() - connectionsBefore);
}
BENCHMARK(SmallGETs_Connection)->Unit(benchmark::kMillisecond)->UseRealTime();

void SmallGETs_Synchronous(benchmark::State& state)
{
    NSURLRequest request(url("/small"));
    for (auto _ : state) {
        for (int i = 0; i < getCount; ++i) {
            NSError error;
            if (!NSURLConnection::sendSynchronousRequest(request, nullptr, &error))
                state.SkipWithError("a load failed");
        }
    }
    state.SetItemsProcessed(state.iterations() * getCount);
}
BENCHMARK(SmallGETs_Synchronous)->Unit(benchmark::kMillisecond)->UseRealTime();

void SmallGETs_CurlCommandLine(benchmark::State& state)
{
    std::vector<std::string> arguments { "curl", "-s", "--fail" };
    for (int i = 0; i < getCount; ++i)
        arguments.push_back(server().url("/small"));
    for (auto _ : state) {
        if (runCurl(arguments) != 0)
            state.SkipWithError("curl failed");
    }
    state.SetItemsProcessed(state.iterations() * getCount);
}
BENCHMARK(SmallGETs_CurlCommandLine)->Unit(benchmark::kMillisecond)->UseRealTime();

// One GET: what the command line spends on starting up, to take off its batches.
void OneGET_CurlCommandLine(benchmark::State& state)
{
    std::vector<std::string> arguments { "curl", "-s", "--fail", server().url("/small") };
    for (auto _ : state) {
        if (runCurl(arguments) != 0)
            state.SkipWithError("curl failed");
    }
}
BENCHMARK(OneGET_CurlCommandLine)->Unit(benchmark::kMillisecond)->UseRealTime();

void FourConcurrentPOSTs_Connection(benchmark::State& state)
{
    NSMutableURLRequest request(url("/upload"));
    request.setHTTPMethod("POST");
    request.setValueForHTTPHeaderField("application/octet-stream", "Content-Type");
    request.setHTTPBody(NSData(std::vector<uint8_t>(uploadLength, 'u')));
    for (auto _ : state) {
        std::vector<std::shared_ptr<CountingDelegate>> delegates;
        for (int i = 0; i < uploadCount; ++i) {
            delegates.push_back(std::make_shared<CountingDelegate>());
            NSURLConnection::connectionWithRequest(request, delegates.back());
        }
        NSRunLoop::main().runUntil(
            [&] {
                for (auto& delegate : delegates) {
                    if (delegate->finished + delegate->failed == 0)
                        return false;
                }
                return true;
            },
            30);
        for (auto& delegate : delegates) {
            if (delegate->finished != 1)
                state.SkipWithError("an upload failed");
        }
    }
    state.SetBytesProcessed(state.iterations() * uploadCount * static_cast<int64_t>(uploadLength));
}
BENCHMARK(FourConcurrentPOSTs_Connection)->Unit(benchmark::kMillisecond)->UseRealTime();

void FourConcurrentPOSTs_CurlCommandLine(benchmark::State& state)
{
    std::vector<std::string> arguments { "curl", "-s", "--fail", "--parallel", "--parallel-immediate", "--parallel-max",
        "4", "-H", "Content-Type: application/octet-stream", "--data-binary", "@" + uploadFile() };
    for (int i = 0; i < uploadCount; ++i)
        arguments.push_back(server().url("/upload"));
    for (auto _ : state) {
        if (runCurl(arguments) != 0)
            state.SkipWithError("curl failed");
    }
    state.SetBytesProcessed(state.iterations() * uploadCount * static_cast<int64_t>(uploadLength));
}
BENCHMARK(FourConcurrentPOSTs_CurlCommandLine)->Unit(benchmark::kMillisecond)->UseRealTime();

}

int main(int argc, char** argv)
{
    // The loads' cache and cookies go to a home of the benchmark's own, never the user's.
    std::string home = "/tmp/zorvanta-net-bench-XXXXXX";
    if (!::mkdtemp(home.data()))
        return 1;
    ::setenv("ZORVANTA_DATA_DIR", home.c_str(), 1);
    NSRunLoop::adoptCurrentThreadAsMain();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::remove(uploadFile().c_str());
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    return 0;
}
