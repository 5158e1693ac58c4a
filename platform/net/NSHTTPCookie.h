#pragma once

#include "platform/foundation/NSURL.h"
#include "platform/net/HTTPHeaderFields.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One cookie, as a value. A cookie set without a Domain attribute belongs to its host alone and has
// that host as its domain; one set with a Domain attribute has the domain with a leading dot and
// also matches every host under it.
struct NSHTTPCookie {
    std::string name;
    std::string value;
    std::string domain;
    std::string path { "/" };
    // Seconds since 1970; nullopt for a cookie that lasts as long as the session.
    std::optional<double> expiresDate {};
    bool isSecure { false };
    bool isHTTPOnly { false };

    bool isSessionOnly() const { return !expiresDate; }
    bool isExpired(double now) const { return expiresDate && *expiresDate <= now; }
    // Whether a request to that URL carries this cookie: domain, path and, for a secure cookie, https.
    bool matchesURL(const NSURL&) const;
    // The same cookie (name, domain and path), whatever its value.
    bool isSameCookieAs(const NSHTTPCookie&) const;

    // The cookies of a response's Set-Cookie fields, one field value each, as the URL may set them
    // (a Domain attribute that does not cover the host drops its cookie). Expired ones are included,
    // so that storing them deletes what they name.
    static std::vector<NSHTTPCookie> cookiesWithResponseHeaderFields(
        const std::vector<std::string>& setCookieValues, const NSURL&);
    // {"Cookie": "a=1; b=2"}, or nothing for no cookies. A cookie with a CR or LF in it is left out.
    static HTTPHeaderFields requestHeaderFieldsWithCookies(const std::vector<NSHTTPCookie>&);

    friend bool operator==(const NSHTTPCookie&, const NSHTTPCookie&) = default;
};
