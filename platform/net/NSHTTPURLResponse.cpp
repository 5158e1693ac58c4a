#include "platform/net/NSHTTPURLResponse.h"

#include "platform/net/ContentType.h"

#include <charconv>

std::shared_ptr<NSHTTPURLResponse> NSHTTPURLResponse::make(
    NSURL url, int64_t statusCode, HTTPHeaderFields headerFields, std::string HTTPVersion)
{
    std::optional<std::string> MIMEType;
    std::optional<std::string> textEncodingName;
    if (auto it = headerFields.find("Content-Type"); it != headerFields.end()) {
        ContentType type = ContentType::parse(it->second);
        MIMEType = type.MIMEType;
        textEncodingName = type.charset;
    }
    int64_t expectedContentLength = -1;
    auto length = headerFields.find("Content-Length");
    bool isChunked = headerFields.contains("Transfer-Encoding");
    if (length != headerFields.end() && !isChunked) {
        int64_t value = 0;
        const std::string& text = length->second;
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (error == std::errc() && end == text.data() + text.size() && value >= 0)
            expectedContentLength = value;
    }
    return std::shared_ptr<NSHTTPURLResponse>(new NSHTTPURLResponse(std::move(url), statusCode, std::move(headerFields),
        std::move(HTTPVersion), std::move(MIMEType), expectedContentLength, std::move(textEncodingName)));
}

NSHTTPURLResponse::NSHTTPURLResponse(NSURL url, int64_t statusCode, HTTPHeaderFields headerFields,
    std::string HTTPVersion, std::optional<std::string> MIMEType, int64_t expectedContentLength,
    std::optional<std::string> textEncodingName)
    : NSURLResponse(std::move(url), std::move(MIMEType), expectedContentLength, std::move(textEncodingName))
    , m_statusCode(statusCode)
    , m_headerFields(std::move(headerFields))
    , m_HTTPVersion(std::move(HTTPVersion))
{
}

std::optional<std::string> NSHTTPURLResponse::valueForHTTPHeaderField(const std::string& field) const
{
    auto it = m_headerFields.find(field);
    if (it == m_headerFields.end())
        return std::nullopt;
    return it->second;
}

std::string NSHTTPURLResponse::localizedStringForStatusCode(int64_t statusCode)
{
    switch (statusCode) {
    case 200:
        return "no error";
    case 201:
        return "created";
    case 204:
        return "no content";
    case 301:
        return "moved permanently";
    case 302:
        return "found";
    case 303:
        return "see other";
    case 304:
        return "not modified";
    case 307:
        return "temporarily redirected";
    case 308:
        return "permanent redirect";
    case 400:
        return "bad request";
    case 401:
        return "unauthorized";
    case 403:
        return "forbidden";
    case 404:
        return "not found";
    case 410:
        return "no longer exists";
    case 500:
        return "internal server error";
    case 502:
        return "bad gateway";
    case 503:
        return "service unavailable";
    default:
        if (statusCode >= 100 && statusCode < 200)
            return "informational";
        if (statusCode < 300)
            return "success";
        if (statusCode < 400)
            return "redirected";
        if (statusCode < 500)
            return "client error";
        return "server error";
    }
}
