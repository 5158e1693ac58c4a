#include "platform/net/NSURLConnection.h"

#include "platform/foundation/NSOperationQueue.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/net/NSURLProtocol.h"
#include "platform/net/NetworkSettings.h"
#include "platform/net/URLLoader.h"

#include <future>
#include <vector>

// Carries the loader's reports from the network thread to the main run loop. It holds the
// connection, so a running connection lives on even when nobody else keeps it.
class ConnectionLoaderClient final : public URLLoaderClient {
public:
    explicit ConnectionLoaderClient(std::shared_ptr<NSURLConnection> connection)
        : m_connection(std::move(connection))
    {
    }

    void loaderWillRedirect(URLLoader&, NSURLRequest proposed, std::shared_ptr<NSHTTPURLResponse> response) override
    {
        m_connection->post([connection = m_connection, proposed = std::move(proposed), response = std::move(response)] {
            connection->decideRequest(proposed, response);
        });
    }

    void loaderDidReceiveResponse(URLLoader&, std::shared_ptr<NSURLResponse> response) override
    {
        m_connection->deliver(
            [response = std::move(response)](
                NSURLConnectionDataDelegate& delegate, const std::shared_ptr<NSURLConnection>& connection) {
                delegate.connectionDidReceiveResponse(connection, response);
            },
            false);
    }

    void loaderDidReceiveData(URLLoader&, NSData data) override
    {
        uint64_t length = data.length();
        m_connection->m_bytesInFlight += length;
        m_connection->post([connection = m_connection, data = std::move(data), length] {
            connection->runCallback(
                [&](NSURLConnectionDataDelegate& delegate, const std::shared_ptr<NSURLConnection>& self) {
                    delegate.connectionDidReceiveData(self, data);
                },
                false);
            connection->dataWasDelivered(length);
        });
    }

    void loaderDidFinish(URLLoader&) override
    {
        m_connection->deliver(
            [](NSURLConnectionDataDelegate& delegate, const std::shared_ptr<NSURLConnection>& connection) {
                delegate.connectionDidFinishLoading(connection);
            },
            true);
    }

    void loaderDidFail(URLLoader&, NSError error) override
    {
        m_connection->deliver(
            [error = std::move(error)](
                NSURLConnectionDataDelegate& delegate, const std::shared_ptr<NSURLConnection>& connection) {
                delegate.connectionDidFailWithError(connection, error);
            },
            true);
    }

    // Pauses while too much of the body waits on the main run loop. The flag and the second look at
    // the count make sure a delivery that drains the queue meanwhile either sees the flag and resumes
    // the transfer, or was seen here and the transfer never pauses.
    bool loaderShouldPause(URLLoader&) override
    {
        auto& connection = *m_connection;
        if (connection.m_bytesInFlight.load() < NSURLConnection::maximumBytesInFlight)
            return false;
        connection.m_isWaitingForDelivery.store(true);
        if (connection.m_bytesInFlight.load() < NSURLConnection::maximumBytesInFlight) {
            connection.m_isWaitingForDelivery.store(false);
            return false;
        }
        return true;
    }

private:
    std::shared_ptr<NSURLConnection> m_connection;
};

// Carries a URL protocol's reports to the connection's delegate on the main run loop. A report of a protocol that
// is no longer the connection's (stopped, or redirected away from) is dropped there.
class ConnectionProtocolClient final : public NSURLProtocolClient {
public:
    explicit ConnectionProtocolClient(std::shared_ptr<NSURLConnection> connection)
        : m_connection(std::move(connection))
    {
    }

    void URLProtocolWasRedirectedToRequest(NSURLProtocol& protocol, const NSURLRequest& request,
        const std::shared_ptr<NSURLResponse>& redirectResponse) override
    {
        auto connection = m_connection;
        if (!connection)
            return;
        connection->post([connection, from = protocol.weak_from_this(), request, redirectResponse] {
            if (connection->isCurrentProtocol(from.lock()))
                connection->decideRequest(request, redirectResponse);
        });
    }

    void URLProtocolDidReceiveResponse(
        NSURLProtocol& protocol, const std::shared_ptr<NSURLResponse>& response, NSURLCacheStoragePolicy) override
    {
        report(
            protocol,
            [response](NSURLConnectionDataDelegate& delegate, const std::shared_ptr<NSURLConnection>& connection) {
                delegate.connectionDidReceiveResponse(connection, response);
            },
            false);
    }

    void URLProtocolDidLoadData(NSURLProtocol& protocol, const NSData& data) override
    {
        report(
            protocol,
            [data](NSURLConnectionDataDelegate& delegate, const std::shared_ptr<NSURLConnection>& connection) {
                delegate.connectionDidReceiveData(connection, data);
            },
            false);
    }

    void URLProtocolDidFinishLoading(NSURLProtocol& protocol) override
    {
        report(
            protocol,
            [](NSURLConnectionDataDelegate& delegate, const std::shared_ptr<NSURLConnection>& connection) {
                delegate.connectionDidFinishLoading(connection);
            },
            true);
    }

