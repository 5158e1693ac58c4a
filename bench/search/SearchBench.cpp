#include "bench/search/SearchBench.h"

namespace SearchBench {

Engines::Engines(std::function<void(const std::string& engine)> arrived)
    : LoopbackEngines({ "lens.google.test", "www.bing.test" }, false)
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

}
