#include "platform/net/DataURL.h"

#include "platform/foundation/PercentEncoding.h"
#include "platform/net/ContentType.h"

#include <strings.h>

std::optional<DataURL> DataURL::decode(const NSURL& url)
{
    const std::string& text = url.absoluteString();
    if (text.size() < 5 || ::strncasecmp(text.c_str(), "data:", 5) != 0)
        return std::nullopt;
    size_t comma = text.find(',', 5);
    if (comma == std::string::npos)
        return std::nullopt;
    std::string_view header = std::string_view(text).substr(5, comma - 5);
    std::string payload = text.substr(comma + 1);
    if (size_t hash = payload.find('#'); hash != std::string::npos)
        payload.resize(hash);

    bool isBase64 = header.size() >= 7 && ::strncasecmp(header.data() + header.size() - 7, ";base64", 7) == 0;
    if (isBase64)
        header.remove_suffix(7);
    auto bytes = percentDecodedBytes(payload);
    if (!bytes)
        return std::nullopt;

    DataURL result;
    if (isBase64) {
        std::string compact;
        for (char c : *bytes) {
            if (c != ' ' && c != '\n' && c != '\r' && c != '\t')
                compact += c;
        }
        auto decoded = NSData::fromBase64(compact);
        if (!decoded)
            return std::nullopt;
        result.data = *decoded;
    } else {
        result.data = NSData::fromString(*bytes);
    }
    ContentType type = ContentType::parse(header);
    result.MIMEType = type.MIMEType.value_or("text/plain");
    result.charset = type.charset;
    if (!type.MIMEType && !type.charset)
        result.charset = "US-ASCII";
    return result;
}
