#pragma once

#include "platform/foundation/NSData.h"
#include "platform/net/NSURLResponse.h"

#include <memory>

enum class NSURLCacheStoragePolicy {
    allowed,
    allowedInMemoryOnly,
    notAllowed,
};

// A response and its whole body as the URL cache keeps them.
struct NSCachedURLResponse {
    std::shared_ptr<NSURLResponse> response;
    NSData data;
    NSURLCacheStoragePolicy storagePolicy { NSURLCacheStoragePolicy::allowed };
    // Seconds since 1970 when the cache stored it; the cache sets it. HTTP freshness counts from here
    // when the response has no Date field.
    double storedAt { 0 };
};
