#include "platform/net/NSURLCache.h"

#include "platform/foundation/NSFileManager.h"
#include "platform/net/HTTPDate.h"
#include "platform/net/NSMutableURLRequest.h"
#include "platform/net/NSURLError.h"
#include "tests/platform/net/LoopbackTest.h"

#include <chrono>
#include <ctime>

namespace {

NSURLRequest requestFor(const std::string& text) { return NSURLRequest(*NSURL::URLWithString(text)); }

NSCachedURLResponse plainEntry(const std::string& text, size_t length, std::string MIMEType = "image/jpeg")
{
    return { NSURLResponse::make(
                 *NSURL::URLWithString(text), std::move(MIMEType), static_cast<int64_t>(length), std::nullopt),
        NSData(std::vector<uint8_t>(length, 'p')) };
}

std::string httpDate(double secondsFromNow)
{
    time_t when = std::time(nullptr) + static_cast<time_t>(secondsFromNow);
    char text[64];
    std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", std::gmtime(&when));
    return text;
}

}

class NSURLCacheTest : public ::testing::Test {
protected:
    ScratchDirectory scratch;
    std::string folder { scratch.file("cache") };
};

TEST_F(NSURLCacheTest, MemoryKeepsTheMostRecentlyUsedWithinItsCapacity)
{
    // Each entry costs its 400 bytes plus its 15-character URL.
    auto cache = NSURLCache::make(1000, 0, folder);
    cache->storeCachedResponse(plainEntry("http://h.test/a", 400), requestFor("http://h.test/a"));
    cache->storeCachedResponse(plainEntry("http://h.test/b", 400), requestFor("http://h.test/b"));
    EXPECT_TRUE(cache->cachedResponseForRequest(requestFor("http://h.test/a")));
    cache->storeCachedResponse(plainEntry("http://h.test/c", 400), requestFor("http://h.test/c"));

    EXPECT_TRUE(cache->cachedResponseForRequest(requestFor("http://h.test/a")));
    EXPECT_FALSE(cache->cachedResponseForRequest(requestFor("http://h.test/b")));
    EXPECT_TRUE(cache->cachedResponseForRequest(requestFor("http://h.test/c")));
    EXPECT_EQ(cache->currentMemoryUsage(), 2u * (400 + 15));

    // Too large for the tier at all: not kept, and what was there stays.
    cache->storeCachedResponse(plainEntry("http://h.test/d", 2000), requestFor("http://h.test/d"));
    EXPECT_FALSE(cache->cachedResponseForRequest(requestFor("http://h.test/d")));
    EXPECT_TRUE(cache->cachedResponseForRequest(requestFor("http://h.test/c")));

    cache->setMemoryCapacity(500);
    EXPECT_LE(cache->currentMemoryUsage(), 500u);
}

TEST_F(NSURLCacheTest, DiskKeepsWithinItsCapacityAndOutlivesTheInstance)
{
    auto cache = NSURLCache::make(0, 10000, folder);
    for (const char* name : { "a", "b", "c" })
        cache->storeCachedResponse(
            plainEntry(std::string("http://h.test/") + name, 3000), requestFor(std::string("http://h.test/") + name));
    EXPECT_TRUE(cache->cachedResponseForRequest(requestFor("http://h.test/a")));
    cache->storeCachedResponse(plainEntry("http://h.test/d", 3000), requestFor("http://h.test/d"));

    EXPECT_LE(cache->currentDiskUsage(), 10000u);
    EXPECT_FALSE(cache->cachedResponseForRequest(requestFor("http://h.test/b")));

    auto reopened = NSURLCache::make(0, 10000, folder);
    EXPECT_EQ(reopened->currentDiskUsage(), cache->currentDiskUsage());
    for (const char* name : { "a", "c", "d" })
        EXPECT_TRUE(reopened->cachedResponseForRequest(requestFor(std::string("http://h.test/") + name))) << name;

    reopened->removeAllCachedResponses();
    EXPECT_EQ(reopened->currentDiskUsage(), 0u);
    EXPECT_TRUE(NSFileManager::contentsOfDirectoryAtPath(folder).empty());
    EXPECT_FALSE(NSURLCache::make(0, 10000, folder)->cachedResponseForRequest(requestFor("http://h.test/a")));
}

