#include "platform/net/NSHTTPCookie.h"

#include "platform/net/HTTPDate.h"

#include <cctype>
#include <charconv>
#include <chrono>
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

std::string lowercased(std::string_view text)
{
    std::string result(text);
    for (auto& c : result)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return result;
}

bool domainMatches(const std::string& host, const std::string& domain)
{
    return host == domain
        || (host.size() > domain.size() && host.ends_with(domain) && host[host.size() - domain.size() - 1] == '.');
}

// The directory of the request path, as a cookie without a Path attribute gets it.
std::string defaultPath(const NSURL& url)
{
    std::string path = url.percentEncodedPath();
    if (path.empty() || path.front() != '/')
        return "/";
    size_t slash = path.rfind('/');
    return slash == 0 ? "/" : path.substr(0, slash);
}

double secondsSince1970()
{
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}

bool NSHTTPCookie::matchesURL(const NSURL& url) const
{
    auto host = url.host();
    if (!host)
        return false;
    std::string requestHost = lowercased(*host);
    bool isHostOnly = domain.empty() || domain.front() != '.';
    std::string cookieDomain = lowercased(isHostOnly ? std::string_view(domain) : std::string_view(domain).substr(1));
    if (isHostOnly ? requestHost != cookieDomain : !domainMatches(requestHost, cookieDomain))
        return false;
    if (isSecure && !equalsIgnoringCase(url.scheme(), "https"))
        return false;
    std::string requestPath = url.percentEncodedPath();
    if (requestPath.empty())
        requestPath = "/";
    // A cookie made without a path has the default one.
    std::string_view cookiePath = path.empty() ? std::string_view("/") : std::string_view(path);
    if (requestPath == cookiePath)
        return true;
    return requestPath.starts_with(cookiePath)
        && (cookiePath.back() == '/' || requestPath[cookiePath.size()] == '/');
}

bool NSHTTPCookie::isSameCookieAs(const NSHTTPCookie& other) const
{
    return name == other.name && path == other.path && equalsIgnoringCase(domain, other.domain);
}

std::vector<NSHTTPCookie> NSHTTPCookie::cookiesWithResponseHeaderFields(
    const std::vector<std::string>& setCookieValues, const NSURL& url)
{
    std::vector<NSHTTPCookie> cookies;
    auto host = url.host();
    if (!host)
        return cookies;
    std::string requestHost = lowercased(*host);
    for (std::string_view field : setCookieValues) {
        size_t semicolon = field.find(';');
        std::string_view pair = field.substr(0, semicolon);
        size_t equals = pair.find('=');
        if (equals == std::string_view::npos)
            continue;
        NSHTTPCookie cookie;
        cookie.name = trimmed(pair.substr(0, equals));
        cookie.value = trimmed(pair.substr(equals + 1));
        if (cookie.name.empty())
            continue;
        cookie.domain = requestHost;
        cookie.path = defaultPath(url);

        bool isAcceptable = true;
        std::optional<double> maxAgeExpiry;
        while (semicolon != std::string_view::npos) {
            field.remove_prefix(semicolon + 1);
            semicolon = field.find(';');
            std::string_view attribute = field.substr(0, semicolon);
            size_t attributeEquals = attribute.find('=');
            std::string_view attributeName = trimmed(attribute.substr(0, attributeEquals));
            std::string_view attributeValue = attributeEquals == std::string_view::npos
                ? std::string_view()
                : trimmed(attribute.substr(attributeEquals + 1));
            if (equalsIgnoringCase(attributeName, "Domain") && !attributeValue.empty()) {
                std::string domain
                    = lowercased(attributeValue.front() == '.' ? attributeValue.substr(1) : attributeValue);
                if (!domainMatches(requestHost, domain))
                    isAcceptable = false;
                else
                    cookie.domain = "." + domain;
            } else if (equalsIgnoringCase(attributeName, "Path") && !attributeValue.empty()
                && attributeValue.front() == '/') {
                cookie.path = attributeValue;
            } else if (equalsIgnoringCase(attributeName, "Expires")) {
                if (auto date = HTTPDate::parse(attributeValue))
                    cookie.expiresDate = date;
            } else if (equalsIgnoringCase(attributeName, "Max-Age")) {
                long long seconds = 0;
                auto [end, error]
                    = std::from_chars(attributeValue.data(), attributeValue.data() + attributeValue.size(), seconds);
                if (error == std::errc() && end == attributeValue.data() + attributeValue.size())
                    maxAgeExpiry = seconds <= 0 ? 0.0 : secondsSince1970() + static_cast<double>(seconds);
            } else if (equalsIgnoringCase(attributeName, "Secure")) {
                cookie.isSecure = true;
            } else if (equalsIgnoringCase(attributeName, "HttpOnly")) {
                cookie.isHTTPOnly = true;
            }
        }
        if (maxAgeExpiry)
            cookie.expiresDate = maxAgeExpiry;
        if (isAcceptable)
            cookies.push_back(std::move(cookie));
    }
    return cookies;
}

HTTPHeaderFields NSHTTPCookie::requestHeaderFieldsWithCookies(const std::vector<NSHTTPCookie>& cookies)
{
    if (cookies.empty())
        return {};
    std::string header;
    for (const auto& cookie : cookies) {
        // A CR or LF would end the field inside the cookie and start one the cookie wrote.
        if ((cookie.name + cookie.value).find_first_of("\r\n") != std::string::npos)
            continue;
        if (!header.empty())
            header += "; ";
        header += cookie.name + "=" + cookie.value;
    }
    if (header.empty())
        return {};
    return { { "Cookie", header } };
}
