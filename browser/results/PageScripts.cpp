#include "browser/results/PageScripts.h"

#include <nlohmann/json.hpp>

#include <string_view>

std::string PageScripts::imageSizeForURL(const std::string& imageURL)
{
    // Escaped to ASCII, so that nothing the page put into the URL can end the string.
    std::string literal = nlohmann::json(imageURL).dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
    std::string_view script = imageSize;
    size_t at = script.find("%@");
    return std::string(script.substr(0, at)) + literal + std::string(script.substr(at + 2));
}
