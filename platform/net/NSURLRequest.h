#pragma once

#include "platform/foundation/Clock.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSURL.h"
#include "platform/foundation/PropertyList.h"
#include "platform/net/HTTPHeaderFields.h"

#include <optional>
#include <string>

enum class NSURLRequestCachePolicy {
    // HTTP's rules: a fresh stored response answers; an entry stored by the application always does.
    useProtocolCachePolicy,
    reloadIgnoringLocalCacheData,
    // Any stored response answers, fresh or not; without one the load goes to the network...
    returnCacheDataElseLoad,
    // ...or fails.
    returnCacheDataDontLoad,
};

// The platform's default: the longest a load may go without receiving a byte.
inline constexpr NSTimeInterval NSURLRequestDefaultTimeoutInterval = 60;

// What to load: a URL, a method, headers, a body, a cache policy and an idle time-out. A value;
// NSMutableURLRequest adds the setters.
class NSURLRequest {
public:
    explicit NSURLRequest(NSURL url,
        NSURLRequestCachePolicy cachePolicy = NSURLRequestCachePolicy::useProtocolCachePolicy,
        NSTimeInterval timeoutInterval = NSURLRequestDefaultTimeoutInterval);
    static NSURLRequest requestWithURL(NSURL url) { return NSURLRequest(std::move(url)); }

    const NSURL& URL() const { return m_url; }
    const std::string& HTTPMethod() const { return m_method; }
    const HTTPHeaderFields& allHTTPHeaderFields() const { return m_headerFields; }
    std::optional<std::string> valueForHTTPHeaderField(const std::string& field) const;
    // Empty when the request has none.
    const NSData& HTTPBody() const { return m_body; }
    NSURLRequestCachePolicy cachePolicy() const { return m_cachePolicy; }
    NSTimeInterval timeoutInterval() const { return m_timeoutInterval; }
    // Whether the shared cookie storage adds its cookies and keeps the response's.
    bool HTTPShouldHandleCookies() const { return m_shouldHandleCookies; }

    // Equal requests ask for the same load: the marks URL protocols put on a request do not count.
    friend bool operator==(const NSURLRequest& a, const NSURLRequest& b)
    {
        return a.m_url == b.m_url && a.m_method == b.m_method && a.m_headerFields == b.m_headerFields
            && a.m_body == b.m_body && a.m_cachePolicy == b.m_cachePolicy && a.m_timeoutInterval == b.m_timeoutInterval
            && a.m_shouldHandleCookies == b.m_shouldHandleCookies;
    }

protected:
    friend class NSURLProtocol;

    NSURL m_url;
    std::string m_method { "GET" };
    HTTPHeaderFields m_headerFields;
    NSData m_body;
    NSURLRequestCachePolicy m_cachePolicy;
    NSTimeInterval m_timeoutInterval;
    bool m_shouldHandleCookies { true };
    // Set and read through NSURLProtocol.
    PropertyListDictionary m_protocolProperties;
};
