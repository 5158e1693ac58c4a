#pragma once

#include "platform/net/HTTPHeaderFields.h"
#include "platform/net/NSURLResponse.h"

// An HTTP answer: its status and header fields (looked up case-insensitively, repeated fields
// joined with ", "). The type, encoding and expected length come from the header fields.
class NSHTTPURLResponse final : public NSURLResponse {
public:
    static std::shared_ptr<NSHTTPURLResponse> make(
        NSURL url, int64_t statusCode, HTTPHeaderFields headerFields, std::string HTTPVersion = "HTTP/1.1");

    int64_t statusCode() const { return m_statusCode; }
    const std::string& HTTPVersion() const { return m_HTTPVersion; }
    const HTTPHeaderFields& allHeaderFields() const { return m_headerFields; }
    std::optional<std::string> valueForHTTPHeaderField(const std::string& field) const;

    static std::string localizedStringForStatusCode(int64_t statusCode);

private:
    NSHTTPURLResponse(NSURL url, int64_t statusCode, HTTPHeaderFields headerFields, std::string HTTPVersion,
        std::optional<std::string> MIMEType, int64_t expectedContentLength,
        std::optional<std::string> textEncodingName);

    int64_t m_statusCode;
    HTTPHeaderFields m_headerFields;
    std::string m_HTTPVersion;
};
