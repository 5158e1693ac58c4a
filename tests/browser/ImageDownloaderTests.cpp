#include "browser/ImageDownloader.h"

#include "browser/DownloaderError.h"

#include "app/App.h"
#include "app/Config.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/net/NSURLCache.h"
#include "platform/net/NSURLError.h"
#include "platform/ui/UIApplication.h"
#include "tests/support/ScratchDirectory.h"
#include "tests/support/engine_server/EngineServer.h"
#include "tests/support/engine_server/SamplePictures.h"
#include "tests/support/engine_server/TestNetworkEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace {

// Writes down what a downloader reports, as short lines: "image", "not an image", "finish",
// "fail DOMAIN CODE". Progress is kept apart.
class RecordingDelegate : public ImageDownloaderDelegate {
public:
    bool implementsImageDownloaderDidConfirmIsImage() const override { return confirms; }
    bool implementsImageDownloaderDidFinishWithDownload() const override { return finishes; }

    void downloaderDidChangeProgress(const std::shared_ptr<Downloader>&, float value) override
    {
        progress.push_back(value);
    }
    void downloaderDidFailWithError(const std::shared_ptr<Downloader>&, const NSError& received) override
    {
        events.push_back("fail " + received.domain + " " + std::to_string(received.code));
        error = received;
        isDone = true;
    }
    void imageDownloaderDidConfirmIsImage(const std::shared_ptr<ImageDownloader>&, bool isImage) override
    {
        events.push_back(isImage ? "image" : "not an image");
        indicatorWasShown = UIApplication::sharedApplication()->isNetworkActivityIndicatorVisible();
        isDone |= !isImage;
    }
    void imageDownloaderDidFinishWithDownload(
        const std::shared_ptr<ImageDownloader>&, const std::shared_ptr<ImageDownload>& received) override
    {
        events.push_back("finish");
        download = received;
        isDone = true;
    }

    bool confirms { true };
    bool finishes { true };

    std::vector<std::string> events;
    std::vector<float> progress;
    std::optional<NSError> error;
    std::shared_ptr<ImageDownload> download;
    bool indicatorWasShown { false };
    bool isDone { false };
};

struct Completion {
    int callCount { 0 };
    std::shared_ptr<ImageDownload> download;
    std::optional<NSError> error;
    std::vector<float> progress;
};

// Each case has its own home, URL cache and loopback server; the photo-sharing domain
// "photos.test" is sent to that server.
class ImageDownloaderTest : public testing::Test {
protected:
    void SetUp() override
    {
        NSRunLoop::main().discardPendingWork();
        NSURLCache::setSharedURLCache(NSURLCache::make(16 * 1024 * 1024, 32 * 1024 * 1024));
        PropertyListDictionary overrides { { "PhotoSharingDomain", "photos.test" } };
        ASSERT_TRUE(PropertyListSerialization::xmlDataWithPropertyList(PropertyListValue(overrides))
                        .writeToFileAtomically(scratch.file("config.plist")));
        setenv("ZORVANTA_CONFIG", scratch.file("config.plist").c_str(), 1);
        Config::reload();
        UIApplication::sharedApplication()->resetForTesting();
    }

    void TearDown() override
    {
        settle();
        NSRunLoop::main().discardPendingWork();
        unsetenv("ZORVANTA_CONFIG");
        Config::reload();
        NSURLCache::setSharedURLCache(nullptr);
        UIApplication::sharedApplication()->resetForTesting();
    }

    static NSURL url(const std::string& text) { return *NSURL::URLWithString(text); }
    NSURL serverURL(const std::string& path) { return url(server->url(path)); }
    NSURL postURL(const std::string& path) { return url("http://photos.test" + path); }

    // Runs a download to its end, then lets anything that would still come in arrive.
    std::shared_ptr<RecordingDelegate> download(
        const NSURL& target, std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>())
    {
        auto downloader = ImageDownloader::downloadWithURL(target, delegate);
        EXPECT_TRUE(NSRunLoop::main().runUntil([&] { return delegate->isDone; }, 60)) << target.absoluteString();
        settle();
        lastDownloader = downloader;
        return delegate;
    }