    void URLProtocolDidFailWithError(NSURLProtocol& protocol, const NSError& error) override
    {
        report(
            protocol,
            [error](NSURLConnectionDataDelegate& delegate, const std::shared_ptr<NSURLConnection>& connection) {
                delegate.connectionDidFailWithError(connection, error);
            },
            true);
    }

    // The connection lets go of its protocol, which holds this client, at its end.
    void disconnect() { m_connection.reset(); }

private:
    void report(NSURLProtocol& protocol, NSURLConnection::Callback callback, bool isLast)
    {
        auto connection = m_connection;
        if (!connection)
            return;
        connection->post([connection, from = protocol.weak_from_this(), callback = std::move(callback), isLast] {
            if (connection->isCurrentProtocol(from.lock()))
                connection->runCallback(callback, isLast);
        });
    }

    std::shared_ptr<NSURLConnection> m_connection;
};

namespace {

// Gathers a whole load for the synchronous and asynchronous forms, which follow every redirect.
class CollectingLoaderClient final : public URLLoaderClient {
public:
    using Completion
        = std::function<void(std::shared_ptr<NSURLResponse>, std::optional<NSData>, std::optional<NSError>)>;

    explicit CollectingLoaderClient(Completion completion)
        : m_completion(std::move(completion))
    {
    }

    void loaderWillRedirect(URLLoader& loader, NSURLRequest proposed, std::shared_ptr<NSHTTPURLResponse>) override
    {
        loader.followRedirect(std::move(proposed));
    }
    void loaderDidReceiveResponse(URLLoader&, std::shared_ptr<NSURLResponse> response) override
    {
        m_response = std::move(response);
        m_body.clear();
    }
    void loaderDidReceiveData(URLLoader&, NSData data) override
    {
        m_body.insert(m_body.end(), data.bytes(), data.bytes() + data.length());
    }
    void loaderDidFinish(URLLoader&) override
    {
        m_completion(std::move(m_response), NSData(std::move(m_body)), std::nullopt);
    }
    void loaderDidFail(URLLoader&, NSError error) override
    {
        m_completion(std::move(m_response), std::nullopt, std::move(error));
    }

private:
    Completion m_completion;
    std::shared_ptr<NSURLResponse> m_response;
    std::vector<uint8_t> m_body;
};

struct LoadResult {
    std::shared_ptr<NSURLResponse> response;
    std::optional<NSData> data;
    std::optional<NSError> error;
};

}

std::shared_ptr<NSURLConnection> NSURLConnection::connectionWithRequest(
    const NSURLRequest& request, std::shared_ptr<NSURLConnectionDataDelegate> delegate)
{
    return make(request, std::move(delegate), true);
}

std::shared_ptr<NSURLConnection> NSURLConnection::make(
    const NSURLRequest& request, std::shared_ptr<NSURLConnectionDataDelegate> delegate, bool startImmediately)
{
    std::shared_ptr<NSURLConnection> connection(new NSURLConnection(request, std::move(delegate)));
    if (startImmediately)
        connection->start();
    return connection;
}

NSURLConnection::NSURLConnection(const NSURLRequest& request, std::shared_ptr<NSURLConnectionDataDelegate> delegate)
    : m_originalRequest(request)
    , m_currentRequest(request)
    , m_delegate(std::move(delegate))
{
}

NSURLConnection::~NSURLConnection()
{
    if (m_loader)
        m_loader->cancel();
}

NSURLRequest NSURLConnection::currentRequest() const
{
    std::lock_guard lock(m_mutex);
    return m_currentRequest;
}

std::shared_ptr<NSURLConnectionDataDelegate> NSURLConnection::delegate() const
{
    std::lock_guard lock(m_mutex);
    return m_delegate;
}

void NSURLConnection::start()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_isStarted || m_isCancelled || !m_delegate)
            return;
        m_isStarted = true;
        m_loader = URLLoader::make(
            std::make_shared<ConnectionLoaderClient>(shared_from_this()), NetworkSettings::fromEnvironment());
    }
    post([self = shared_from_this()] { self->decideRequest(self->m_originalRequest, nullptr); });
}

void NSURLConnection::cancel()
{
    if (m_isCancelled.exchange(true))
        return;
    std::shared_ptr<URLLoader> loader;
    {
        std::lock_guard lock(m_mutex);
        loader = m_loader;
    }
    if (loader)
        loader->cancel();
    stopProtocol();
    end();
}

void NSURLConnection::end()
{
    std::shared_ptr<NSURLConnectionDataDelegate> delegate;
    std::shared_ptr<URLLoader> loader;
    std::shared_ptr<NSURLProtocol> protocol;
    {
        std::lock_guard lock(m_mutex);
        delegate = std::move(m_delegate);
        loader = std::move(m_loader);
        protocol = std::move(m_protocol);
    }
    if (protocol) {
        if (auto client = std::dynamic_pointer_cast<ConnectionProtocolClient>(protocol->client()))
            client->disconnect();
        protocol->stopLoading();
    }
    // Both go here, outside the lock: the delegate's destructor may call back into the connection.
}

