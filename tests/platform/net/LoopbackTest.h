#pragma once

#include "platform/foundation/NSRunLoop.h"
#include "platform/net/NSHTTPURLResponse.h"
#include "platform/net/NSURLCache.h"
#include "platform/net/NSURLConnection.h"
#include "tests/support/ScratchDirectory.h"
#include "tests/support/engine_server/EngineServer.h"
#include "tests/support/engine_server/TestNetworkEnvironment.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// Names the engine hosts that tests reach through connect-to rules; the HTTPS server's certificate
// is valid for them.
inline const std::vector<std::string> loopbackHostNames { "lens.engine.test", "upload.engine.test" };

// Writes down every callback it gets, in order, as short lines a test compares:
//   "send URL", "redirect STATUS URL", "response STATUS", "finish", "fail CODE".
// Data is counted, not listed.
class RecordingDelegate : public NSURLConnectionDataDelegate {
public:
    std::optional<NSURLRequest> connectionWillSendRequestRedirectResponse(
        const std::shared_ptr<NSURLConnection>& connection, const NSURLRequest& request,
        const std::shared_ptr<NSURLResponse>& redirectResponse) override
    {
        if (auto http = std::dynamic_pointer_cast<NSHTTPURLResponse>(redirectResponse))
            events.push_back("redirect " + std::to_string(http->statusCode()) + " " + request.URL().absoluteString());
        else
            events.push_back("send " + request.URL().absoluteString());
        if (redirectResponse && refusesRedirects) {
            if (cancelsOnRedirect)
                connection->cancel();
            isDone = true;
            return std::nullopt;
        }
        return request;
    }
    void connectionDidReceiveResponse(
        const std::shared_ptr<NSURLConnection>&, const std::shared_ptr<NSURLResponse>& received) override
    {
        response = received;
        auto http = std::dynamic_pointer_cast<NSHTTPURLResponse>(received);
        events.push_back("response " + (http ? std::to_string(http->statusCode()) : std::string("-")));
    }
    void connectionDidReceiveData(const std::shared_ptr<NSURLConnection>&, const NSData& data) override
    {
        ++dataCallbackCount;
        byteCount += data.length();
        if (keepsBody)
            body.append(data.stringView());
    }
    void connectionDidFinishLoading(const std::shared_ptr<NSURLConnection>&) override
    {
        events.push_back("finish");
        isDone = true;
    }
    void connectionDidFailWithError(const std::shared_ptr<NSURLConnection>&, const NSError& received) override
    {
        events.push_back("fail " + std::to_string(received.code));
        error = received;
        isDone = true;
    }

    bool refusesRedirects { false };
    bool cancelsOnRedirect { false };
    bool keepsBody { true };

    std::vector<std::string> events;
    std::shared_ptr<NSURLResponse> response;
    std::optional<NSError> error;
    std::string body;
    uint64_t byteCount { 0 };
    size_t dataCallbackCount { 0 };
    bool isDone { false };
};

// Each case gets its own home, its own URL cache, an HTTP and an HTTPS engine server on loopback, and
// connect-to rules that send the engine host names to the HTTPS one.
class LoopbackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        NSRunLoop::main().discardPendingWork();
        NSURLCache::setSharedURLCache(NSURLCache::make(1024 * 1024, 4 * 1024 * 1024));
    }

    void TearDown() override
    {
        NSRunLoop::main().discardPendingWork();
        NSURLCache::setSharedURLCache(nullptr);
    }

    EngineServer& server(bool isSecure) { return isSecure ? *https : *http; }

    std::shared_ptr<RecordingDelegate> load(const NSURLRequest& request, double timeoutSeconds = 30)
    {
        auto delegate = std::make_shared<RecordingDelegate>();
        auto connection = NSURLConnection::connectionWithRequest(request, delegate);
        EXPECT_TRUE(NSRunLoop::main().runUntil([&] { return delegate->isDone; }, timeoutSeconds))
            << request.URL().absoluteString();
        return delegate;
    }

    static NSURL url(const std::string& text)
    {
        auto url = NSURL::URLWithString(text);
        EXPECT_TRUE(url) << text;
        return url.value_or(*NSURL::URLWithString("http://invalid/"));
    }

    // Lets the main run loop take what the network thread still posts, so a test can see that
    // nothing more arrives.
    static void settle()
    {
        NSRunLoop::main().runUntil([] { return false; }, 0.1);
    }

    ScratchDirectory scratch;
    std::shared_ptr<EngineServer> http { EngineServer::make() };
    std::shared_ptr<EngineServer> https { EngineServer::make({ .isSecure = true, .hostNames = loopbackHostNames }) };
    TestNetworkEnvironment network { { https->connectToRule("lens.engine.test"),
        https->connectToRule("upload.engine.test") } };
};

// The cases that run over both schemes take the scheme as their parameter.
class LoopbackSchemeTest : public LoopbackTest, public ::testing::WithParamInterface<bool> {
protected:
    EngineServer& server() { return LoopbackTest::server(GetParam()); }
};

inline std::string schemeName(const ::testing::TestParamInfo<bool>& info) { return info.param ? "https" : "http"; }