TEST_F(NSURLCacheTest, ResponsesComeBackFromDiskAsTheyWereStored)
{
    auto cache = NSURLCache::make(0, 1 << 20, folder);
    auto http = NSHTTPURLResponse::make(*NSURL::URLWithString("https://h.test/page?q=1"), 203,
        { { "Content-Type", "text/html; charset=utf-8" }, { "Content-Length", "4" }, { "X-Kept", "yes" } });
    cache->storeCachedResponse({ http, NSData::fromString("page") }, requestFor("https://h.test/page?q=1#fragment"));
    cache->storeCachedResponse(plainEntry("http://h.test/plain", 3, "image/png"), requestFor("http://h.test/plain"));

    auto reopened = NSURLCache::make(0, 1 << 20, folder);
    auto page = reopened->cachedResponseForRequest(requestFor("https://h.test/page?q=1"));
    ASSERT_TRUE(page);
    auto pageResponse = std::dynamic_pointer_cast<NSHTTPURLResponse>(page->response);
    ASSERT_TRUE(pageResponse);
    EXPECT_EQ(pageResponse->statusCode(), 203);
    EXPECT_EQ(pageResponse->valueForHTTPHeaderField("x-kept"), "yes");
    EXPECT_EQ(pageResponse->MIMEType(), "text/html");
    EXPECT_EQ(pageResponse->textEncodingName(), "utf-8");
    EXPECT_EQ(page->data.string(), "page");
    EXPECT_GT(page->storedAt, 0);

    auto plain = reopened->cachedResponseForRequest(requestFor("http://h.test/plain"));
    ASSERT_TRUE(plain);
    EXPECT_FALSE(std::dynamic_pointer_cast<NSHTTPURLResponse>(plain->response));
    EXPECT_EQ(plain->response->MIMEType(), "image/png");
    EXPECT_EQ(plain->response->expectedContentLength(), 3);
    EXPECT_EQ(plain->response->URL().absoluteString(), "http://h.test/plain");
}

TEST_F(NSURLCacheTest, TheDefaultLocationFollowsTheHome)
{
    auto cache = NSURLCache::make(1 << 20, 1 << 20);
    cache->storeCachedResponse(plainEntry("http://h.test/a", 10), requestFor("http://h.test/a"));
    EXPECT_TRUE(cache->diskFolder().starts_with(NSHomeDirectory() + "/Library/Caches/"));
    EXPECT_EQ(NSFileManager::contentsOfDirectoryAtPath(cache->diskFolder()).size(), 1u);

    ScratchDirectory otherHome;
    EXPECT_FALSE(cache->cachedResponseForRequest(requestFor("http://h.test/a")));
    EXPECT_TRUE(cache->diskFolder().starts_with(otherHome.path()));
}

using NSURLCacheLoadTest = LoopbackTest;

TEST_F(NSURLCacheLoadTest, AnEntryTheApplicationStoredAnswersTheLoad)
{
    std::string address = http->url("/images/photo.jpg");
    NSURLCache::sharedURLCache()->storeCachedResponse(
        { NSURLResponse::make(url(address), "image/jpeg", 12, std::nullopt), NSData::fromString("cached bytes") },
        NSURLRequest(url(address)));

    auto delegate = load(NSURLRequest(url(address)));
    EXPECT_EQ(delegate->events, (std::vector<std::string> { "send " + address, "response -", "finish" }));
    EXPECT_EQ(delegate->body, "cached bytes");
    EXPECT_EQ(delegate->response->MIMEType(), "image/jpeg");

    NSError error;
    EXPECT_EQ(
        NSURLConnection::sendSynchronousRequest(NSURLRequest(url(address)), nullptr, &error)->string(), "cached bytes");
    EXPECT_EQ(http->requestCount(), 0u);

    // Only a plain load asks the cache.
    NSMutableURLRequest reload(url(address));
    reload.setCachePolicy(NSURLRequestCachePolicy::reloadIgnoringLocalCacheData);
    EXPECT_NE(load(reload)->body, "cached bytes");
    NSMutableURLRequest post(url(address));
    post.setHTTPMethod("POST");
    load(post);
    EXPECT_EQ(http->requestCount(), 2u);
}

