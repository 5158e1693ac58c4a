#pragma once

#include "platform/foundation/NSURL.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// What a load answered, before its body: the URL it came from, the body's type and announced length.
// Immutable; shared between threads.
class NSURLResponse {
public:
    static std::shared_ptr<NSURLResponse> make(NSURL url, std::optional<std::string> MIMEType,
        int64_t expectedContentLength, std::optional<std::string> textEncodingName);
    virtual ~NSURLResponse() = default;

    const NSURL& URL() const { return m_url; }
    // The type/subtype as the server wrote it, without parameters; nullopt when none was given.
    const std::optional<std::string>& MIMEType() const { return m_MIMEType; }
    // -1 when the length is not known in advance.
    int64_t expectedContentLength() const { return m_expectedContentLength; }
    // The charset parameter of the content type.
    const std::optional<std::string>& textEncodingName() const { return m_textEncodingName; }

protected:
    NSURLResponse(NSURL url, std::optional<std::string> MIMEType, int64_t expectedContentLength,
        std::optional<std::string> textEncodingName);

private:
    NSURL m_url;
    std::optional<std::string> m_MIMEType;
    int64_t m_expectedContentLength { -1 };
    std::optional<std::string> m_textEncodingName;
};
