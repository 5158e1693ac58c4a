#include "browser/PageDownloaderURLProtocolSession.h"

#include "browser/PageDownloaderProgressTracker.h"
#include "browser/PageDownloaderURLProtocol.h"
#include "platform/web/WebViewLoadingProxy.h"

std::shared_ptr<PageDownloaderURLProtocolSession> PageDownloaderURLProtocolSession::make(
    std::shared_ptr<PageDownloaderURLProtocolDelegate> delegate, std::string requestIdentifier)
{
    return std::shared_ptr<PageDownloaderURLProtocolSession>(
        new PageDownloaderURLProtocolSession(std::move(delegate), std::move(requestIdentifier)));
}

PageDownloaderURLProtocolSession::PageDownloaderURLProtocolSession(
    std::shared_ptr<PageDownloaderURLProtocolDelegate> delegate, std::string requestIdentifier)
    : m_delegate(std::move(delegate))
    , m_requestIdentifier(std::move(requestIdentifier))
{
}

std::shared_ptr<PageDownloaderURLProtocolDelegate> PageDownloaderURLProtocolSession::delegate() const
{
    std::lock_guard lock(m_lock);
    return m_delegate;
}

std::shared_ptr<PageDownloaderProgressTracker> PageDownloaderURLProtocolSession::trackerWithReset(bool reset)
{
    std::lock_guard lock(m_lock);
    if (!m_tracker || reset)
        m_tracker = PageDownloaderProgressTracker::make();
    return m_tracker;
}

void PageDownloaderURLProtocolSession::end()
{
    std::shared_ptr<PageDownloaderURLProtocolDelegate> delegate;
    {
        std::lock_guard lock(m_lock);
        delegate = std::move(m_delegate);
        m_tracker = nullptr;
    }
    // The loader may go here, outside the lock.
}

bool PageDownloaderURLProtocolSession::canInitWithRequest(const NSURLRequest& request)
{
    auto mark = NSURLProtocol::propertyForKey(WebViewLoadingProxy::requestPropertyKey, request);
    if (m_requestIdentifier.empty() || !mark || !mark->get<std::string>()
        || *mark->get<std::string>() != m_requestIdentifier)
        return false;
    auto tracker = trackerWithReset(false);
    if (!tracker->firstRequest())
        tracker->setFirstRequest(request);
    return !NSURLProtocol::propertyForKey(PageDownloaderURLProtocol::handledPropertyKey, request)
        && request.HTTPMethod() == "GET";
}

std::shared_ptr<NSURLProtocol> PageDownloaderURLProtocolSession::protocolWithRequest(
    const NSURLRequest& request, std::shared_ptr<NSURLProtocolClient> client)
{
    return std::make_shared<PageDownloaderURLProtocol>(request, std::move(client), shared_from_this());
}
