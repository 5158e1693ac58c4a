#pragma once

#include "platform/net/NSURLConnection.h"
#include "platform/net/NSURLConnectionDataDelegate.h"
#include "platform/net/NSURLProtocol.h"

#include <cstdint>
#include <memory>
#include <string>

class PageDownloaderProgressTracker;
class PageDownloaderURLProtocolDelegate;
class PageDownloaderURLProtocolSession;

// Stands between the page loader's web view and the network: it loads each GET request of that page again
// itself (marked "handled", so that it is not offered back), counts its body bytes into the session's tracker and
// tells the loader of the page's own content type before its body. Main thread.
class PageDownloaderURLProtocol final : public NSURLProtocol, public NSURLConnectionDataDelegate {
public:
    // The request property that marks a request this protocol has already issued again.
    static constexpr char handledPropertyKey[] = "handled";
    // Each request starts with this share of the expected bytes, until its response tells its length.
    static constexpr int64_t placeholderLength = 32768;

    // Registers a session for the requests of the web view with that identifier, whose reports go to `delegate`
    // (held until endSession()), with a fresh tracker.
    static std::shared_ptr<PageDownloaderURLProtocolSession> newSessionWithDelegate(
        const std::shared_ptr<PageDownloaderURLProtocolDelegate>&, const std::string& requestIdentifier);
    // Unregisters that session alone and lets its delegate and tracker go.
    static void endSession(const std::shared_ptr<PageDownloaderURLProtocolSession>&);

    PageDownloaderURLProtocol(
        const NSURLRequest&, std::shared_ptr<NSURLProtocolClient>, std::shared_ptr<PageDownloaderURLProtocolSession>);

    std::shared_ptr<PageDownloaderProgressTracker> tracker() const;
    int64_t bytesWritten() const { return m_bytesWritten; }
    int64_t bytesExpectedToWrite() const { return m_bytesExpectedToWrite; }

    void startLoading() override;
    void stopLoading() override;

    std::optional<NSURLRequest> connectionWillSendRequestRedirectResponse(const std::shared_ptr<NSURLConnection>&,
        const NSURLRequest&, const std::shared_ptr<NSURLResponse>& redirectResponse) override;
    void connectionDidReceiveResponse(
        const std::shared_ptr<NSURLConnection>&, const std::shared_ptr<NSURLResponse>&) override;
    void connectionDidReceiveData(const std::shared_ptr<NSURLConnection>&, const NSData&) override;
    void connectionDidFinishLoading(const std::shared_ptr<NSURLConnection>&) override;
    void connectionDidFailWithError(const std::shared_ptr<NSURLConnection>&, const NSError&) override;

private:
    void exchangeExpectedLength(int64_t length);

    std::shared_ptr<PageDownloaderURLProtocolSession> m_session;
    std::shared_ptr<NSURLConnection> m_connection;
    int64_t m_bytesWritten { 0 };
    int64_t m_bytesExpectedToWrite { 0 };
};
