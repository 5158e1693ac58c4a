#include "browser/InstagramPostPage.h"

#include "platform/foundation/NSRegularExpression.h"

#include <nlohmann/json.hpp>

#include <cctype>
#include <string>

namespace {

const NSRegularExpression& openGraphImageExpression()
{
    static const auto expression = NSRegularExpression::make(R"re(<meta property="og:image" content="(.*?)")re");
    return *expression;
}

// The nonce is always eight characters; the block's text runs up to the first closing tag on its line.
const NSRegularExpression& linkedDataExpression()
{
    static const auto expression
        = NSRegularExpression::make(R"(<script type="application/ld\+json" nonce="........">(.*?)</script>)");
    return *expression;
}

std::optional<std::string> firstImageURLString(std::string_view json)
{
    // Without exceptions: a page is untrusted input, and a parse error is just "no picture".
    auto document = nlohmann::json::parse(json.begin(), json.end(), nullptr, false);
    if (document.is_discarded() || !document.is_object())
        return std::nullopt;
    auto images = document.find("image");
    if (images == document.end() || !images->is_array() || images->empty())
        return std::nullopt;
    const auto& first = images->front();
    if (!first.is_object())
        return std::nullopt;
    auto url = first.find("url");
    if (url == first.end() || !url->is_string())
        return std::nullopt;
    return url->get<std::string>();
}

}

bool InstagramPostPage::hasOpenGraphImage(std::string_view html)
{
    return openGraphImageExpression().firstMatchInString(html).has_value();
}

std::optional<NSURL> InstagramPostPage::imageURL(std::string_view html)
{
    auto match = linkedDataExpression().firstMatchInString(html);
    if (!match)
        return std::nullopt;
    NSRange block = match->rangeAtIndex(1);
    if (block.location == NSNotFound)
        return std::nullopt;
    auto text = firstImageURLString(html.substr(block.location, block.length));
    if (!text)
        return std::nullopt;
    std::string unescaped;
    for (size_t i = 0; i < text->size(); ++i) {
        if ((*text)[i] == '\\' && i + 1 < text->size() && (*text)[i + 1] == '/')
            continue;
        unescaped += (*text)[i];
    }
    auto url = NSURL::URLWithString(unescaped);
    if (!url)
        return std::nullopt;
    std::string scheme = url->scheme();
    for (char& c : scheme)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if ((scheme != "http" && scheme != "https") || !url->host())
        return std::nullopt;
    return url;
}
