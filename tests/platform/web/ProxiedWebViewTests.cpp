#include "tests/platform/web/WebViewTestSupport.h"

#include "platform/net/NSURLConnection.h"
#include "platform/net/NSURLProtocol.h"
#include "platform/web/ProxiedWebView.h"
#include "tests/support/engine_server/SamplePictures.h"

#include <algorithm>
#include <map>

namespace {

// Takes the requests of one proxied view and loads them again itself, writing down what each one brought.
class ViewRequestsClass final : public NSURLProtocolClass, public std::enable_shared_from_this<ViewRequestsClass> {
public:
    explicit ViewRequestsClass(std::string identifier)
        : m_identifier(std::move(identifier))
    {
    }

    bool canInitWithRequest(const NSURLRequest& request) override
    {
        auto mark = NSURLProtocol::propertyForKey(WebViewLoadingProxy::requestPropertyKey, request);
        return mark && mark->get<std::string>() && *mark->get<std::string>() == m_identifier;
    }
    std::shared_ptr<NSURLProtocol> protocolWithRequest(
        const NSURLRequest&, std::shared_ptr<NSURLProtocolClient>) override;

    std::vector<std::string> typesBeforeBody;
    std::map<std::string, uint64_t> bytesByPath;
    std::vector<std::string> stoppedPaths;

private:
    std::string m_identifier;
};

class ViewRequest final : public NSURLProtocol, public NSURLConnectionDataDelegate {
public:
    ViewRequest(const NSURLRequest& request, std::shared_ptr<NSURLProtocolClient> client,
        std::shared_ptr<ViewRequestsClass> owner)
        : NSURLProtocol(request, std::move(client))
        , m_owner(std::move(owner))
    {
    }

    void startLoading() override
    {
        NSMutableURLRequest copy(request());
        NSURLProtocol::removePropertyForKey(WebViewLoadingProxy::requestPropertyKey, copy);
        m_connection = NSURLConnection::connectionWithRequest(
            copy, std::dynamic_pointer_cast<NSURLConnectionDataDelegate>(shared_from_this()));
    }
    void stopLoading() override
    {
        if (auto connection = std::exchange(m_connection, nullptr)) {
            m_owner->stoppedPaths.push_back(request().URL().path());
            connection->cancel();
        }
    }

    std::optional<NSURLRequest> connectionWillSendRequestRedirectResponse(const std::shared_ptr<NSURLConnection>&,
        const NSURLRequest& request, const std::shared_ptr<NSURLResponse>& redirectResponse) override
    {
        if (redirectResponse)
            client()->URLProtocolWasRedirectedToRequest(*this, request, redirectResponse);
        return request;
    }
    void connectionDidReceiveResponse(
        const std::shared_ptr<NSURLConnection>&, const std::shared_ptr<NSURLResponse>& response) override
    {
        m_owner->typesBeforeBody.push_back(request().URL().path() + " " + response->MIMEType().value_or("-"));
        client()->URLProtocolDidReceiveResponse(*this, response, NSURLCacheStoragePolicy::allowed);
    }
    void connectionDidReceiveData(const std::shared_ptr<NSURLConnection>&, const NSData& data) override
    {
        m_owner->bytesByPath[request().URL().path()] += data.length();
        client()->URLProtocolDidLoadData(*this, data);
    }
    void connectionDidFinishLoading(const std::shared_ptr<NSURLConnection>&) override
    {
        m_connection = nullptr;
        client()->URLProtocolDidFinishLoading(*this);
    }
    void connectionDidFailWithError(const std::shared_ptr<NSURLConnection>&, const NSError& error) override
    {
        m_connection = nullptr;
        client()->URLProtocolDidFailWithError(*this, error);
    }

private:
    std::shared_ptr<ViewRequestsClass> m_owner;
    std::shared_ptr<NSURLConnection> m_connection;
};

std::shared_ptr<NSURLProtocol> ViewRequestsClass::protocolWithRequest(
    const NSURLRequest& request, std::shared_ptr<NSURLProtocolClient> client)
{
    return std::make_shared<ViewRequest>(request, std::move(client), shared_from_this());
}

class ProxiedWebViewTests : public WebViewTest {
protected:
    void SetUp() override
    {
        WebViewTest::SetUp();
        proxied = ProxiedWebView::make(CGRectMake(0, 0, 375, 667));
        ASSERT_TRUE(proxied->proxy());
        proxied->setDelegate(delegate);
        requests = std::make_shared<ViewRequestsClass>(proxied->requestIdentifier());
        NSURLProtocol::registerClass(requests);
    }
    void TearDown() override
    {
        NSURLProtocol::unregisterClass(requests);
        proxied.reset();
        WebViewTest::TearDown();
    }

