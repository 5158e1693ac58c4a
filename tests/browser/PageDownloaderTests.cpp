#include "browser/PageDownloader.h"

#include "browser/DownloaderError.h"
#include "browser/ImageDownload.h"
#include "browser/ImageDownloader.h"
#include "browser/PageDownloaderDelegate.h"
#include "browser/PageDownloaderProgressTracker.h"
#include "browser/PageDownloaderURLProtocol.h"
#include "platform/net/NSURLProtocol.h"
#include "platform/ui/UIApplication.h"
#include "platform/web/ProxiedWebView.h"
#include "tests/browser/PageDownloaderTestSupport.h"
#include "tests/support/engine_server/GalleryPages.h"
#include "tests/support/engine_server/TestNetworkEnvironment.h"

#include <cmath>

namespace {

class RecordingPageDelegate : public PageDownloaderDelegate {
public:
    bool implementsPageDownloaderDidExtractedImagesURLs() const override { return true; }
    bool implementsPageDownloaderDidFinish() const override { return true; }
    void pageDownloaderDidExtractedImagesURLs(
        const std::shared_ptr<PageDownloader>&, const std::vector<std::string>& urls) override
    {
        lists.push_back(urls);
    }
    void pageDownloaderDidFinish(const std::shared_ptr<PageDownloader>& loader) override
    {
        ++finishCount;
        wasRunningAtFinish = loader->isRunning();
    }
    void downloaderDidChangeProgress(const std::shared_ptr<Downloader>&, float progress) override
    {
        progresses.push_back(progress);
    }
    void downloaderDidFailWithError(const std::shared_ptr<Downloader>&, const NSError& error) override
    {
        errors.push_back(error);
    }

    bool hasEnded() const { return finishCount > 0 || !errors.empty(); }

    std::vector<std::vector<std::string>> lists;
    std::vector<float> progresses;
    std::vector<NSError> errors;
    int finishCount { 0 };
    bool wasRunningAtFinish { false };
};

class PageDownloaderTests : public LoopbackPageTest {
protected:
    std::shared_ptr<PageDownloader> start(const std::string& path)
    {
        return PageDownloader::downloadWithURL(serverURL(path), delegate);
    }
    std::vector<size_t> listSizes() const
    {
        std::vector<size_t> sizes;
        for (const auto& list : delegate->lists)
            sizes.push_back(list.size());
        return sizes;
    }
    bool wasRequested(const std::string& path) const
    {
        for (const auto& request : server->requests()) {
            if (request.path == path)
                return true;
        }
        return false;
    }

    std::shared_ptr<RecordingPageDelegate> delegate { std::make_shared<RecordingPageDelegate>() };
};

}

TEST_F(PageDownloaderTests, GrowingPageHandsOverThreeThenSevenImagesAndFinishesStopped)
{
    auto loader = start("/gallery/growing.html");
    ASSERT_TRUE(runUntil([&] { return delegate->hasEnded(); }));

    EXPECT_TRUE(delegate->errors.empty());
    EXPECT_EQ(listSizes(), (std::vector<size_t> { 3, 7 })) << "a list that did not grow is not handed over";
    ASSERT_EQ(delegate->lists.back().size(), 7u);
    for (int k = 1; k <= 7; ++k)
        EXPECT_EQ(delegate->lists.back()[size_t(k - 1)], server->url(GalleryPages::imagePath(k)));
    EXPECT_EQ(delegate->finishCount, 1);
    EXPECT_FALSE(delegate->wasRunningAtFinish) << "the loader has stopped when it says it finished";
    runFor(0.1);
    EXPECT_FALSE(UIApplication::sharedApplication()->isNetworkActivityIndicatorVisible());
    EXPECT_TRUE(NSURLProtocol::registeredClasses().empty());
}

TEST_F(PageDownloaderTests, QuickPageGetsOneExtractionAtItsFinish)
{
    auto loader = start("/gallery/4.html");
    ASSERT_TRUE(runUntil([&] { return delegate->hasEnded(); }));
    EXPECT_EQ(listSizes(), std::vector<size_t> { 4 });
    EXPECT_EQ(delegate->finishCount, 1);
}

TEST_F(PageDownloaderTests, ContentTypeOfThePageDecidesItsRoad)
{
    struct Case {
        std::string path;
        std::optional<std::string> failure; // nullopt: no failure
        size_t listedCount;
        bool finishes;
    };
    std::vector<Case> cases {
        { "/gallery/upper.html", std::nullopt, 2, true },
        { "/images/g1.png", std::nullopt, 0, false },
        { "/gallery/document.pdf", "Content type not supported: application/pdf", 0, false },
        { "/gallery/notes.txt", "Content type not supported: text/plain", 0, false },
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.path);
        delegate = std::make_shared<RecordingPageDelegate>();
        auto loader = start(item.path);
        ASSERT_TRUE(runUntil([&] { return delegate->hasEnded() || !loader->isRunning(); }));
        runFor(0.5);
        ASSERT_EQ(delegate->errors.size(), item.failure ? 1u : 0u);
        if (item.failure) {
            EXPECT_EQ(delegate->errors[0].localizedDescription(), *item.failure);
            EXPECT_EQ(delegate->errors[0].code, 403);
            EXPECT_EQ(delegate->errors[0].domain, "-");
        }
        EXPECT_EQ(delegate->lists.empty() ? 0u : delegate->lists.back().size(), item.listedCount);
        EXPECT_EQ(delegate->finishCount, item.finishes ? 1 : 0);
        EXPECT_FALSE(loader->isRunning());
        EXPECT_TRUE(NSURLProtocol::registeredClasses().empty());
    }
}

