#pragma once

#include "platform/foundation/NSData.h"
#include "platform/foundation/NSError.h"
#include "platform/net/NSCachedURLResponse.h"
#include "platform/net/NSURLRequest.h"
#include "platform/net/NSURLResponse.h"

#include <memory>

class NSURLProtocol;

// Where a URL protocol reports what it loaded, from any thread: the loading system carries the reports to the
// connection's delegate on the main run loop, in the order they were made. After the end (finished or failed)
// nothing more counts.
class NSURLProtocolClient {
public:
    virtual ~NSURLProtocolClient() = default;

    // The load goes on at `request` instead; the connection's delegate decides whether it is followed, through
    // the registered protocols again.
    virtual void URLProtocolWasRedirectedToRequest(
        NSURLProtocol&, const NSURLRequest& request, const std::shared_ptr<NSURLResponse>& redirectResponse)
        = 0;
    virtual void URLProtocolDidReceiveResponse(
        NSURLProtocol&, const std::shared_ptr<NSURLResponse>&, NSURLCacheStoragePolicy)
        = 0;
    virtual void URLProtocolDidLoadData(NSURLProtocol&, const NSData&) = 0;
    virtual void URLProtocolDidFinishLoading(NSURLProtocol&) = 0;
    virtual void URLProtocolDidFailWithError(NSURLProtocol&, const NSError&) = 0;
};
