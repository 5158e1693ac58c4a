#pragma once

#include "platform/foundation/NSData.h"
#include "platform/net/NSURLConnectionDelegate.h"
#include "platform/net/NSURLRequest.h"
#include "platform/net/NSURLResponse.h"

#include <memory>
#include <optional>

// What a connection tells its delegate as a load goes on, on the main thread, in this order: the
// request about to be sent (first without a redirect response, then once per redirect), the response,
// the body in pieces as they arrive, and the end (or connectionDidFailWithError). Each operation has
// a default: every redirect is followed, the rest is ignored.
class NSURLConnectionDataDelegate : public NSURLConnectionDelegate {
public:
    // The request that will be sent, or nullopt to stop the load there: nothing more is delivered.
    // For a redirect, `request` is the next hop with the Location resolved against the current URL
    // and `redirectResponse` is the 3xx answer, whose body is never delivered.
    virtual std::optional<NSURLRequest> connectionWillSendRequestRedirectResponse(
        const std::shared_ptr<NSURLConnection>&, const NSURLRequest& request,
        const std::shared_ptr<NSURLResponse>& redirectResponse)
    {
        (void)redirectResponse;
        return request;
    }
    virtual void connectionDidReceiveResponse(
        const std::shared_ptr<NSURLConnection>&, const std::shared_ptr<NSURLResponse>&)
    {
    }
    virtual void connectionDidReceiveData(const std::shared_ptr<NSURLConnection>&, const NSData&) { }
    virtual void connectionDidFinishLoading(const std::shared_ptr<NSURLConnection>&) { }
};