TEST_F(PageDownloaderTests, HTTPSPageIsListedThroughTheTunnelAndItsTypeStillDecides)
{
    auto https = EngineServer::make({ .isSecure = true });
    TestNetworkEnvironment network;
    auto loader = PageDownloader::downloadWithURL(*NSURL::URLWithString(https->url("/gallery/3.html")), delegate);
    ASSERT_TRUE(runUntil([&] { return delegate->hasEnded(); }));
    EXPECT_TRUE(delegate->errors.empty()) << delegate->errors[0].localizedDescription();
    EXPECT_EQ(listSizes(), std::vector<size_t> { 3 });

    delegate = std::make_shared<RecordingPageDelegate>();
    auto pdf = PageDownloader::downloadWithURL(*NSURL::URLWithString(https->url("/gallery/document.pdf")), delegate);
    ASSERT_TRUE(runUntil([&] { return delegate->hasEnded(); }));
    runFor(0.3);
    ASSERT_EQ(delegate->errors.size(), 1u);
    EXPECT_EQ(delegate->errors[0].localizedDescription(), "Content type not supported: application/pdf");
    https->stop();
}

TEST_F(PageDownloaderTests, FramesAreNeverFetched)
{
    auto loader = start("/gallery/frames.html");
    ASSERT_TRUE(runUntil([&] { return delegate->hasEnded(); }));
    EXPECT_TRUE(delegate->errors.empty());
    EXPECT_EQ(listSizes(), std::vector<size_t> { 1 });
    EXPECT_FALSE(wasRequested("/gallery/frame.html"));
}

TEST_F(PageDownloaderTests, DuplicateURLsAreListedOnce)
{
    auto loader = start("/gallery/duplicates.html");
    ASSERT_TRUE(runUntil([&] { return delegate->hasEnded(); }));
    ASSERT_EQ(listSizes(), std::vector<size_t> { 3 });
    EXPECT_EQ(delegate->lists[0][0], server->url(GalleryPages::imagePath(1)));
}

TEST_F(PageDownloaderTests, PageThatReplacesItselfIsNoFailure)
{
    auto loader = start("/gallery/moves.html");
    ASSERT_TRUE(runUntil([&] { return delegate->hasEnded(); }));
    EXPECT_TRUE(delegate->errors.empty()) << delegate->errors[0].localizedDescription();
    EXPECT_EQ(delegate->finishCount, 1);
    ASSERT_FALSE(delegate->lists.empty());
    EXPECT_EQ(delegate->lists.back().size(), 3u);
}

TEST_F(PageDownloaderTests, BadPagesEndInDefinedResults)
{
    {
        SCOPED_TRACE("redirect loop: one failure");
        auto loader = start("/gallery/loop");
        ASSERT_TRUE(runUntil([&] { return delegate->hasEnded(); }));
        runFor(0.5);
        EXPECT_EQ(delegate->errors.size(), 1u);
        EXPECT_EQ(delegate->finishCount, 0);
        loader->cancel();
    }
    {
        SCOPED_TRACE("a page on which extract() throws: no list, a normal finish");
        delegate = std::make_shared<RecordingPageDelegate>();
        auto loader = start("/gallery/throws.html");
        ASSERT_TRUE(runUntil([&] { return delegate->hasEnded(); }));
        EXPECT_TRUE(delegate->errors.empty());
        EXPECT_TRUE(delegate->lists.empty());
        EXPECT_EQ(delegate->finishCount, 1);
    }
    {
        SCOPED_TRACE("images that never finish: the list comes while the page loads; cancel ends it");
        delegate = std::make_shared<RecordingPageDelegate>();
        auto loader = start("/gallery/never.html");
        ASSERT_TRUE(runUntil([&] { return !delegate->lists.empty(); }, 10));
        EXPECT_EQ(delegate->lists[0].size(), 2u);
        loader->cancel();
        size_t reports = delegate->progresses.size();
        runFor(1.5);
        EXPECT_EQ(delegate->progresses.size(), reports) << "nothing is reported after cancel";
        EXPECT_EQ(delegate->finishCount, 0);
        EXPECT_TRUE(delegate->errors.empty());
        EXPECT_TRUE(NSURLProtocol::registeredClasses().empty());
    }
    {
        SCOPED_TRACE("data: URLs of several MB are listed whole");
        delegate = std::make_shared<RecordingPageDelegate>();
        auto loader = start("/gallery/big-data.html");
        ASSERT_TRUE(runUntil([&] { return delegate->hasEnded(); }));
        ASSERT_EQ(listSizes(), std::vector<size_t> { 3 });
        EXPECT_EQ(delegate->lists[0][0].rfind("data:image/png;base64,", 0), 0u);
        EXPECT_GT(delegate->lists[0][0].size(), 4u * 1024 * 1024);
        EXPECT_NE(delegate->lists[0][0], delegate->lists[0][1]);
    }
    {
        SCOPED_TRACE("thousands of images");
        delegate = std::make_shared<RecordingPageDelegate>();
        auto loader = start("/gallery/3000.html");
        ASSERT_TRUE(runUntil([&] { return delegate->hasEnded(); }, 120));
        EXPECT_TRUE(delegate->errors.empty());
        ASSERT_FALSE(delegate->lists.empty());
        EXPECT_EQ(delegate->lists.back().size(), 3000u);
    }
}

