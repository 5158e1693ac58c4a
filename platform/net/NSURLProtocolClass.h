#pragma once

#include "platform/net/NSURLRequest.h"

#include <memory>

class NSURLProtocol;
class NSURLProtocolClient;

// The class side of a URL protocol: what the loading system asks before it hands a protocol a request. Registered
// with NSURLProtocol::registerClass; asked from the main thread.
class NSURLProtocolClass {
public:
    virtual ~NSURLProtocolClass() = default;

    virtual bool canInitWithRequest(const NSURLRequest&) = 0;
    virtual NSURLRequest canonicalRequestForRequest(const NSURLRequest& request) { return request; }
    // A protocol instance for one load, which the loading system then starts.
    virtual std::shared_ptr<NSURLProtocol> protocolWithRequest(
        const NSURLRequest&, std::shared_ptr<NSURLProtocolClient>)
        = 0;
};
