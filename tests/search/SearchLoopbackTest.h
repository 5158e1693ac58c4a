#pragma once

#include "app/App.h"
#include "app/Config.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/net/NSURLCache.h"
#include "search/ImageEditing.h"
#include "search/Searcher.h"
#include "tests/support/ScratchDirectory.h"
#include "tests/support/engine_server/EnginePlays.h"
#include "tests/support/engine_server/EngineServer.h"
#include "tests/support/engine_server/TestNetworkEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

// Writes down each outcome it is told of, in order.
class RecordingSearcherDelegate : public SearcherDelegate {
public:
    struct Outcome {
        std::shared_ptr<Searcher> searcher;
        std::optional<NSError> error;
    };

    void searcherDidFinish(const std::shared_ptr<Searcher>& searcher) override { outcomes.push_back({ searcher, {} }); }
    void searcherDidFailWithError(const std::shared_ptr<Searcher>& searcher, const NSError& error) override
    {
        outcomes.push_back({ searcher, error });
    }

    std::vector<Outcome> outcomes;
};

// Each case has its own home, settings and URL cache, and two loopback servers playing the
// engines: HTTPS for the Google Lens and Bing hosts, plain HTTP for the private upload server.
// The engine hosts are configuration values that name them.
class SearchLoopbackTest : public testing::Test {
protected:
    static constexpr char deviceUserAgent[] = "Mozilla/5.0 (Linux; Zorvanta test device) AppleWebKit/605.1.15";

    void SetUp() override
    {
        NSRunLoop::main().discardPendingWork();
        App::resetUserDefaultsForTesting();
        NSURLCache::setSharedURLCache(NSURLCache::make(4 * 1024 * 1024, 16 * 1024 * 1024));
        configure({});
        Searcher::setDeviceUserAgentSource([] { return std::string(deviceUserAgent); });
    }

    void TearDown() override
    {
        settle();
        NSRunLoop::main().discardPendingWork();
        Searcher::setDeviceUserAgentSource(nullptr);
        unsetenv("ZORVANTA_CONFIG");
        Config::reload();
        NSURLCache::setSharedURLCache(nullptr);
        App::resetUserDefaultsForTesting();
    }

    // The engine hosts, with some of them replaced.
    void configure(const PropertyListDictionary& changes)
    {
        PropertyListDictionary hosts = EnginePlays::engineHostsConfig();
        for (const auto& [key, value] : changes)
            hosts.insert_or_assign(key, value);
        std::string path = scratch.file("config.plist");
        ASSERT_TRUE(
            PropertyListSerialization::xmlDataWithPropertyList(PropertyListValue(hosts)).writeToFileAtomically(path));
        setenv("ZORVANTA_CONFIG", path.c_str(), 1);
        Config::reload();
    }

    // Lets the main run loop take what the network thread still posts, so that a test can see
    // that nothing more arrives.
    static void settle(double seconds = 0.2)
    {
        NSRunLoop::main().runUntil([] { return false; }, seconds);
    }

    static bool runUntil(const std::function<bool()>& done, double seconds = 60)
    {
        return NSRunLoop::main().runUntil(done, seconds);
    }

    ScratchDirectory scratch;
    std::shared_ptr<EngineServer> https { EngineServer::make(
        { .isSecure = true, .hostNames = { "lens.google.test", "www.bing.test" } }) };
    std::shared_ptr<EngineServer> http { EngineServer::make() };
    TestNetworkEnvironment network { { https->connectToRule("lens.google.test"), https->connectToRule("www.bing.test"),
        http->connectToRule("upload.zorvanta.test") } };
};
