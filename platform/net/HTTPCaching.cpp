#include "platform/net/HTTPCaching.h"

#include "platform/net/HTTPDate.h"

#include <cctype>
#include <charconv>
#include <optional>
#include <string_view>
#include <strings.h>

namespace {

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

struct CacheControl {
    bool hasNoStore { false };
    bool hasNoCache { false };
    std::optional<int64_t> maxAge;

    static CacheControl parse(const std::optional<std::string>& field)
    {
        CacheControl control;
        std::string text = field.value_or("");
        std::string_view rest = text;
        while (!rest.empty()) {
            size_t comma = rest.find(',');
            std::string_view directive = trimmed(rest.substr(0, comma));
            size_t equals = directive.find('=');
            std::string_view name = trimmed(directive.substr(0, equals));
            std::string_view value
                = equals == std::string_view::npos ? std::string_view() : trimmed(directive.substr(equals + 1));
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
                value = value.substr(1, value.size() - 2);
            if (equalsIgnoringCase(name, "no-store")) {
                control.hasNoStore = true;
            } else if (equalsIgnoringCase(name, "no-cache")) {
                control.hasNoCache = true;
            } else if (equalsIgnoringCase(name, "max-age")) {
                int64_t seconds = 0;
                auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), seconds);
                if (error == std::errc() && end == value.data() + value.size())
                    control.maxAge = seconds;
            }
            if (comma == std::string_view::npos)
                break;
            rest.remove_prefix(comma + 1);
        }
        return control;
    }
};

std::optional<double> dateField(const NSHTTPURLResponse& response, const char* name)
{
    auto field = response.valueForHTTPHeaderField(name);
    return field ? HTTPDate::parse(*field) : std::nullopt;
}

}

bool HTTPCaching::isStorable(const NSURLRequest& request, const NSHTTPURLResponse& response)
{
    if (request.HTTPMethod() != "GET" || (response.statusCode() != 200 && response.statusCode() != 203))
        return false;
    if (CacheControl::parse(request.valueForHTTPHeaderField("Cache-Control")).hasNoStore
        || CacheControl::parse(response.valueForHTTPHeaderField("Cache-Control")).hasNoStore)
        return false;
    auto vary = response.valueForHTTPHeaderField("Vary");
    if (vary && trimmed(*vary) == "*")
        return false;
    // Without a lifetime of its own a response could only answer after a revalidation, which this
    // cache never makes: storing it would cost every load and serve none.
    return CacheControl::parse(response.valueForHTTPHeaderField("Cache-Control")).maxAge
        || response.valueForHTTPHeaderField("Expires") || response.valueForHTTPHeaderField("Last-Modified");
}

bool HTTPCaching::isFresh(const NSCachedURLResponse& cached, const NSURLRequest& request, double now)
{
    auto* response = dynamic_cast<const NSHTTPURLResponse*>(cached.response.get());
    if (!response)
        return true;

    CacheControl requestControl = CacheControl::parse(request.valueForHTTPHeaderField("Cache-Control"));
    auto pragma = request.valueForHTTPHeaderField("Pragma");
    if (requestControl.hasNoCache || (pragma && equalsIgnoringCase(trimmed(*pragma), "no-cache"))
        || requestControl.maxAge == 0)
        return false;
    CacheControl responseControl = CacheControl::parse(response->valueForHTTPHeaderField("Cache-Control"));
    if (responseControl.hasNoCache)
        return false;

    double date = dateField(*response, "Date").value_or(cached.storedAt);
    double lifetime = 0;
    if (responseControl.maxAge) {
        lifetime = static_cast<double>(*responseControl.maxAge);
    } else if (response->valueForHTTPHeaderField("Expires")) {
        // An Expires that does not parse means already expired.
        lifetime = dateField(*response, "Expires").value_or(date) - date;
    } else if (auto lastModified = dateField(*response, "Last-Modified")) {
        lifetime = (date - *lastModified) / 10;
    }
    double age = std::max(0.0, now - date);
    if (auto ageField = response->valueForHTTPHeaderField("Age")) {
        int64_t seconds = 0;
        auto text = trimmed(*ageField);
        if (std::from_chars(text.data(), text.data() + text.size(), seconds).ec == std::errc())
            age += static_cast<double>(seconds);
    }
    return age < lifetime;
}
