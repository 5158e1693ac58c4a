/*
 * Checks how NSURLConnection hands requests to registered protocol classes, with a relay that
 * claims requests carrying a certain mark. For a claimed request the class creates a protocol
 * object, which removes the mark, loads the request over an inner connection and passes the
 * results to its client, and through it to the outer connection's delegate. Without removing the
 * mark, the relay would claim its own inner request again and again. Counters on the class object
 * show the tests what the relay did.
 */
#include "tests/platform/net/LoopbackTest.h"

#include "platform/net/NSURLProtocol.h"

namespace {

// Answers the requests that carry its mark by loading them again, unmarked, and passing everything on; counts what
// it saw.
class RelayProtocolClass final : public NSURLProtocolClass, public std::enable_shared_from_this<RelayProtocolClass> {
public:
    explicit RelayProtocolClass(std::string mark)
        : m_mark(std::move(mark))
    {
    }

    // Claims a request whose "mark" property is a string equal to m_mark. A missing property, or
    // one of another type, means no. The count goes up whatever the answer.
    bool canInitWithRequest(const NSURLRequest& request) override
    {
        ++offeredCount;
        auto mark = NSURLProtocol::propertyForKey("mark", request);
        return mark && mark->get<std::string>() && *mark->get<std::string>() == m_mark;
    }
    // Defined further down, since it creates a RelayProtocol and needs that type to be complete.
    std::shared_ptr<NSURLProtocol> protocolWithRequest(
        const NSURLRequest& request, std::shared_ptr<NSURLProtocolClient> client) override;

    int offeredCount { 0 };
    int startedCount { 0 };
    int stoppedCount { 0 };
    uint64_t byteCount { 0 };

private:
    std::string m_mark;
};

// Has two roles: a protocol towards the outer connection and a delegate towards the inner one.
// Callbacks from the inner load are turned into calls on the client.
class RelayProtocol final : public NSURLProtocol, public NSURLConnectionDataDelegate {
public:
    RelayProtocol(const NSURLRequest& request, std::shared_ptr<NSURLProtocolClient> client,
        std::shared_ptr<RelayProtocolClass> owner)
        : NSURLProtocol(request, std::move(client))
        , m_owner(std::move(owner))
    {
    }

    void startLoading() override
    {
        ++m_owner->startedCount;
        NSMutableURLRequest unmarked(request());
        NSURLProtocol::removePropertyForKey("mark", unmarked);
        // The cast gets from the protocol base to the delegate interface. The connection then
        // shares ownership of this object while the object holds the connection, a cycle that
        // lasts until the load ends or stopLoading() breaks it.
        m_connection = NSURLConnection::connectionWithRequest(
            unmarked, std::dynamic_pointer_cast<NSURLConnectionDataDelegate>(shared_from_this()));
    }
    void stopLoading() override
    {
        ++m_owner->stoppedCount;
        // The member is emptied before the cancel, so a repeated or nested call finds nothing left
        // to cancel, though it is still counted.
        if (auto connection = std::exchange(m_connection, nullptr))
            connection->cancel();
    }

    std::optional<NSURLRequest> connectionWillSendRequestRedirectResponse(const std::shared_ptr<NSURLConnection>&,
        const NSURLRequest& request, const std::shared_ptr<NSURLResponse>& redirectResponse) override
    {
        // A null response means the initial request, which goes out unchanged.
        if (!redirectResponse)
            return request;
        // A redirect is reported to the client and then refused for the inner connection. Whether
        // to follow it is up to the outer connection; following it here too would load the target
        // twice.
        client()->URLProtocolWasRedirectedToRequest(*this, request, redirectResponse);
        return std::nullopt;
    }
    void connectionDidReceiveResponse(
        const std::shared_ptr<NSURLConnection>&, const std::shared_ptr<NSURLResponse>& response) override
    {
        client()->URLProtocolDidReceiveResponse(*this, response, NSURLCacheStoragePolicy::allowed);
    }
    void connectionDidReceiveData(const std::shared_ptr<NSURLConnection>&, const NSData& data) override
    {
        m_owner->byteCount += data.length();
        client()->URLProtocolDidLoadData(*this, data);
    }
    void connectionDidFinishLoading(const std::shared_ptr<NSURLConnection>&) override
    {
        client()->URLProtocolDidFinishLoading(*this);
    }
    void connectionDidFailWithError(const std::shared_ptr<NSURLConnection>&, const NSError& error) override
    {
        client()->URLProtocolDidFailWithError(*this, error);
    }

private:
    std::shared_ptr<RelayProtocolClass> m_owner;
    std::shared_ptr<NSURLConnection> m_connection;
};

std::shared_ptr<NSURLProtocol> RelayProtocolClass::protocolWithRequest(
    const NSURLRequest& request, std::shared_ptr<NSURLProtocolClient> client)
{
    // shared_from_this() needs the class object to be owned by a shared_ptr, which is why the
    // tests use make_shared. The protocol then keeps its class, and with it the counters, alive.
    return std::make_shared<RelayProtocol>(request, std::move(client), shared_from_this());
}

// The mark is a property attached to the request for protocol classes to read, not a header field.
NSURLRequest marked(const NSURL& url, const std::string& mark)
{
    NSMutableURLRequest request(url);
    NSURLProtocol::setProperty(PropertyListValue(mark), "mark", request);
    return request;
}

class NSURLProtocolTests : public LoopbackTest {
protected:
    // Registration is static and outlasts a test, so a relay left behind would be offered the
    // requests of later tests.
    void TearDown() override
    {
        for (auto& protocolClass : NSURLProtocol::registeredClasses())
            NSURLProtocol::unregisterClass(protocolClass);
        LoopbackTest::TearDown();
    }
};

}

