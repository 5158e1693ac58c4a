#pragma once

#include "platform/foundation/NSRunLoop.h"
#include "platform/net/NSURLCache.h"
#include "platform/ui/UIApplication.h"
#include "platform/web/GLibMainLoop.h"
#include "platform/web/WebKitEnvironment.h"
#include "tests/support/ScratchDirectory.h"
#include "tests/support/engine_server/EngineServer.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// A test with a real off-screen WebKit page and the loopback server: its own home, a fresh URL cache, and the main
// run loop driven from GLib on the real clock.
class LoopbackPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GLibMainLoop::attachMainRunLoop();
        NSRunLoop::main().discardPendingWork();
        NSURLCache::setSharedURLCache(NSURLCache::make(16 * 1024 * 1024, 64 * 1024 * 1024));
        UIApplication::sharedApplication()->resetForTesting();
        ASSERT_TRUE(WebKitEnvironment::isAvailable()) << "page tests need a display";
    }

    void TearDown() override
    {
        runFor(0.1);
        server->stop();
        NSRunLoop::main().discardPendingWork();
        NSURLCache::setSharedURLCache(nullptr);
        UIApplication::sharedApplication()->resetForTesting();
    }

    static bool runUntil(const std::function<bool()>& done, double seconds = 30)
    {
        return GLibMainLoop::runUntil(done, seconds);
    }
    static void runFor(double seconds)
    {
        GLibMainLoop::runUntil([] { return false; }, seconds);
    }
    NSURL serverURL(const std::string& path) const { return *NSURL::URLWithString(server->url(path)); }

    ScratchDirectory home;
    std::shared_ptr<EngineServer> server { EngineServer::make() };
};
