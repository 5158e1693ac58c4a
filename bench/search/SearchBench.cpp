#include "bench/search/SearchBench.h"

#include "app/Config.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/PropertyList.h"
#include "search/Searcher.h"
#include "tests/support/engine_server/EnginePlays.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

namespace SearchBench {

namespace {

    std::string& madeHome()
    {
        static std::string home;
        return home;
    }

}

Engines::Engines(std::function<void(const std::string& engine)> arrived)
    : https(EngineServer::make(
        { .isSecure = true, .hostNames = { "lens.google.test", "www.bing.test" }, .playsEngines = false }))
    , http(EngineServer::make({ .playsEngines = false }))
    , network({ https->connectToRule("lens.google.test"), https->connectToRule("www.bing.test"),
          http->connectToRule("upload.zorvanta.test") })
{
    https->route("POST", "/v3/upload", [arrived](const RecordedRequest&) {
        arrived("google");
        return EngineAnswer::redirect("https://lens.google.test/search?vsrid=bench");
    });
    https->route("POST", "/images/search", [arrived](const RecordedRequest&) {
        arrived("bing");
        return EngineAnswer::redirect("/images/search?view=detailv2&insightsToken=bench");
    });
    http->route("POST", "/upload", [arrived](const RecordedRequest& request) {
        arrived(request.queryValue("site").value_or("?"));
        return EngineAnswer::text("bench");
    });
}

int run(int argc, char** argv, std::string homeTemplate)
{
    // Settings, cache and configuration go to a home of the benchmark's own, never the user's.
    std::string home = std::move(homeTemplate);
    if (!::mkdtemp(home.data()))
        return 1;
    madeHome() = home;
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

const std::string& home() { return madeHome(); }

}