TEST_F(NSURLProtocolTests, MarkedRequestGoesThroughItsProtocolAndOthersGoToTheNetwork)
{
    http->route("GET", "/page", EngineAnswer::html(std::string(100000, 'x')));
    auto first = std::make_shared<RelayProtocolClass>("first");
    auto second = std::make_shared<RelayProtocolClass>("second");
    NSURLProtocol::registerClass(first);
    NSURLProtocol::registerClass(second);
    // Registering the same class again must not add a second entry, hence the size of 2.
    NSURLProtocol::registerClass(first);
    EXPECT_EQ(NSURLProtocol::registeredClasses().size(), 2u);

    auto relayed = load(marked(url(http->url("/page")), "first"));
    EXPECT_EQ(relayed->events, (std::vector<std::string> { "send " + http->url("/page"), "response 200", "finish" }));
    EXPECT_EQ(relayed->body.size(), 100000u);
    EXPECT_EQ(first->startedCount, 1);
    EXPECT_EQ(first->byteCount, 100000u);
    EXPECT_EQ(first->stoppedCount, 1) << "a protocol is stopped after its end too";
    EXPECT_EQ(second->startedCount, 0);

    auto plain = load(NSURLRequest(url(http->url("/page"))));
    EXPECT_EQ(plain->body.size(), 100000u);
    EXPECT_EQ(first->startedCount, 1);
    // One request came from the relay's inner load and one from the plain load; the marked outer
    // load sent none of its own.
    EXPECT_EQ(http->requestCount(), 2u);

    NSURLProtocol::unregisterClass(first);
    // With "first" gone, the remaining class looks for another mark and declines, so this request
    // goes straight to the network.
    load(marked(url(http->url("/page")), "first"));
    EXPECT_EQ(first->startedCount, 1);
    EXPECT_EQ(NSURLProtocol::registeredClasses().size(), 1u) << "unregistering one class leaves the other";
}

TEST_F(NSURLProtocolTests, ProtocolRedirectIsPutToTheDelegateAndOfferedAgain)
{
    http->route("GET", "/from", EngineAnswer::redirect("/to"));
    http->route("GET", "/to", EngineAnswer::text("there"));
    auto relay = std::make_shared<RelayProtocolClass>("m");
    NSURLProtocol::registerClass(relay);

    auto delegate = std::make_shared<RecordingDelegate>();
    auto connection = NSURLConnection::connectionWithRequest(marked(url(http->url("/from")), "m"), delegate);
    ASSERT_TRUE(NSRunLoop::main().runUntil([&] { return delegate->isDone; }, 30));

    // The outer connection puts the relay's redirect to the delegate and then loads /to, so the
    // events read like those of an ordinary redirect.
    EXPECT_EQ(delegate->events,
        (std::vector<std::string> {
            "send " + http->url("/from"), "redirect 302 " + http->url("/to"), "response 200", "finish" }));
    EXPECT_EQ(delegate->body, "there");
    // The redirect request was derived from the unmarked inner one, so canInitWithRequest()
    // declines it.
    EXPECT_EQ(relay->startedCount, 1) << "the next hop, which the relay did not mark, goes to the network";
}

TEST_F(NSURLProtocolTests, CancelStopsTheProtocolAndNothingMoreArrives)
{
    auto slow = EngineAnswer::text(std::string(1000, 'y'));
    // 1000 bytes at 0.01 seconds apiece take about 10 seconds, so the load is far from finished
    // when the first data arrives and the cancel follows.
    slow.bodyByteIntervalSeconds = 0.01;
    http->route("GET", "/slow", slow);
    auto relay = std::make_shared<RelayProtocolClass>("m");
    NSURLProtocol::registerClass(relay);

    auto delegate = std::make_shared<RecordingDelegate>();
    auto connection = NSURLConnection::connectionWithRequest(marked(url(http->url("/slow")), "m"), delegate);
    ASSERT_TRUE(NSRunLoop::main().runUntil([&] { return delegate->byteCount > 0; }, 30));
    connection->cancel();
    uint64_t bytes = delegate->byteCount;
    // The condition stays false, so the loop runs for the full 0.3 seconds, time for roughly 30
    // more bytes if the load were still going.
    NSRunLoop::main().runUntil([] { return false; }, 0.3);

    EXPECT_EQ(relay->stoppedCount, 1);
    EXPECT_EQ(delegate->byteCount, bytes);
    // A cancelled load reports neither an end nor a failure to its delegate.
    EXPECT_FALSE(delegate->isDone);
}