    std::shared_ptr<Completion> fetch(const NSURL& target)
    {
        auto completion = std::make_shared<Completion>();
        auto downloader = ImageDownloader::make();
        downloader->downloadWithURL(
            target, [completion](float progress) { completion->progress.push_back(progress); },
            [completion](std::shared_ptr<ImageDownload> download, std::optional<NSError> error) {
                ++completion->callCount;
                completion->download = std::move(download);
                completion->error = std::move(error);
            });
        EXPECT_TRUE(NSRunLoop::main().runUntil([&] { return completion->callCount > 0; }, 60))
            << target.absoluteString();
        settle();
        return completion;
    }

    static void settle()
    {
        NSRunLoop::main().runUntil([] { return false; }, 0.2);
    }

    static bool indicatorIsShown() { return UIApplication::sharedApplication()->isNetworkActivityIndicatorVisible(); }

    ScratchDirectory scratch;
    std::shared_ptr<EngineServer> server { EngineServer::make() };
    TestNetworkEnvironment network { { server->connectToRule("photos.test") } };
    std::shared_ptr<ImageDownloader> lastDownloader;
};

}

TEST_F(ImageDownloaderTest, APictureIsDecodedCachedAndHandedOverWithItsBytes)
{
    auto first = download(serverURL("/images/photo.png?size=20x10"));
    EXPECT_EQ(first->events, (std::vector<std::string> { "image", "finish" }));
    EXPECT_TRUE(first->indicatorWasShown);
    EXPECT_FALSE(indicatorIsShown());
    ASSERT_TRUE(first->download);
    ASSERT_TRUE(first->download->image());
    EXPECT_EQ(first->download->image()->size(), CGSizeMake(20, 10));
    EXPECT_EQ(first->download->data(), NSData::fromString(*SamplePictures::picture("png", 20, 10)));
    EXPECT_EQ(first->download->mimeType(), "image/png");
    EXPECT_EQ(first->download->URL(), serverURL("/images/photo.png?size=20x10"));
    EXPECT_FALSE(first->download->wasCached());
    EXPECT_FALSE(first->download->thumbnail());
    // All of it came in one piece: the share was 1 at once, which is never reported.
    EXPECT_TRUE(first->progress.empty());
    EXPECT_EQ(lastDownloader->progress(), 1.0f);

    // The second download of the URL comes from the cache, and says so.
    size_t requests = server->requestCount();
    auto second = download(serverURL("/images/photo.png?size=20x10"));
    EXPECT_EQ(second->events, (std::vector<std::string> { "image", "finish" }));
    EXPECT_TRUE(second->download->wasCached());
    EXPECT_TRUE(lastDownloader->wasCached());
    EXPECT_EQ(server->requestCount(), requests);
}

TEST_F(ImageDownloaderTest, TheCacheKeepsTheURLAsAskedAndTheRecordTheURLItCameFrom)
{
    auto delegate = download(serverURL("/redirect/2/images/moved.jpg"));
    ASSERT_TRUE(delegate->download);
    EXPECT_EQ(delegate->download->URL(), serverURL("/images/moved.jpg"));
    EXPECT_TRUE(ImageDownloader::isRequestCached(NSURLRequest(serverURL("/redirect/2/images/moved.jpg"))));
}

TEST_F(ImageDownloaderTest, SharedFileLinksAreFetchedAsTheFileItself)
{
    const std::pair<std::string, std::string> cases[] = {
        { "/s/holiday?dl=0", "/s/holiday?dl=1" },
        { "/s/holiday?dl=0&raw=1", "/s/holiday?dl=1&raw=1" },
        { "/s/holiday?dl=0&next=/s/other?dl=0", "/s/holiday?dl=1&next=/s/other?dl=1" },
        { "/s/holiday?dl=1", "/s/holiday?dl=1" },
    };
    for (const auto& [asked, fetched] : cases) {
        NSURLCache::sharedURLCache()->removeAllCachedResponses();
        auto delegate = download(serverURL(asked));
        EXPECT_EQ(server->lastRequest()->target, fetched) << asked;
        ASSERT_TRUE(delegate->download) << asked;
        EXPECT_EQ(delegate->download->image()->size(), CGSizeMake(320, 240)) << asked;
    }
}

