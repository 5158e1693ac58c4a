#include "platform/net/ContentType.h"

#include <strings.h>

namespace {

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

}

ContentType ContentType::parse(std::string_view text)
{
    ContentType type;
    size_t semicolon = text.find(';');
    std::string_view mime = trimmed(text.substr(0, semicolon));
    if (!mime.empty())
        type.MIMEType = std::string(mime);
    while (semicolon != std::string_view::npos) {
        text.remove_prefix(semicolon + 1);
        semicolon = text.find(';');
        std::string_view parameter = trimmed(text.substr(0, semicolon));
        size_t equals = parameter.find('=');
        if (equals == std::string_view::npos)
            continue;
        std::string_view name = trimmed(parameter.substr(0, equals));
        std::string_view value = trimmed(parameter.substr(equals + 1));
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        if (name.size() == 7 && ::strncasecmp(name.data(), "charset", 7) == 0 && !value.empty())
            type.charset = std::string(value);
    }
    return type;
}
