/*
 * Points the engine configuration at loopback servers for the length of one editor test. SetUp
 * runs the base set-up, then replaces the shared URL cache, the configuration, the device user
 * agent and the URL opener, all shared by the whole process. TearDown lets the loop run on, takes
 * the editor down, and only then puts the cache, the user agent source and the configuration back.
 */
#pragma once

#include "app/Config.h"
#include "platform/foundation/PropertyList.h"
#include "platform/net/NSURLCache.h"
#include "search/Searcher.h"
#include "tests/editor/EditViewControllerTest.h"
#include "tests/support/ScratchDirectory.h"
#include "tests/support/engine_server/EnginePlays.h"
#include "tests/support/engine_server/EngineServer.h"
#include "tests/support/engine_server/TestNetworkEnvironment.h"

#include <cstdlib>

// The editor before loopback servers playing the engines (HTTPS for Google and Bing, HTTP for the upload server),
// with Google alone enabled and the URLs opened outside recorded.
class EditorLoopbackTest : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        NSURLCache::setSharedURLCache(NSURLCache::make(4 * 1024 * 1024, 16 * 1024 * 1024));
        std::string path = scratch.file("config.plist");
        ASSERT_TRUE(PropertyListSerialization::xmlDataWithPropertyList(EnginePlays::engineHostsConfig())
                        .writeToFileAtomically(path));
        ::setenv("ZORVANTA_CONFIG", path.c_str(), 1);
        // The reload has to follow both the written file and the variable, since the variable is
        // what names the file.
        Config::reload();
        Searcher::setDeviceUserAgentSource([] { return std::string("Mozilla/5.0 (Linux; Zorvanta test device)"); });
        for (const char* engine : { kZTBingEnabled, kZTYandexEnabled, kZTTineyeEnabled })
            App::userDefaults()->setBool(engine, false);
        UIApplication::sharedApplication()->setURLOpener([this](const NSURL& url) {
            opened.push_back(url.absoluteString());
            return true;
        });
    }
    // After the subclass has stopped its searches.
    void TearDown() override
    {
        // The condition is never true, so the loop runs its full 0.3 and pending work can finish
        // while the editor still exists.
        loop.runUntil([] { return false; }, 0.3);
        EditorTest::TearDown();
        Searcher::setDeviceUserAgentSource(nullptr);
        ::unsetenv("ZORVANTA_CONFIG");
        // Reloaded after the variable is gone, so that the scratch file is no longer the source.
        Config::reload();
        NSURLCache::setSharedURLCache(nullptr);
    }

    ScratchDirectory scratch;
    std::shared_ptr<EngineServer> https { EngineServer::make(
        { .isSecure = true, .hostNames = { "lens.google.test", "www.bing.test" } }) };
    std::shared_ptr<EngineServer> http { EngineServer::make() };
    // Members are built in the order of declaration, so both servers must stand above this one,
    // which asks them for their connect rules.
    TestNetworkEnvironment network { { https->connectToRule("lens.google.test"), https->connectToRule("www.bing.test"),
        http->connectToRule("upload.zorvanta.test") } };
    std::vector<std::string> opened;
};