TEST_F(ImageDownloaderTest, OnlyAnImageTypeThatDecodesGivesADownload)
{
    server->route("GET", "/empty.jpg", EngineAnswer::picture("", "image/jpeg"));
    EngineAnswer untyped;
    untyped.body = *SamplePictures::picture("jpg");
    server->route("GET", "/untyped", untyped);
    using Events = std::vector<std::string>;
    const std::tuple<std::string, std::optional<std::string>, Events> cases[] = {
        { "/images/a.jpg", "image/jpeg", { "image", "finish" } },
        { "/images/a.gif", "image/gif", { "image", "finish" } },
        { "/images/a.webp", "image/webp", { "image", "finish" } },
        { "/pages/plain.html", "text/html", { "not an image" } },
        { "/images/a.jpg?type=application/pdf", "application/pdf", { "not an image" } },
        { "/images/a.jpg?type=application/octet-stream", "application/octet-stream", { "not an image" } },
        { "/untyped", std::nullopt, { "not an image" } },
        // An image type is taken at its word, and fails only when the bytes do not decode.
        { "/images/a.svg", "image/svg+xml", { "image", "fail - -1" } },
        { "/images/a.bmp", "image/bmp", { "image", "fail - -1" } },
        { "/empty.jpg", "image/jpeg", { "image", "fail - -1" } },
    };
    for (const auto& [path, mimeType, events] : cases) {
        auto delegate = download(serverURL(path));
        EXPECT_EQ(delegate->events, events) << path;
        EXPECT_EQ(lastDownloader->mimeType(), mimeType) << path;
        if (events.front() == "not an image") {
            EXPECT_TRUE(delegate->progress.empty()) << path;
        }
        if (delegate->error) {
            EXPECT_EQ(*delegate->error, DownloaderError::notAnImage()) << path;
        }

        // The callback form turns every way of not being a picture into the one error.
        bool decodes = events.back() == "finish";
        auto completion = fetch(serverURL(path));
        EXPECT_EQ(completion->callCount, 1) << path;
        EXPECT_EQ(bool(completion->download), decodes) << path;
        EXPECT_EQ(completion->error, decodes ? std::nullopt : std::optional(DownloaderError::notAnImage())) << path;
    }
    EXPECT_FALSE(indicatorIsShown());
}

TEST_F(ImageDownloaderTest, AnErrorAnswerIsNoPictureWhateverTypeItClaims)
{
    // Hosts answer a missing or refused picture with a placeholder picture: it decodes, but it is not
    // what the URL names, and must neither be handed over nor answer the next download from the cache.
    const int statuses[] = { 403, 404, 410, 500, 503 };
    for (int status : statuses) {
        std::string path = "/placeholder/" + std::to_string(status) + ".jpg";
        EngineAnswer placeholder = EngineAnswer::picture(*SamplePictures::picture("jpg"), "image/jpeg");
        placeholder.status = status;
        server->route("GET", path, placeholder);

        auto delegate = download(serverURL(path));
        EXPECT_EQ(delegate->events, (std::vector<std::string> { "not an image" })) << status;
        EXPECT_FALSE(ImageDownloader::isRequestCached(NSURLRequest(serverURL(path)))) << status;

        auto completion = fetch(serverURL(path));
        EXPECT_EQ(completion->callCount, 1) << status;
        EXPECT_FALSE(completion->download) << status;
        EXPECT_EQ(completion->error, DownloaderError::notAnImage()) << status;
    }
    EXPECT_FALSE(indicatorIsShown());
}