void NSURLConnection::decideRequest(NSURLRequest proposed, std::shared_ptr<NSURLResponse> redirectResponse)
{
    ASSERT_MAIN_THREAD();
    auto delegate = this->delegate();
    if (m_isCancelled || !delegate)
        return;
    auto self = shared_from_this();
    auto request = delegate->connectionWillSendRequestRedirectResponse(self, proposed, redirectResponse);
    if (m_isCancelled)
        return;
    std::shared_ptr<URLLoader> loader;
    {
        std::lock_guard lock(m_mutex);
        loader = m_loader;
        if (request)
            m_currentRequest = *request;
    }
    if (!loader)
        return;
    bool wasProtocolLoad = isCurrentProtocol(m_protocol);
    if (!request) {
        loader->cancel();
        stopProtocol();
        end();
        return;
    }
    if (redirectResponse && !wasProtocolLoad) {
        loader->followRedirect(std::move(*request));
        return;
    }
    // A protocol that redirected is done with the load; the new request is offered to the protocols again.
    stopProtocol();
    if (startProtocolIfTaken(*request))
        return;
    loader->start(std::move(*request));
}

bool NSURLConnection::startProtocolIfTaken(const NSURLRequest& request)
{
    auto protocolClass = NSURLProtocol::classForRequest(request);
    if (!protocolClass)
        return false;
    auto protocol = protocolClass->protocolWithRequest(protocolClass->canonicalRequestForRequest(request),
        std::make_shared<ConnectionProtocolClient>(shared_from_this()));
    if (!protocol)
        return false;
    {
        std::lock_guard lock(m_mutex);
        m_protocol = protocol;
    }
    protocol->startLoading();
    return true;
}

bool NSURLConnection::isCurrentProtocol(const std::shared_ptr<NSURLProtocol>& protocol) const
{
    std::lock_guard lock(m_mutex);
    return protocol && protocol == m_protocol;
}

void NSURLConnection::stopProtocol()
{
    std::shared_ptr<NSURLProtocol> protocol;
    {
        std::lock_guard lock(m_mutex);
        protocol = std::move(m_protocol);
    }
    if (!protocol)
        return;
    if (auto client = std::dynamic_pointer_cast<ConnectionProtocolClient>(protocol->client()))
        client->disconnect();
    protocol->stopLoading();
}

void NSURLConnection::post(std::function<void()> block)
{
    ++m_queuedCallbackCount;
    NSRunLoop::main().perform([self = shared_from_this(), block = std::move(block)] {
        --self->m_queuedCallbackCount;
        block();
    });
}

void NSURLConnection::deliver(Callback callback, bool isLast)
{
    post([self = shared_from_this(), callback = std::move(callback), isLast] { self->runCallback(callback, isLast); });
}

void NSURLConnection::runCallback(const Callback& callback, bool isLast)
{
    ASSERT_MAIN_THREAD();
    if (m_isCancelled)
        return;
    auto delegate = this->delegate();
    if (!delegate)
        return;
    auto self = shared_from_this();
    if (isLast)
        end();
    callback(*delegate, self);
}

void NSURLConnection::dataWasDelivered(uint64_t length)
{
    uint64_t before = m_bytesInFlight.fetch_sub(length);
    if (before - length >= maximumBytesInFlight || !m_isWaitingForDelivery.exchange(false))
        return;
    std::shared_ptr<URLLoader> loader;
    {
        std::lock_guard lock(m_mutex);
        loader = m_loader;
    }
    if (loader)
        loader->resume();
}

std::optional<NSData> NSURLConnection::sendSynchronousRequest(
    const NSURLRequest& request, std::shared_ptr<NSURLResponse>* response, NSError* error)
{
    auto promise = std::make_shared<std::promise<LoadResult>>();
    auto future = promise->get_future();
    auto client = std::make_shared<CollectingLoaderClient>(
        [promise](std::shared_ptr<NSURLResponse> response, std::optional<NSData> data, std::optional<NSError> error) {
            promise->set_value({ std::move(response), std::move(data), std::move(error) });
        });
    URLLoader::make(std::move(client), NetworkSettings::fromEnvironment())->start(request);
    LoadResult result = future.get();
    if (response)
        *response = result.response;
    if (error && result.error)
        *error = *result.error;
    return result.data;
}

void NSURLConnection::sendAsynchronousRequest(
    const NSURLRequest& request, std::shared_ptr<NSOperationQueue> queue, CompletionHandler handler)
{
    if (!queue)
        queue = NSOperationQueue::mainQueue();
    auto client = std::make_shared<CollectingLoaderClient>(
        [queue, handler = std::move(handler)](
            std::shared_ptr<NSURLResponse> response, std::optional<NSData> data, std::optional<NSError> error) {
            queue->addOperationWithBlock([handler, response = std::move(response), data = std::move(data),
                                             error = std::move(error)] { handler(response, data, error); });
        });
    URLLoader::make(std::move(client), NetworkSettings::fromEnvironment())->start(request);
}
