#include "platform/net/NSURLRequest.h"

NSURLRequest::NSURLRequest(NSURL url, NSURLRequestCachePolicy cachePolicy, NSTimeInterval timeoutInterval)
    : m_url(std::move(url))
    , m_cachePolicy(cachePolicy)
    , m_timeoutInterval(timeoutInterval)
{
}

std::optional<std::string> NSURLRequest::valueForHTTPHeaderField(const std::string& field) const
{
    auto it = m_headerFields.find(field);
    if (it == m_headerFields.end())
        return std::nullopt;
    return it->second;
}