TEST_F(ImageDownloaderTest, ANewDownloadStopsTheOneStillRunning)
{
    EngineAnswer slow = EngineAnswer::picture(*SamplePictures::picture("jpg", 320, 240), "image/jpeg");
    slow.delaySeconds = 0.3;
    server->route("GET", "/slow.jpg", slow);
    auto delegate = std::make_shared<RecordingDelegate>();
    auto downloader = ImageDownloader::downloadWithURL(serverURL("/slow.jpg"), delegate);
    downloader->downloadWithURL(serverURL("/images/photo.png?size=20x10"));
    ASSERT_TRUE(NSRunLoop::main().runUntil([&] { return delegate->isDone; }, 60));
    // Time for the first answer to come in, had its load gone on.
    NSRunLoop::main().runUntil([] { return false; }, 0.8);

    EXPECT_EQ(delegate->events, (std::vector<std::string> { "image", "finish" }));
    ASSERT_TRUE(delegate->download);
    EXPECT_EQ(delegate->download->data(), NSData::fromString(*SamplePictures::picture("png", 20, 10)));
    EXPECT_EQ(delegate->download->image()->size(), CGSizeMake(20, 10));
    EXPECT_FALSE(ImageDownloader::isRequestCached(NSURLRequest(serverURL("/slow.jpg"))));
}

TEST_F(ImageDownloaderTest, AnOptionalReportADelegateDoesNotTakeIsNotSentToIt)
{
    auto silent = std::make_shared<RecordingDelegate>();
    silent->confirms = false;
    silent->finishes = false;
    auto callbacks = [](std::shared_ptr<Completion> completion) {
        return [completion](std::shared_ptr<ImageDownload> download, std::optional<NSError> error) {
            ++completion->callCount;
            completion->download = std::move(download);
            completion->error = std::move(error);
        };
    };

    // The not-an-image answer goes to the downloader itself, which turns it into its own error.
    auto page = std::make_shared<Completion>();
    auto pageDownloader = ImageDownloader::make();
    pageDownloader->downloadWithURL(serverURL("/pages/plain.html"), nullptr, callbacks(page));
    pageDownloader->setDelegate(silent);
    EXPECT_TRUE(NSRunLoop::main().runUntil([&] { return page->callCount > 0; }, 60));
    EXPECT_EQ(page->error, DownloaderError::notAnImage());

    // The finished download reaches neither the delegate nor the downloader's own callbacks.
    auto picture = std::make_shared<Completion>();
    auto pictureDownloader = ImageDownloader::make();
    pictureDownloader->downloadWithURL(serverURL("/images/large.jpg"), nullptr, callbacks(picture));
    pictureDownloader->setDelegate(silent);
    EXPECT_TRUE(NSRunLoop::main().runUntil([&] { return pictureDownloader->progress() == 1.0f; }, 60));
    settle();
    EXPECT_EQ(picture->callCount, 0);
    EXPECT_TRUE(silent->events.empty());
    EXPECT_FALSE(silent->progress.empty());
}

TEST_F(ImageDownloaderTest, ProgressIsTheShareOfTheExpectedLengthAndWrapsPastIt)
{
    const std::tuple<uint64_t, int64_t, float> cases[] = {
        { 0, 100, 0.0f },
        { 50, 100, 0.5f },
        { 150, 100, 0.49999f },
        { 100, 100, 1.0f },
        { 500000, -1, 0.5f },
        { 1500000, -1, 0.49999f },
        { 10, 0, 0.00001f },
    };
    for (const auto& [received, expected, progress] : cases)
        EXPECT_NEAR(ImageDownloader::progressForLength(received, expected), progress, 1e-5f)
            << received << " of " << expected;
}

TEST_F(ImageDownloaderTest, ProgressReportsStopShortOfTheWholeAndStartAgainWithoutALength)
{
    // With a length: rising, below 0.999, and no final 1.0 before the download.
    auto withLength = download(serverURL("/images/large.jpg"));
    ASSERT_EQ(withLength->events.back(), "finish");
    ASSERT_GE(withLength->progress.size(), 2u);
    EXPECT_TRUE(std::is_sorted(withLength->progress.begin(), withLength->progress.end()));
    EXPECT_LT(withLength->progress.back(), ImageDownloader::progressReportLimit);
    EXPECT_EQ(lastDownloader->progress(), 1.0f);

    // Without one, a million bytes count as the whole, and the picture is larger than that.
    ASSERT_GT(SamplePictures::largeJPEG().size(), 1000000u);
    auto withoutLength = download(serverURL("/images/large.jpg?framing=chunked"));
    ASSERT_EQ(withoutLength->events.back(), "finish");
    EXPECT_EQ(lastDownloader->bytesExpected(), -1);
    EXPECT_FALSE(std::is_sorted(withoutLength->progress.begin(), withoutLength->progress.end()));
    for (float progress : withoutLength->progress)
        EXPECT_LT(progress, ImageDownloader::progressReportLimit);
}

