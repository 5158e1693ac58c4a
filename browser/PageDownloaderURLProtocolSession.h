#pragma once

#include "platform/net/NSURLProtocolClass.h"

#include <memory>
#include <mutex>
#include <string>

class PageDownloaderProgressTracker;
class PageDownloaderURLProtocolDelegate;

// One page load's registration with the URL-loading system: it takes the GET requests of that page's own web
// view only (those marked with the view's request identifier), holds the loader strongly while registered, and
// keeps the load's tracker. Each loader has its own, so loaders running side by side neither see each other's
// requests nor end each other's registration. Main thread.
class PageDownloaderURLProtocolSession final : public NSURLProtocolClass,
                                               public std::enable_shared_from_this<PageDownloaderURLProtocolSession> {
public:
    static std::shared_ptr<PageDownloaderURLProtocolSession> make(
        std::shared_ptr<PageDownloaderURLProtocolDelegate>, std::string requestIdentifier);

    std::shared_ptr<PageDownloaderURLProtocolDelegate> delegate() const;
    const std::string& requestIdentifier() const { return m_requestIdentifier; }
    // A new tracker replaces the old one when there is none or a reset is asked for.
    std::shared_ptr<PageDownloaderProgressTracker> trackerWithReset(bool reset);
    // Lets the delegate and the tracker go; the registration itself is NSURLProtocol's.
    void end();

    bool canInitWithRequest(const NSURLRequest&) override;
    std::shared_ptr<NSURLProtocol> protocolWithRequest(
        const NSURLRequest&, std::shared_ptr<NSURLProtocolClient>) override;

private:
    PageDownloaderURLProtocolSession(std::shared_ptr<PageDownloaderURLProtocolDelegate>, std::string);

    mutable std::mutex m_lock;
    std::shared_ptr<PageDownloaderURLProtocolDelegate> m_delegate;
    std::shared_ptr<PageDownloaderProgressTracker> m_tracker;
    std::string m_requestIdentifier;
};
