#pragma once

#include "platform/net/NSCachedURLResponse.h"
#include "platform/net/NSHTTPURLResponse.h"
#include "platform/net/NSURLRequest.h"

// HTTP's rules for a client's cache (RFC 9111), as far as the loader applies them: what it may
// store, and whether a stored response may answer without asking the server. It never revalidates:
// a stale response is loaded again.
struct HTTPCaching {
    // A GET answered 200 or 203 with a lifetime (max-age, Expires or Last-Modified), neither side
    // saying no-store, and no "Vary: *".
    static bool isStorable(const NSURLRequest&, const NSHTTPURLResponse&);
    // Anything the application stored itself (not an HTTP response) is fresh. An HTTP response is
    // fresh while its age, counted from its Date (else from when it was stored) plus its Age, is below
    // its max-age, else its Expires, else a tenth of the time since its Last-Modified; no-cache on
    // either side makes it stale.
    static bool isFresh(const NSCachedURLResponse&, const NSURLRequest&, double now);
};
