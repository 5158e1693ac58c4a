#include "browser/PageDownloaderURLProtocol.h"

#include "browser/PageDownloaderProgressTracker.h"
#include "browser/PageDownloaderURLProtocolDelegate.h"
#include "browser/PageDownloaderURLProtocolSession.h"
#include "platform/net/NSHTTPURLResponse.h"
#include "platform/net/NSMutableURLRequest.h"

#include <cstdlib>
#include <utility>

std::shared_ptr<PageDownloaderURLProtocolSession> PageDownloaderURLProtocol::newSessionWithDelegate(
    const std::shared_ptr<PageDownloaderURLProtocolDelegate>& delegate, const std::string& requestIdentifier)
{
    auto session = PageDownloaderURLProtocolSession::make(delegate, requestIdentifier);
    session->trackerWithReset(true);
    NSURLProtocol::registerClass(session);
    return session;
}

void PageDownloaderURLProtocol::endSession(const std::shared_ptr<PageDownloaderURLProtocolSession>& session)
{
    if (!session)
        return;
    NSURLProtocol::unregisterClass(session);
    session->end();
}

PageDownloaderURLProtocol::PageDownloaderURLProtocol(const NSURLRequest& request,
    std::shared_ptr<NSURLProtocolClient> client, std::shared_ptr<PageDownloaderURLProtocolSession> session)
    : NSURLProtocol(request, std::move(client))
    , m_session(std::move(session))
{
}

std::shared_ptr<PageDownloaderProgressTracker> PageDownloaderURLProtocol::tracker() const
{
    return m_session->trackerWithReset(false);
}

void PageDownloaderURLProtocol::startLoading()
{
    auto tracker = this->tracker();
    // The page itself leads to 0.15 at most; from its first resource on, the target is 0.4.
    tracker->setMaxProgress(tracker->bytesExpectedToWrite() != 0 ? 0.4f : 0.15f);
    NSMutableURLRequest handled(request());
    NSURLProtocol::setProperty(PropertyListValue(true), handledPropertyKey, handled);
    m_bytesExpectedToWrite = placeholderLength;
    tracker->setBytesExpectedToWrite(tracker->bytesExpectedToWrite() + placeholderLength);
    m_connection = NSURLConnection::connectionWithRequest(
        handled, std::dynamic_pointer_cast<NSURLConnectionDataDelegate>(shared_from_this()));
}

void PageDownloaderURLProtocol::stopLoading()
{
    if (auto connection = std::exchange(m_connection, nullptr))
        connection->cancel();
}

void PageDownloaderURLProtocol::exchangeExpectedLength(int64_t length)
{
    // A length below 1 says nothing about the bytes to come: the placeholder stays, and nothing divides by it.
    if (length < 1)
        return;
    auto tracker = this->tracker();
    tracker->setBytesExpectedToWrite(tracker->bytesExpectedToWrite() - m_bytesExpectedToWrite + length);
    m_bytesExpectedToWrite = length;
}

std::optional<NSURLRequest> PageDownloaderURLProtocol::connectionWillSendRequestRedirectResponse(
    const std::shared_ptr<NSURLConnection>&, const NSURLRequest& request,
    const std::shared_ptr<NSURLResponse>& redirectResponse)
{
    if (!redirectResponse)
        return request;
    NSMutableURLRequest next(request);
    NSURLProtocol::removePropertyForKey(handledPropertyKey, next);
    // The client loads the next hop anew, through this protocol again; following it here as well would ask the
    // server twice for every hop.
    client()->URLProtocolWasRedirectedToRequest(*this, next, redirectResponse);
    return std::nullopt;
}

void PageDownloaderURLProtocol::connectionDidReceiveResponse(
    const std::shared_ptr<NSURLConnection>& connection, const std::shared_ptr<NSURLResponse>& response)
{
    auto tracker = this->tracker();
    const auto& firstRequest = tracker->firstRequest();
    if (firstRequest && connection->originalRequest().URL() == firstRequest->URL()) {
        const auto& type = response->MIMEType();
        if (type && type->find("image/") != std::string::npos)
            tracker->setMaxProgress(1.0f);
        if (auto delegate = m_session->delegate())
            delegate->contentTypeDetected(type);
    }
    int64_t length = response->expectedContentLength();
    auto http = std::dynamic_pointer_cast<NSHTTPURLResponse>(response);
    if (length == -1 && http) {
        auto field = http->valueForHTTPHeaderField("Content-Length");
        length = field ? std::strtoll(field->c_str(), nullptr, 10) : 0;
    }
    exchangeExpectedLength(length);
    client()->URLProtocolDidReceiveResponse(*this, response, NSURLCacheStoragePolicy::allowed);
}

void PageDownloaderURLProtocol::connectionDidReceiveData(const std::shared_ptr<NSURLConnection>&, const NSData& data)
{
    auto tracker = this->tracker();
    int64_t written = m_bytesWritten + int64_t(data.length());
    if (written > m_bytesExpectedToWrite) {
        int64_t expected = 2 * written;
        tracker->setBytesExpectedToWrite(tracker->bytesExpectedToWrite() + expected - m_bytesExpectedToWrite);
        m_bytesExpectedToWrite = expected;
    }
    m_bytesWritten = written;
    tracker->setBytesWritten(tracker->bytesWritten() + int64_t(data.length()));
    if (auto delegate = m_session->delegate())
        delegate->progressChanged(tracker->progress());
    client()->URLProtocolDidLoadData(*this, data);
}

void PageDownloaderURLProtocol::connectionDidFinishLoading(const std::shared_ptr<NSURLConnection>&)
{
    m_connection = nullptr;
    client()->URLProtocolDidFinishLoading(*this);
}

void PageDownloaderURLProtocol::connectionDidFailWithError(
    const std::shared_ptr<NSURLConnection>&, const NSError& error)
{
    m_connection = nullptr;
    client()->URLProtocolDidFailWithError(*this, error);
}
