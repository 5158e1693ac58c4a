#include "platform/net/NSHTTPCookie.h"

#include <chrono>
#include <gtest/gtest.h>

namespace {

NSURL urlFor(const char* text) { return *NSURL::URLWithString(text); }

double now() { return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count(); }

}

TEST(NSHTTPCookie, SetCookieFieldsReadAsBrowsersReadThem)
{
    struct Case {
        const char* url;
        const char* field;
        bool isAccepted;
        const char* domain;
        const char* path;
        bool isSecure;
        bool isSessionOnly;
    };
    const Case cases[] = {
        { "http://www.bing.test/images/search?q", "_EDGE_S=mkt=en-us", true, "www.bing.test", "/images", false, true },
        { "http://www.bing.test/", "a=1; Domain=bing.test; Path=/x", true, ".bing.test", "/x", false, true },
        { "http://www.bing.test/", "a=1; domain=.BING.test", true, ".bing.test", "/", false, true },
        { "http://www.bing.test/", "a=1; Domain=other.test", false, "", "", false, true },
        { "http://bing.test/", "a=1; Domain=www.bing.test", false, "", "", false, true },
        { "https://h.test/a/b", "a=1; Secure; HttpOnly; Max-Age=60", true, "h.test", "/a", true, false },
        { "https://h.test/", "a=1; Expires=Wed, 21 Oct 2099 07:28:00 GMT", true, "h.test", "/", false, false },
        { "https://h.test/", "a=1; Path=relative", true, "h.test", "/", false, true },
        { "https://h.test/", "novalue", false, "", "", false, true },
        { "https://h.test/", "=nameless", false, "", "", false, true },
    };
    for (const auto& c : cases) {
        auto cookies = NSHTTPCookie::cookiesWithResponseHeaderFields({ c.field }, urlFor(c.url));
        ASSERT_EQ(cookies.size(), c.isAccepted ? 1u : 0u) << c.field;
        if (!c.isAccepted)
            continue;
        EXPECT_EQ(cookies[0].domain, c.domain) << c.field;
        EXPECT_EQ(cookies[0].path, c.path) << c.field;
        EXPECT_EQ(cookies[0].isSecure, c.isSecure) << c.field;
        EXPECT_EQ(cookies[0].isSessionOnly(), c.isSessionOnly) << c.field;
    }
    auto edge = NSHTTPCookie::cookiesWithResponseHeaderFields(
        { "_EDGE_S=mkt=en-us; path=/" }, urlFor("http://www.bing.test/"));
    ASSERT_EQ(edge.size(), 1u);
    EXPECT_EQ(edge[0].name, "_EDGE_S");
    EXPECT_EQ(edge[0].value, "mkt=en-us");
}

TEST(NSHTTPCookie, MaxAgeWinsOverExpiresAndZeroMeansGone)
{
    auto cookies = NSHTTPCookie::cookiesWithResponseHeaderFields(
        { "a=1; Expires=Wed, 21 Oct 2099 07:28:00 GMT; Max-Age=100", "b=2; Max-Age=0",
            "c=3; Expires=Thu, 01 Jan 1970 00:00:01 GMT" },
        urlFor("http://h.test/"));
    ASSERT_EQ(cookies.size(), 3u);
    EXPECT_NEAR(*cookies[0].expiresDate, now() + 100, 5);
    EXPECT_TRUE(cookies[1].isExpired(now()));
    EXPECT_TRUE(cookies[2].isExpired(now()));
}

TEST(NSHTTPCookie, ARequestCarriesTheCookiesOfItsHostPathAndScheme)
{
    NSHTTPCookie hostOnly { .name = "h", .value = "1", .domain = "bing.test", .path = "/" };
    NSHTTPCookie domain { .name = "d", .value = "1", .domain = ".bing.test", .path = "/images" };
    NSHTTPCookie secure { .name = "s", .value = "1", .domain = "bing.test", .path = "/", .isSecure = true };
    NSHTTPCookie noPath { .name = "n", .value = "1", .domain = "bing.test", .path = "" };
    struct Case {
        const NSHTTPCookie& cookie;
        const char* url;
        bool matches;
    };
    const Case cases[] = {
        { hostOnly, "http://bing.test/", true },
        { hostOnly, "http://BING.test/x", true },
        { hostOnly, "http://www.bing.test/", false },
        { hostOnly, "http://notbing.test/", false },
        { domain, "http://www.bing.test/images", true },
        { domain, "http://bing.test/images/search", true },
        { domain, "http://bing.test/imagesearch", false },
        { domain, "http://bing.test/", false },
        { domain, "http://xbing.test/images", false },
        { secure, "http://bing.test/", false },
        { secure, "https://bing.test/", true },
        { noPath, "http://bing.test/images/search", true },
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.cookie.matchesURL(urlFor(c.url)), c.matches) << c.cookie.name << " " << c.url;

    auto fields = NSHTTPCookie::requestHeaderFieldsWithCookies({ hostOnly, domain });
    EXPECT_EQ(fields["cookie"], "h=1; d=1");
    EXPECT_TRUE(NSHTTPCookie::requestHeaderFieldsWithCookies({}).empty());
}