    std::shared_ptr<ProxiedWebView> proxied;
    std::shared_ptr<ViewRequestsClass> requests;
};

}

TEST_F(ProxiedWebViewTests, EveryRequestOfThePageIsMadeThroughTheProtocolWithItsRealBytes)
{
    auto png = SamplePictures::picture("png").value();
    std::string page = "<title>Proxied</title><img id=a src='/a.png'><img src='/b.png'>" + std::string(5000, ' ');
    server->route("GET", "/page", EngineAnswer::html(page));
    server->route("GET", "/a.png", EngineAnswer::picture(png, "image/png"));
    auto chunked = EngineAnswer::picture(png, "image/png");
    chunked.framing = EngineAnswer::Framing::chunked;
    chunked.chunkSize = 100;
    server->route("GET", "/b.png", chunked);

    proxied->loadRequest(NSURLRequest(*NSURL::URLWithString(server->url("/page"))));
    ASSERT_TRUE(runUntil([&] { return delegate->hasEnded(); }));

    EXPECT_TRUE(delegate->errors.empty());
    EXPECT_EQ(proxied->stringByEvaluatingJavaScriptFromString("document.title"), "Proxied");
    EXPECT_EQ(proxied->stringByEvaluatingJavaScriptFromString("document.getElementById('a').naturalWidth"), "64");
    ASSERT_FALSE(requests->typesBeforeBody.empty());
    EXPECT_EQ(requests->typesBeforeBody[0], "/page text/html");
    EXPECT_EQ(requests->bytesByPath["/page"], page.size());
    EXPECT_EQ(requests->bytesByPath["/a.png"], png.size());
    EXPECT_EQ(requests->bytesByPath["/b.png"], png.size());
}

TEST_F(ProxiedWebViewTests, OtherViewsAndOtherConnectionsAreNotMarked)
{
    server->route("GET", "/page", EngineAnswer::html("<p>plain</p>"));
    ASSERT_TRUE(loadAndWait("/page")) << "the plain view";
    auto connectionDelegate = std::make_shared<NSURLConnectionDataDelegate>();
    auto connection = NSURLConnection::connectionWithRequest(
        NSURLRequest(*NSURL::URLWithString(server->url("/page"))), connectionDelegate);
    runUntil([&] { return server->requestCount() >= 2; });

    EXPECT_TRUE(requests->bytesByPath.empty());
    EXPECT_EQ(proxied->proxy()->requestCount(), 0u);
}

TEST_F(ProxiedWebViewTests, RedirectIsFollowedByWebKitAndAStopCancelsTheRequestsUnderWay)
{
    server->route("GET", "/old", EngineAnswer::redirect("/page"));
    server->route("GET", "/page", EngineAnswer::html("<img src='/never.png'>"));
    auto dripping = EngineAnswer::picture(std::string(1000, 'x'), "image/png");
    dripping.bodyByteIntervalSeconds = 0.5;
    server->route("GET", "/never.png", dripping);

    proxied->loadRequest(NSURLRequest(*NSURL::URLWithString(server->url("/old"))));
    ASSERT_TRUE(runUntil([&] { return requests->typesBeforeBody.size() >= 2; }));
    EXPECT_EQ(requests->typesBeforeBody[0], "/page text/html") << "the redirect itself is no answer";
    EXPECT_EQ(proxied->request()->URL().absoluteString(), server->url("/page"));

    proxied->stopLoading();
    proxied->loadHTMLString("", std::nullopt);
    auto isStopped = [&](const std::string& path) {
        return std::find(requests->stoppedPaths.begin(), requests->stoppedPaths.end(), path)
            != requests->stoppedPaths.end();
    };
    EXPECT_TRUE(isStopped("/old")) << "a redirected request's load ends there";
    EXPECT_TRUE(runUntil([&] { return isStopped("/never.png"); }, 10));
}
