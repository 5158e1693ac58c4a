#include "platform/net/NSURLResponse.h"

std::shared_ptr<NSURLResponse> NSURLResponse::make(NSURL url, std::optional<std::string> MIMEType,
    int64_t expectedContentLength, std::optional<std::string> textEncodingName)
{
    return std::shared_ptr<NSURLResponse>(
        new NSURLResponse(std::move(url), std::move(MIMEType), expectedContentLength, std::move(textEncodingName)));
}

NSURLResponse::NSURLResponse(NSURL url, std::optional<std::string> MIMEType, int64_t expectedContentLength,
    std::optional<std::string> textEncodingName)
    : m_url(std::move(url))
    , m_MIMEType(std::move(MIMEType))
    , m_expectedContentLength(expectedContentLength)
    , m_textEncodingName(std::move(textEncodingName))
{
}
