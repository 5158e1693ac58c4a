#include "tests/platform/web/WebViewTestSupport.h"

#include "platform/net/NSURLError.h"
#include "platform/web/ConnectToProxy.h"
#include "tests/support/engine_server/TestNetworkEnvironment.h"

TEST(ConnectToProxyTests, RulesSendTheirHostAndPortElsewhereAndLeaveTheRestAlone)
{
    auto& proxy = ConnectToProxy::shared();
    EXPECT_NE(proxy.port(), 0);
    proxy.setRules({ "www.engine.test:443:127.0.0.1:4443", "Plain.Engine.test:80:127.0.0.2:8080", "broken",
        "[::1]:443:[::1]:9443" });
    struct Case {
        const char* host;
        uint16_t port;
        const char* toHost;
        uint16_t toPort;
    };
    for (Case c :
        { Case { "www.engine.test", 443, "127.0.0.1", 4443 }, Case { "WWW.ENGINE.TEST", 443, "127.0.0.1", 4443 },
            Case { "www.engine.test", 80, "www.engine.test", 80 }, Case { "plain.engine.test", 80, "127.0.0.2", 8080 },
            Case { "engine.test", 443, "engine.test", 443 }, Case { "::1", 443, "::1", 9443 } }) {
        auto destination = proxy.destinationFor(c.host, c.port);
        EXPECT_EQ(destination.host, c.toHost) << c.host;
        EXPECT_EQ(destination.port, c.toPort) << c.host;
    }
    EXPECT_EQ(ConnectToProxy::ruleHost("WWW.Engine.test:443:127.0.0.1:4443"), "www.engine.test");
    EXPECT_EQ(ConnectToProxy::ruleHost("no rule"), "");
    proxy.setRules({});
}

using WebKitConnectToTests = WebViewTest;

TEST_F(WebKitConnectToTests, EngineHostsReachTheLoopbackServersOnlyUnderTheTestSettings)
{
    auto secure = EngineServer::make({ .isSecure = true, .hostNames = { "www.engine.test" }, .playsEngines = false });
    secure->route("GET", "/results", EngineAnswer::html("<title>secure results</title>"));
    server->route("GET", "/plain", EngineAnswer::html("<title>plain results</title>"));
    NSURL secureURL = *NSURL::URLWithString("https://www.engine.test/results");
    NSURL plainURL = *NSURL::URLWithString("http://plain.engine.test/plain");

    view->loadRequest(NSURLRequest(secureURL));
    ASSERT_TRUE(runUntil([&] { return delegate->hasEnded(); }));
    ASSERT_EQ(delegate->errors.size(), 1u) << "no name service knows the engine host";
    EXPECT_EQ(secure->requestCount(), 0u);

    {
        TestNetworkEnvironment environment(
            { secure->connectToRule("www.engine.test"), server->connectToRule("plain.engine.test") });
        int finishes = delegate->finishCount;
        view->loadRequest(NSURLRequest(secureURL));
        ASSERT_TRUE(runUntil([&] { return delegate->finishCount > finishes || delegate->errors.size() > 1; }));
        EXPECT_EQ(delegate->errors.size(), 1u);
        EXPECT_EQ(evaluate("document.title"), "secure results");
        ASSERT_EQ(secure->requestCount(), 1u);
        EXPECT_EQ(secure->lastRequest()->header("Host"), "www.engine.test");

        finishes = delegate->finishCount;
        view->loadRequest(NSURLRequest(plainURL));
        ASSERT_TRUE(runUntil([&] { return delegate->finishCount > finishes || delegate->errors.size() > 1; }));
        EXPECT_EQ(evaluate("document.title"), "plain results");
        EXPECT_EQ(server->lastRequest()->header("Host"), "plain.engine.test");
    }

    // Without the settings the session connects as before.
    size_t failures = delegate->errors.size();
    view->loadRequest(NSURLRequest(*NSURL::URLWithString("http://plain.engine.test/plain?again")));
    ASSERT_TRUE(runUntil([&] { return delegate->errors.size() > failures; }));
    secure->stop();
}