TEST_F(PageDownloaderTests, ProgressCountsThePageOwnBytesOnly)
{
    auto loader = start("/gallery/growing.html");
    // A download of the process running meanwhile is none of the page's.
    auto other = ImageDownloader::make();
    bool isOtherDone = false;
    other->downloadWithURL(serverURL("/images/large.jpg"), nullptr,
        [&](std::shared_ptr<ImageDownload>, std::optional<NSError>) { isOtherDone = true; });
    ASSERT_TRUE(runUntil([&] { return isOtherDone; }));
    ASSERT_TRUE(loader->tracker()) << "the page is still loading";
    EXPECT_LT(loader->tracker()->bytesWritten(), 100000);
    ASSERT_TRUE(runUntil([&] { return delegate->hasEnded(); }));
    ASSERT_FALSE(delegate->progresses.empty());
    for (float progress : delegate->progresses) {
        EXPECT_TRUE(std::isfinite(progress));
        EXPECT_GE(progress, 0.0f);
        EXPECT_LE(progress, 0.4f) << "a page and its resources head for 0.4";
    }
    EXPECT_GT(delegate->progresses.back(), 0.1f);
}

TEST_F(PageDownloaderTests, SecondLoaderKeepsItsOwnRegistrationWhenTheFirstIsCancelled)
{
    auto secondDelegate = std::make_shared<RecordingPageDelegate>();
    auto first = start("/gallery/growing.html");
    auto second = PageDownloader::downloadWithURL(serverURL("/gallery/5.html"), secondDelegate);
    EXPECT_EQ(NSURLProtocol::registeredClasses().size(), 2u);
    first->cancel();
    EXPECT_EQ(NSURLProtocol::registeredClasses().size(), 1u);
    ASSERT_TRUE(runUntil([&] { return secondDelegate->hasEnded(); }));
    EXPECT_EQ(secondDelegate->lists.back().size(), 5u);
    EXPECT_FALSE(secondDelegate->progresses.empty()) << "its requests still pass its protocol";
    EXPECT_TRUE(delegate->lists.empty() || delegate->lists.back().size() <= 3u);
}

TEST(PageDownloaderScriptAnswerTests, OnlyHTTPHTTPSAndDataURLsAreTaken)
{
    EXPECT_TRUE(PageDownloader::imagesURLsFromScriptAnswer("").empty());
    auto urls = PageDownloader::imagesURLsFromScriptAnswer(
        "http://a/1.png|,|javascript:alert(1)|,|HTTPS://b/2.jpg|,|blob:http://a/x|,|data:image/png;base64,AA|,|"
        "file:///etc/passwd|,|about:blank|,|relative.png");
    EXPECT_EQ(urls, (std::vector<std::string> { "http://a/1.png", "HTTPS://b/2.jpg", "data:image/png;base64,AA" }));
}

TEST(PageDownloaderProgressTrackerTests, ProgressRisesLinearlyToItsTargetAndNeverDividesByZero)
{
    struct Step {
        int64_t expected; // -1: no change of the expected total
        int64_t written;
        float progress;
    };
    struct Case {
        const char* name;
        float maxProgress;
        std::vector<Step> steps;
    };
    std::vector<Case> cases {
        { "placeholder reached", 0.15f, { { 32768, 16384, 0.075f }, { -1, 32768, 0.15f } } },
        { "whole at once, then more before the expectation grows", 0.15f,
            { { 32768, 32768, 0.15f }, { -1, 40000, 0.15f } } },
        { "nothing missing", 0.4f, { { 0, 0, 0.4f }, { -1, 100, 0.4f } } },
        { "fewer bytes expected than came", 0.4f, { { 100, 0, 0.0f }, { 10, 200, 0.4f } } },
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        auto tracker = PageDownloaderProgressTracker::make();
        tracker->setMaxProgress(item.maxProgress);
        for (const auto& step : item.steps) {
            if (step.expected >= 0)
                tracker->setBytesExpectedToWrite(step.expected);
            tracker->setBytesWritten(step.written);
            EXPECT_TRUE(std::isfinite(tracker->progress()));
            EXPECT_NEAR(tracker->progress(), step.progress, 1e-5);
        }
    }
}