TEST_F(NSURLCacheLoadTest, HTTPDecidesWhatIsStoredAndWhatAnswersAgain)
{
    struct Case {
        const char* name;
        int status;
        HeaderList headers;
        bool isStored;
        bool answersAgain;
    };
    const Case cases[] = {
        { "max-age", 200, { { "Cache-Control", "max-age=600" } }, true, true },
        { "expires", 200, { { "Date", httpDate(0) }, { "Expires", httpDate(600) } }, true, true },
        { "last-modified", 200, { { "Date", httpDate(0) }, { "Last-Modified", httpDate(-100 * 24 * 3600) } }, true,
            true },
        { "no-lifetime", 200, {}, false, false },
        { "expired", 200, { { "Date", httpDate(-1000) }, { "Cache-Control", "max-age=600" } }, true, false },
        { "no-cache", 200, { { "Cache-Control", "no-cache, max-age=600" } }, true, false },
        { "no-store", 200, { { "Cache-Control", "max-age=600, no-store" } }, false, false },
        { "vary-star", 200, { { "Cache-Control", "max-age=600" }, { "Vary", "*" } }, false, false },
        { "not-found", 404, { { "Cache-Control", "max-age=600" } }, false, false },
    };
    for (const auto& c : cases) {
        std::string path = std::string("/cacheable/") + c.name;
        EngineAnswer answer = EngineAnswer::text(c.name);
        answer.status = c.status;
        answer.headers.insert(answer.headers.end(), c.headers.begin(), c.headers.end());
        http->route("GET", path, answer);
        size_t before = http->requestCount();

        load(NSURLRequest(url(http->url(path))));
        EXPECT_EQ(bool(NSURLCache::sharedURLCache()->cachedResponseForRequest(NSURLRequest(url(http->url(path))))),
            c.isStored)
            << c.name;
        auto second = load(NSURLRequest(url(http->url(path))));
        EXPECT_EQ(second->body, c.name);
        EXPECT_EQ(http->requestCount() - before, c.answersAgain ? 1u : 2u) << c.name;
    }
}

TEST_F(NSURLCacheLoadTest, CachePoliciesOverrideFreshness)
{
    http->route("GET", "/stale", EngineAnswer::text("from the network").withHeader("Cache-Control", "max-age=0"));
    std::string address = http->url("/stale");
    load(NSURLRequest(url(address)));
    ASSERT_EQ(http->requestCount(), 1u);

    NSMutableURLRequest request(url(address));
    request.setCachePolicy(NSURLRequestCachePolicy::returnCacheDataElseLoad);
    EXPECT_EQ(load(request)->body, "from the network");
    EXPECT_EQ(http->requestCount(), 1u);

    NSMutableURLRequest offline(url(http->url("/never-loaded")));
    offline.setCachePolicy(NSURLRequestCachePolicy::returnCacheDataDontLoad);
    EXPECT_EQ(load(offline)->events.back(), "fail " + std::to_string(NSURLErrorResourceUnavailable));
    EXPECT_EQ(http->requestCount(), 1u);
}

TEST_F(NSURLCacheLoadTest, ABodyLargerThanTheCacheIsNotKept)
{
    NSURLCache::setSharedURLCache(NSURLCache::make(64 * 1024, 128 * 1024));
    auto delegate = load(NSURLRequest(url(http->url("/images/large.jpg"))));
    EXPECT_EQ(delegate->events.back(), "finish");
    EXPECT_FALSE(
        NSURLCache::sharedURLCache()->cachedResponseForRequest(NSURLRequest(url(http->url("/images/large.jpg")))));
    EXPECT_EQ(NSURLCache::sharedURLCache()->currentDiskUsage(), 0u);
}
