#include "platform/net/NSHTTPCookieStorage.h"

#include "platform/foundation/NSFileManager.h"
#include "platform/net/NSMutableURLRequest.h"
#include "tests/platform/net/LoopbackTest.h"

#include <chrono>

namespace {

double inAnHour()
{
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count() + 3600;
}

}

TEST(NSHTTPCookieStorage, KeepsOneOfEachCookieAndPersistsOnlyThoseWithADate)
{
    ScratchDirectory scratch;
    std::string file = scratch.file("Cookies.plist");
    auto storage = NSHTTPCookieStorage::make(file);
    storage->setCookie({ .name = "a", .value = "1", .domain = "h.test", .expiresDate = inAnHour() });
    storage->setCookie({ .name = "a", .value = "2", .domain = "h.test", .expiresDate = inAnHour() });
    storage->setCookie(
        { .name = "a", .value = "other path", .domain = "h.test", .path = "/x", .expiresDate = inAnHour() });
    storage->setCookie({ .name = "session", .value = "s", .domain = "h.test", .path = "/" });
    ASSERT_EQ(storage->cookies().size(), 3u);
    EXPECT_EQ(storage->cookies()[0].value, "2");

    auto reopened = NSHTTPCookieStorage::make(file);
    auto kept = reopened->cookies();
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0], storage->cookies()[0]);
    EXPECT_EQ(kept[1].path, "/x");

    // An expired cookie deletes the one it names; deleteCookie does the same.
    reopened->setCookie({ .name = "a", .value = "", .domain = "h.test", .expiresDate = 1.0 });
    reopened->deleteCookie(kept[1]);
    EXPECT_TRUE(reopened->cookies().empty());
    EXPECT_TRUE(NSHTTPCookieStorage::make(file)->cookies().empty());
}

TEST(NSHTTPCookieStorage, TheSharedStorageLivesInTheHome)
{
    ScratchDirectory scratch;
    auto storage = NSHTTPCookieStorage::sharedHTTPCookieStorage();
    storage->setCookie({ .name = "a", .value = "1", .domain = "h.test", .expiresDate = inAnHour() });
    EXPECT_EQ(storage->filePath(), NSHomeDirectory() + "/Library/Cookies/Cookies.plist");
    EXPECT_TRUE(NSFileManager::fileExistsAtPath(storage->filePath()));

    ScratchDirectory otherHome;
    EXPECT_TRUE(storage->cookies().empty());
}

using NSHTTPCookieLoadTest = LoopbackSchemeTest;
INSTANTIATE_TEST_SUITE_P(Schemes, NSHTTPCookieLoadTest, ::testing::Bool(), schemeName);

TEST_P(NSHTTPCookieLoadTest, CookiesOfAResponseGoBackWithTheNextRequests)
{
    // The cookie comes with a redirect; the next hop already carries it.
    server().route("GET", "/login",
        EngineAnswer::redirect("/pages/plain.html")
            .withHeader("Set-Cookie", "session=abc; Path=/")
            .withHeader("Set-Cookie", "remember=1; Max-Age=3600; HttpOnly"));
    load(NSURLRequest(url(server().url("/login"))));
    auto requests = server().requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_FALSE(requests[0].header("Cookie"));
    EXPECT_EQ(requests[1].header("Cookie"), "session=abc; remember=1");

    load(NSURLRequest(url(server().url("/images/photo.jpg"))));
    EXPECT_EQ(server().lastRequest()->header("Cookie"), "session=abc; remember=1");
    EXPECT_EQ(NSHTTPCookieStorage::sharedHTTPCookieStorage()->cookies().size(), 2u);
    // Only the cookie with an expiry date outlives the process.
    auto persisted = NSHTTPCookieStorage::make(NSHTTPCookieStorage::sharedHTTPCookieStorage()->filePath())->cookies();
    ASSERT_EQ(persisted.size(), 1u);
    EXPECT_EQ(persisted[0].name, "remember");
    EXPECT_TRUE(persisted[0].isHTTPOnly);
}

TEST_P(NSHTTPCookieLoadTest, ARequestWithItsOwnCookieHeaderKeepsExactlyThat)
{
    server().route("GET", "/set", EngineAnswer::text("ok").withHeader("Set-Cookie", "stored=1"));
    load(NSURLRequest(url(server().url("/set"))));

    NSMutableURLRequest request(url(server().url("/images/search")));
    request.setHTTPMethod("POST");
    request.setValueForHTTPHeaderField("_EDGE_S=mkt=en-us", "Cookie");
    load(request);
    auto recorded = server().lastRequest();
    EXPECT_EQ(recorded->headerCount("Cookie"), 1u);
    EXPECT_EQ(recorded->header("Cookie"), "_EDGE_S=mkt=en-us");

    NSMutableURLRequest withoutCookies(url(server().url("/set")));
    withoutCookies.setHTTPShouldHandleCookies(false);
    load(withoutCookies);
    EXPECT_FALSE(server().lastRequest()->header("Cookie"));
}

TEST_P(NSHTTPCookieLoadTest, ACookieWithALineBreakStaysOutOfTheRequest)
{
    auto storage = NSHTTPCookieStorage::sharedHTTPCookieStorage();
    storage->setCookie({ .name = "good", .value = "1", .domain = "127.0.0.1" });
    storage->setCookie({ .name = "bad", .value = "x\r\nX-Injected: 1", .domain = "127.0.0.1" });
    storage->setCookie({ .name = "worse\nX-Injected", .value = "2", .domain = "127.0.0.1" });
    load(NSURLRequest(url(server().url("/images/photo.jpg"))));
    auto recorded = server().lastRequest();
    ASSERT_TRUE(recorded);
    EXPECT_EQ(recorded->header("Cookie"), "good=1");
    EXPECT_EQ(recorded->headerCount("X-Injected"), 0u);

    storage->setCookie({ .name = "good", .value = "", .domain = "127.0.0.1", .expiresDate = 1.0 });
    load(NSURLRequest(url(server().url("/images/photo.jpg"))));
    EXPECT_FALSE(server().lastRequest()->header("Cookie"));
    EXPECT_EQ(server().lastRequest()->headerCount("X-Injected"), 0u);
}
