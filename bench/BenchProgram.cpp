#include "bench/BenchProgram.h"

#include "app/Config.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/PropertyList.h"
#include "search/Searcher.h"
#include "tests/support/engine_server/EnginePlays.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

namespace BenchProgram {

namespace {

    std::string& madeHome()
    {
        static std::string home;
        return home;
    }

    bool configure(const std::string& home, const std::function<bool()>& prepare)
    {
        ::setenv("ZORVANTA_DATA_DIR", home.c_str(), 1);
        std::string config = home + "/config.plist";
        if (!PropertyListSerialization::xmlDataWithPropertyList(PropertyListValue(EnginePlays::engineHostsConfig()))
                 .writeToFileAtomically(config))
            return false;
        ::setenv("ZORVANTA_CONFIG", config.c_str(), 1);
        Config::reload();
        NSRunLoop::adoptCurrentThreadAsMain();
        // The application reads the web view's agent once at start-up; a fixed one keeps WebKit out of this.
        Searcher::setDeviceUserAgentSource([] { return std::string("Mozilla/5.0 (Zorvanta benchmark)"); });
        return !prepare || prepare();
    }

}

int run(int argc, char** argv, std::string homeTemplate, const std::function<bool()>& prepare)
{
    // Settings, cache and configuration go to a home of the benchmark's own, never the user's.
    std::string home = std::move(homeTemplate);
    if (!::mkdtemp(home.data()))
        return 1;
    madeHome() = home;
    int exitCode = 1;
    if (configure(home, prepare)) {
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        exitCode = 0;
    }
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    return exitCode;
}

const std::string& home() { return madeHome(); }

}
