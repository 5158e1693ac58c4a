#include "platform/net/HTTPDate.h"

#include <curl/curl.h>
#include <string>

std::optional<double> HTTPDate::parse(std::string_view text)
{
    std::string terminated(text);
    time_t seconds = curl_getdate(terminated.c_str(), nullptr);
    if (seconds == -1)
        return std::nullopt;
    return static_cast<double>(seconds);
}
