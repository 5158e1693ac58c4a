#pragma once

#include "platform/foundation/NSError.h"

#include <memory>

class NSURLConnection;

// Told when a connection fails. On the main thread, like every connection callback.
class NSURLConnectionDelegate {
public:
    virtual ~NSURLConnectionDelegate() = default;

    virtual void connectionDidFailWithError(const std::shared_ptr<NSURLConnection>&, const NSError&) { }
};