TEST_F(ImageDownloaderTest, APictureOverTheLimitIsRefusedBeforeItIsAllInMemory)
{
    EngineAnswer announced = EngineAnswer::picture("", "image/jpeg");
    announced.generatedBodyLength = 60 * 1024 * 1024;
    server->route("GET", "/huge.jpg", announced);
    EngineAnswer unannounced = announced;
    unannounced.framing = EngineAnswer::Framing::chunked;
    unannounced.chunkSize = 256 * 1024;
    server->route("GET", "/huge-chunked.jpg", unannounced);

    auto refusedAtOnce = download(serverURL("/huge.jpg"));
    EXPECT_EQ(refusedAtOnce->events, (std::vector<std::string> { "fail - 413" }));
    EXPECT_TRUE(refusedAtOnce->progress.empty());

    auto refusedOnTheWay = download(serverURL("/huge-chunked.jpg"));
    EXPECT_EQ(refusedOnTheWay->events, (std::vector<std::string> { "image", "fail - 413" }));
    EXPECT_EQ(refusedOnTheWay->error->localizedDescription(), "The image is larger than 50 MB.");
    EXPECT_FALSE(indicatorIsShown());
}

TEST_F(ImageDownloaderTest, AConnectionFailureIsReportedAsTheNetworkGaveIt)
{
    auto delegate = download(url("http://pictures.invalid/a.jpg"));
    EXPECT_EQ(delegate->events, (std::vector<std::string> { "fail NSURLErrorDomain -1003" }));
    EXPECT_FALSE(indicatorIsShown());

    auto completion = fetch(url("http://pictures.invalid/a.jpg"));
    EXPECT_EQ(completion->error->code, NSURLErrorCannotFindHost);
}

TEST_F(ImageDownloaderTest, CancelSilencesTheDownload)
{
    EngineAnswer slow = EngineAnswer::picture(*SamplePictures::picture("jpg"), "image/jpeg");
    slow.delaySeconds = 0.3;
    server->route("GET", "/slow.jpg", slow);
    auto delegate = std::make_shared<RecordingDelegate>();
    auto completionCount = std::make_shared<int>(0);
    auto downloader = ImageDownloader::make();
    downloader->downloadWithURL(serverURL("/slow.jpg"), nullptr, [completionCount](auto, auto) { ++*completionCount; });
    auto other = ImageDownloader::downloadWithURL(serverURL("/slow.jpg"), delegate);
    downloader->cancel();
    other->cancel();
    EXPECT_FALSE(other->connection());
    NSRunLoop::main().runUntil([] { return false; }, 0.8);
    EXPECT_TRUE(delegate->events.empty());
    EXPECT_EQ(*completionCount, 0);
}

TEST_F(ImageDownloaderTest, TheOverrideKeepsTheIndicatorOnUntilItIsReleased)
{
    App::networkIndicatorOverride(true);
    auto delegate = download(serverURL("/images/kept.jpg"));
    EXPECT_EQ(delegate->events.back(), "finish");
    EXPECT_TRUE(indicatorIsShown());
    App::networkIndicatorOverride(false);
    settle();
    EXPECT_FALSE(indicatorIsShown());
}

TEST_F(ImageDownloaderTest, APostPageIsReadForItsPictureWhichIsThenDownloaded)
{
    auto first = download(postURL("/p/B1xYz/"));
    EXPECT_EQ(first->events, (std::vector<std::string> { "image", "finish" }));
    ASSERT_TRUE(first->download);
    EXPECT_EQ(first->download->URL(), postURL("/images/post.jpg"));
    EXPECT_FALSE(first->download->wasCached());
    EXPECT_TRUE(ImageDownloader::isRequestCached(NSURLRequest(postURL("/p/B1xYz/"))));
    EXPECT_FALSE(indicatorIsShown());

    // Both the page and the picture come from the cache the second time.
    size_t requests = server->requestCount();
    auto second = download(postURL("/p/B1xYz/"));
    EXPECT_EQ(second->events, (std::vector<std::string> { "image", "finish" }));
    EXPECT_TRUE(lastDownloader->wasCached());
    EXPECT_EQ(server->requestCount(), requests);
}

