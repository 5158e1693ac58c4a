#pragma once

#include "platform/net/NSURLRequest.h"

class NSMutableURLRequest : public NSURLRequest {
public:
    using NSURLRequest::NSURLRequest;
    NSMutableURLRequest(const NSURLRequest& request)
        : NSURLRequest(request)
    {
    }

    void setURL(NSURL url) { m_url = std::move(url); }
    void setHTTPMethod(std::string method) { m_method = std::move(method); }
    // nullopt removes the field. A field with a CR or LF in its name or value is kept but never sent.
    void setValueForHTTPHeaderField(std::optional<std::string> value, const std::string& field);
    // Appends to a field already set, separated by ", ".
    void addValueForHTTPHeaderField(const std::string& value, const std::string& field);
    void setAllHTTPHeaderFields(HTTPHeaderFields fields) { m_headerFields = std::move(fields); }
    void setHTTPBody(NSData body) { m_body = std::move(body); }
    void setCachePolicy(NSURLRequestCachePolicy policy) { m_cachePolicy = policy; }
    void setTimeoutInterval(NSTimeInterval seconds) { m_timeoutInterval = seconds; }
    void setHTTPShouldHandleCookies(bool shouldHandle) { m_shouldHandleCookies = shouldHandle; }
};
