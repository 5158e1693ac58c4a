#pragma once

#include "platform/foundation/NSData.h"
#include "platform/foundation/NSError.h"
#include "platform/net/NSURLConnectionDataDelegate.h"
#include "platform/net/NSURLRequest.h"
#include "platform/net/NSURLResponse.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class NSOperationQueue;
class NSURLProtocol;
class URLLoader;

// One load that reports to a delegate on the main run loop. While it runs, the connection keeps
// itself and its delegate alive; it lets the delegate go when the load ends or is cancelled.
// The body is handed over in pieces as it arrives and is never gathered whole; a delegate that falls
// behind holds back the transfer instead of piling up memory. The first request of a load, and each one a URL
// protocol redirects to, is offered to the registered URL protocols (NSURLProtocol.h) before the network.
class NSURLConnection : public std::enable_shared_from_this<NSURLConnection> {
public:
    static std::shared_ptr<NSURLConnection> connectionWithRequest(
        const NSURLRequest&, std::shared_ptr<NSURLConnectionDataDelegate>);
    static std::shared_ptr<NSURLConnection> make(
        const NSURLRequest&, std::shared_ptr<NSURLConnectionDataDelegate>, bool startImmediately = true);
    ~NSURLConnection();

    const NSURLRequest& originalRequest() const { return m_originalRequest; }
    // The request of the current hop: the original one, then what the delegate returned for each redirect.
    NSURLRequest currentRequest() const;

    // Any thread; the first call counts.
    void start();
    // Any thread, any number of times. No callback arrives after it, not even one already queued.
    void cancel();

    // Loads on the calling thread (a background queue's, typically), following redirects. On failure
    // returns nullopt and sets *error; *response is set when one arrived.
    static std::optional<NSData> sendSynchronousRequest(
        const NSURLRequest&, std::shared_ptr<NSURLResponse>* response, NSError* error);

    using CompletionHandler
        = std::function<void(std::shared_ptr<NSURLResponse>, std::optional<NSData>, std::optional<NSError>)>;
    // Loads in the background, following redirects, and calls the handler once on the queue: with the
    // response and the body, or with the error.
    static void sendAsynchronousRequest(const NSURLRequest&, std::shared_ptr<NSOperationQueue>, CompletionHandler);

    // Callbacks handed to the main run loop that have not run (or been dropped) yet: lets a test
    // cancel while some are queued.
    size_t queuedCallbackCount() const { return m_queuedCallbackCount.load(); }

    // Body bytes handed to the main run loop and not yet delivered, above which the transfer waits.
    static constexpr uint64_t maximumBytesInFlight = 4 * 1024 * 1024;

private:
    friend class ConnectionLoaderClient;
    friend class ConnectionProtocolClient;

    NSURLConnection(const NSURLRequest&, std::shared_ptr<NSURLConnectionDataDelegate>);

    using Callback = std::function<void(NSURLConnectionDataDelegate&, const std::shared_ptr<NSURLConnection>&)>;
    // Queues a callback on the main run loop; it is dropped there if the connection was cancelled by
    // then. The last callback of a load lets the delegate and the loader go before it runs.
    void deliver(Callback, bool isLast);
    void post(std::function<void()>);
    // On the main thread.
    void runCallback(const Callback&, bool isLast);
    void dataWasDelivered(uint64_t length);
    void decideRequest(NSURLRequest proposed, std::shared_ptr<NSURLResponse> redirectResponse);
    void end();
    // Main thread: hands the request to the protocol that takes it; false when none does.
    bool startProtocolIfTaken(const NSURLRequest&);
    bool isCurrentProtocol(const std::shared_ptr<NSURLProtocol>&) const;
    void stopProtocol();
    std::shared_ptr<NSURLConnectionDataDelegate> delegate() const;

    const NSURLRequest m_originalRequest;
    mutable std::mutex m_mutex;
    NSURLRequest m_currentRequest;
    std::shared_ptr<NSURLConnectionDataDelegate> m_delegate;
    std::shared_ptr<URLLoader> m_loader;
    // The URL protocol doing the current hop instead of the loader.
    std::shared_ptr<NSURLProtocol> m_protocol;
    bool m_isStarted { false };
    std::atomic<bool> m_isCancelled { false };
    std::atomic<uint64_t> m_bytesInFlight { 0 };
    std::atomic<bool> m_isWaitingForDelivery { false };
    std::atomic<size_t> m_queuedCallbackCount { 0 };
};