TEST_F(ImageDownloaderTest, APostPageWithoutAUsablePictureEndsInAFailure)
{
    const std::string openGraph = "<meta property=\"og:image\" content=\"http://photos.test/images/og.jpg\">";
    auto linkedData = [](const std::string& url) {
        return "<script type=\"application/ld+json\" nonce=\"k3Jd9aQz\">{\"image\":[{\"url\":\"" + url
            + "\"}]}</script>";
    };
    EngineAnswer reset = EngineAnswer::html("");
    reset.fault = EngineAnswer::Fault::reset;
    const std::pair<std::string, EngineAnswer> cases[] = {
        { "no og:image tag", EngineAnswer::html(linkedData("http://photos.test/images/a.jpg")) },
        { "no JSON-LD block", EngineAnswer::html(openGraph) },
        { "not UTF-8", EngineAnswer::html(openGraph + linkedData("http://photos.test/images/a.jpg") + "\xff\xfe") },
        { "a file URL", EngineAnswer::html(openGraph + linkedData("file:///etc/passwd")) },
        { "another post page", EngineAnswer::html(openGraph + linkedData("http://photos.test/p/B1xYz/")) },
        { "the fetch fails", reset },
    };
    for (const auto& [name, answer] : cases) {
        NSURLCache::sharedURLCache()->removeAllCachedResponses();
        server->route("GET", "/p/*", answer);
        size_t requests = server->requestCount();
        auto delegate = download(postURL("/p/B1xYz/"));
        ASSERT_EQ(delegate->events.size(), 1u) << name;
        ASSERT_TRUE(delegate->error) << name;
        if (answer.fault == EngineAnswer::Fault::reset) {
            EXPECT_EQ(delegate->error->domain, NSURLErrorDomain) << name;
        } else {
            EXPECT_EQ(*delegate->error, App::errorWithMessage("Invalid Instagram URL.")) << name;
        }
        // Only the page was asked for: no picture download follows.
        auto recorded = server->requests();
        EXPECT_GT(recorded.size(), requests) << name;
        for (size_t i = requests; i < recorded.size(); ++i)
            EXPECT_EQ(recorded[i].path, "/p/B1xYz/") << name;
        EXPECT_FALSE(indicatorIsShown()) << name;
    }
}

TEST_F(ImageDownloaderTest, APostPageThatAnswersWithAnErrorIsNeitherReadNorCached)
{
    // The error page names a picture as a post page would; it is still not the post.
    server->route("GET", "/p/*",
        EngineAnswer::html("<meta property=\"og:image\" content=\"http://photos.test/images/og.jpg\">"
                           "<script type=\"application/ld+json\" nonce=\"k3Jd9aQz\">"
                           "{\"image\":[{\"url\":\"http://photos.test/images/a.jpg\"}]}</script>",
            404));
    auto delegate = download(postURL("/p/Gone/"));
    EXPECT_EQ(delegate->events, (std::vector<std::string> { "fail  0" }));
    EXPECT_EQ(delegate->error, App::errorWithMessage("Invalid Instagram URL."));
    EXPECT_FALSE(ImageDownloader::isRequestCached(NSURLRequest(postURL("/p/Gone/"))));
    for (const auto& recorded : server->requests())
        EXPECT_EQ(recorded.path, "/p/Gone/");
    EXPECT_FALSE(indicatorIsShown());
}

TEST_F(ImageDownloaderTest, CancelDoesNotStopAPostPageLookup)
{
    auto delegate = std::make_shared<RecordingDelegate>();
    auto downloader = ImageDownloader::downloadWithURL(postURL("/p/C2/"), delegate);
    downloader->cancel();
    EXPECT_TRUE(NSRunLoop::main().runUntil([&] { return delegate->isDone; }, 60));
    EXPECT_EQ(delegate->events, (std::vector<std::string> { "image", "finish" }));
}
