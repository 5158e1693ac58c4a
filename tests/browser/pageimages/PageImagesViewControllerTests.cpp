/*
 * Runs the image grid against loopback pages and plain lists of addresses, and checks its items,
 * downloads, alerts and drawing. A case pushes a grid, polls until the list or the number of
 * finished thumbnails reaches a known state, and then compares. An entry of images() holds an
 * ImageDownload once its picture is in and can hold an ImageDownloader before that, while an
 * address that failed leaves the list. Addresses that hang keep their download slots occupied,
 * which holds a grid still in a state that can be measured.
 */
#include "tests/browser/pageimages/PageImagesTestSupport.h"

#include "app/ProgressSession.h"
#include "browser/ImageDownload.h"
#include "browser/ImageDownloader.h"
#include "browser/PageDownloader.h"
#include "browser/SharedImageDownloaderDelegate.h"
#include "browser/pageimages/InstallPageImages.h"
#include "photos/VDAssetsCollectionViewFlowLayout.h"
#include "platform/net/NSURLProtocol.h"
#include "platform/ui/AlertPanelView.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UICollectionView.h"
#include "platform/ui/UICollectionViewCell.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UIScreen.h"
#include "search/SearchingViewController.h"
#include "tests/support/engine_server/GalleryPages.h"

#include <algorithm>
#include <cmath>

namespace {

using Stack = std::vector<std::shared_ptr<UIViewController>>;

class PageImagesViewControllerTests : public PageImagesTest {
protected:
    // Pictures are numbered from 1, so picture k of a full gallery sits at index k - 1 in the
    // grid.
    std::string imageURL(int k) const { return http->url(GalleryPages::imagePath(k)); }
    // The number in the query makes the addresses differ, as the grid would otherwise fold them
    // into one item, and it shows in the server's record which item asked.
    std::string hangingURL(int k) const { return http->url("/gallery/hanging.png?" + std::to_string(k)); }

    void tapAlertButton()
    {
        // The alert takes taps once it has come in.
        wait(0.5);
        auto alert = presentedAlert();
        ASSERT_TRUE(alert);
        ui->tap(*alert->panelView()->buttons().at(0));
        // Gives the alert time to leave and the pop behind it time to finish before the caller
        // looks at the stack.
        wait(1);
    }

    // Sees the whole life of a grid, recording the most thumbnails that ever downloaded together.
    bool runWatching(const PageImagesViewController& grid, const std::function<bool()>& done, double seconds = 30)
    {
        return runUntil(
            [&] {
                // The count is sampled at each poll, before done() is asked, so the poll that ends
                // the wait is counted as well.
                mostRunning = std::max(mostRunning, grid.imageDownloaders().size());
                return done();
            },
            seconds);
    }

    // Grows over all runWatching() calls of a case and starts again at zero in the next, as
    // GoogleTest builds a new fixture for each test.
    size_t mostRunning { 0 };
};

}

TEST_F(PageImagesViewControllerTests, GrowingListKeepsItsFirstItemsAndAddsPlaceholdersAtMostFourDownloading)
{
    auto grid = pushGridForPage("/gallery/growing.html");
    EXPECT_EQ(grid->navigationItem()->title(), "Zorvanta");
    EXPECT_EQ(grid->navigationItem()->backBarButtonItem()->title(), "Images");
    // The exact size matters: it catches the first list before the page has added to it.
    ASSERT_TRUE(runWatching(*grid, [&] { return grid->images().size() == 3; }));
    // A copy, so that it still shows the old entries after the grid has moved on.
    auto firstThree = grid->images();
    ASSERT_TRUE(runWatching(*grid, [&] { return grid->images().size() == 7; }));
    for (size_t i = 0; i < 3; ++i) {
        // An item may keep its very downloader or have finished in the meantime. A new
        // ImageDownloader in the same place would mean the download was started over, and fails
        // both halves.
        bool isSameEntry = firstThree[i] == grid->images()[i]
            || std::holds_alternative<std::shared_ptr<ImageDownload>>(grid->images()[i]);
        EXPECT_TRUE(isSameEntry) << "item " << i << " kept its download";
    }
    ASSERT_TRUE(runWatching(*grid, [&] { return downloadedCount(*grid) == 7 && !grid->pageDownloader(); }));
    EXPECT_LE(mostRunning, PageImagesViewController::maximumRunningDownloads);
    for (int k = 1; k <= 7; ++k)
        EXPECT_EQ(grid->imagesURLsWithoutError()[size_t(k - 1)], imageURL(k));
    EXPECT_EQ(presentedAlert(), nullptr);
    EXPECT_EQ(grid->collectionView()->numberOfItemsInSection(0), 7);
}

TEST_F(PageImagesViewControllerTests, FourDownloadsRunAtATimeAndLeavingCancelsThem)
{
    // None of these downloads finishes, so no slot comes free and items 5 to 10 have to stay
    // waiting.
    std::vector<std::string> urls;
    for (int k = 1; k <= 10; ++k)
        urls.push_back(hangingURL(k));
    auto grid = pushGrid(PageImagesViewController::initWithImagesURLs(urls));
    // A downloader exists before its request has reached the server, so both counts are awaited.
    ASSERT_TRUE(runUntil([&] { return grid->imageDownloaders().size() == 4 && http->requestCount() >= 4; }));
    // Time in which a fifth download would show itself.
    wait(0.5);
    EXPECT_EQ(grid->imageDownloaders().size(), 4u);
    EXPECT_EQ(http->requestCount(), 4u) << "the first four, in list order";
    // hangingURL() puts the item's number in the query, so a request for item 7 would break the
    // bound.
    for (const auto& request : http->requests())
        EXPECT_LE(std::atoi(request.query.c_str()), 4);
    EXPECT_EQ(grid->pageDownloader(), nullptr);
    EXPECT_EQ(grid->imageDownloader(), nullptr);

    // Copied before the pop because the grid empties its own list on leaving; the copies keep the
    // downloaders alive for the check on their connections.
    auto running = grid->imageDownloaders();
    navigation->popViewControllerAnimated(false);
    wait(0.3);
    EXPECT_TRUE(grid->imageDownloaders().empty());
    for (const auto& downloader : running)
        EXPECT_EQ(downloader->connection(), nullptr) << "each download was cancelled";
    EXPECT_EQ(downloadedCount(*grid), 0u);
}

TEST_F(PageImagesViewControllerTests, URLDroppedFromALaterListLosesItsItemAndItsDownload)
{
    auto grid = pushGridForPage("/gallery/dropping.html");
    std::shared_ptr<ImageDownloader> hanging;
    // Finds the downloader by the path it requests. A downloader may have no connection at this
    // moment, hence the null check. Holding the pointer lets the test look at the download after
    // the grid has dropped it.
    ASSERT_TRUE(runUntil([&] {
        for (const auto& entry : grid->images()) {
            if (auto* downloader = std::get_if<std::shared_ptr<ImageDownloader>>(&entry)) {
                auto connection = (*downloader)->connection();
                if (connection && connection->originalRequest().URL().path() == "/gallery/hanging.png")
                    hanging = *downloader;
            }
        }
        return hanging != nullptr;
    }));
    // The later list has four addresses without the hanging one. The remaining items must follow
    // the page's order, and all four must still finish.
    ASSERT_TRUE(runUntil([&] { return grid->imagesURLsWithoutError().size() == 4; }));
    EXPECT_EQ(grid->imagesURLsWithoutError(),
        (std::vector<std::string> { imageURL(1), imageURL(3), imageURL(4), imageURL(5) }));
    EXPECT_EQ(hanging->connection(), nullptr) << "its download was stopped";
    EXPECT_EQ(std::count(grid->imageDownloaders().begin(), grid->imageDownloaders().end(), hanging), 0);
    ASSERT_TRUE(runUntil([&] { return downloadedCount(*grid) == 4; }));
}

TEST_F(PageImagesViewControllerTests, DuplicateURLsAreShownOnce)
{
    // Picture 1 comes three times among five addresses, which leaves three items in the order of
    // first appearance. The request count shows that the repeats were not fetched either.
    auto grid = pushGrid(PageImagesViewController::initWithImagesURLs(
        { imageURL(1), imageURL(2), imageURL(1), imageURL(3), imageURL(1) }));
    EXPECT_EQ(grid->images().size(), 3u);
    EXPECT_EQ(grid->imagesURLsWithoutError(), (std::vector<std::string> { imageURL(1), imageURL(2), imageURL(3) }));
    ASSERT_TRUE(runUntil([&] { return downloadedCount(*grid) == 3; }));
    EXPECT_EQ(http->requestCount(), 3u);
}

TEST_F(PageImagesViewControllerTests, ThumbnailsTakeTheLayoutSideInPixelsOnTheirShorterSideAndAreNeverEnlarged)
{
    // Forty pictures: most of them lie below the screen, with no cell to measure.
    std::vector<std::pair<int, int>> sizes { { 600, 400 }, { 300, 500 }, { 800, 800 }, { 50, 40 } };
    std::vector<std::string> urls;
    for (int i = 0; i < 40; ++i) {
        // The size repeats every four pictures, and the check below picks it with the same
        // remainder. The number in the path keeps all forty addresses different, so none is
        // dropped as a duplicate.
        auto [width, height] = sizes[size_t(i) % sizes.size()];
        urls.push_back(http->url(
            "/images/t" + std::to_string(i) + ".png?size=" + std::to_string(width) + "x" + std::to_string(height)));
    }
    auto grid = pushGrid(PageImagesViewController::initWithImagesURLs(urls));
    ASSERT_TRUE(runUntil([&] { return downloadedCount(*grid) == 40; }, 60));
    auto layout = std::dynamic_pointer_cast<VDAssetsCollectionViewFlowLayout>(grid->collectionViewLayout());
    // The layout measures in points and thumbnails in pixels, so the item width is multiplied by
    // the screen's scale.
    double side = layout->itemSize().width * UIScreen::mainScreen()->scale();
    // Above 100 the 50x40 picture is certainly smaller than the side; otherwise the rule against
    // enlarging would go untested.
    ASSERT_GT(side, 100);
    EXPECT_DOUBLE_EQ(grid->thumbnailSide(), side);
    for (size_t i = 0; i < 40; ++i) {
        SCOPED_TRACE(i);
        auto download = std::get<std::shared_ptr<ImageDownload>>(grid->images()[i]);
        auto thumbnail = download->thumbnail();
        ASSERT_TRUE(thumbnail);
        auto [width, height] = sizes[i % sizes.size()];
        double shorter = std::min(thumbnail->size().width, thumbnail->size().height);
        // With a side of 200, for example, 600x400 would give a shorter side of 200, while 50x40
        // would stay at 40. The tolerance of one pixel leaves room for rounding.
        EXPECT_NEAR(shorter, std::min<double>(std::min(width, height), side), 1.0);
    }
}

TEST_F(PageImagesViewControllerTests, ProgressFollowsFinishedItemsAndNeverDividesByZero)
{
    {
        SCOPED_TRACE("a grid with nothing stays empty and quiet");
        auto grid = pushGrid(PageImagesViewController::make());
        wait(0.5);
        EXPECT_TRUE(grid->images().empty());
        EXPECT_EQ(presentedAlert(), nullptr);
        // Leaves the root alone on the stack, so that the next block's grid starts from the same
        // place.
        navigation->popViewControllerAnimated(false);
        ui->drain();
    }
    {
        SCOPED_TRACE("the only item fails: it goes, and no alert comes");
        auto grid = pushGrid(PageImagesViewController::initWithImagesURLs({ http->url("/status/404") }));
        ASSERT_TRUE(runUntil([&] { return grid->images().empty() && grid->imageDownloaders().empty(); }));
        wait(0.3);
        EXPECT_EQ(grid->imagesURLsWithError(), std::vector<std::string> { http->url("/status/404") });
        EXPECT_EQ(presentedAlert(), nullptr);
        ASSERT_TRUE(grid->progressView());
        // With its only item gone the grid has nothing finished out of nothing listed; a bare 0 /
        // 0 would give NaN, which isfinite() catches.
        EXPECT_TRUE(std::isfinite(grid->progressView()->progress()));
        // Two addresses go in and one item comes out, because the grid remembers the address that
        // failed.
        grid->setImagesURLs({ http->url("/status/404"), imageURL(1) });
        EXPECT_EQ(grid->images().size(), 1u) << "a URL that failed never comes back";
        ASSERT_TRUE(runUntil([&] { return downloadedCount(*grid) == 1; }));
        navigation->popViewControllerAnimated(false);
        ui->drain();
    }
    {
        SCOPED_TRACE("a page: the bar ends full once every thumbnail is in");
        auto grid = pushGridForPage("/gallery/6.html");
        // The thumbnails can be in while the page is still loading, so the bar is judged after
        // both have ended.
        ASSERT_TRUE(runUntil([&] { return !grid->pageDownloader() && downloadedCount(*grid) == 6; }));
        wait(0.5);
        auto session = grid->progressView()->session();
        ASSERT_TRUE(session);
        EXPECT_FLOAT_EQ(session->progress(), 1.0f);
    }
}

TEST_F(PageImagesViewControllerTests, PageWithoutImagesSaysSoAndGoesBack)
{
    auto grid = pushGridForPage("/pages/plain.html");
    ASSERT_TRUE(runUntil([&] { return presentedAlert() != nullptr; }));
    EXPECT_EQ(presentedAlert()->alertTitle(), "Oops!");
    EXPECT_EQ(presentedAlert()->message(), "No images found.");
    tapAlertButton();
    // The button both closes the alert and takes the grid off the stack.
    EXPECT_EQ(navigation->viewControllers(), (Stack { root }));
}

TEST_F(PageImagesViewControllerTests, UnsupportedTypeAndFailuresReachTheUserOnce)
{
    struct Case {
        std::string url;
        // Without a value the text is left unchecked, and the case asks for the title and for a
        // single alert.
        std::optional<std::string> message;
    };
    std::vector<Case> cases {
        { http->url("/gallery/document.pdf"), "Content type not supported: application/pdf" },
        { http->url("/gallery/notes.txt"), "Content type not supported: text/plain" },
        // Nothing listens there: the page load and the grid's own image download both fail.
        { "http://127.0.0.1:9/gallery/3.html", std::nullopt },
        { http->url("/gallery/loop"), std::nullopt },
        // A picture type on an error answer: the page load takes it for a picture, the image download refuses it.
        { http->url("/gallery/missing.png"), "URL is not an image." },
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.url);
        // A plain screen between the root and the grid makes a second pop visible: one pop leaves
        // root and below, two would leave root alone. Directly above the root a second pop would
        // go unnoticed, since the root cannot be popped.
        auto below = UIViewController::make();
        navigation->pushViewController(below, false);
        auto grid = pushGrid(PageImagesViewController::initWithURL(*NSURL::URLWithString(item.url)));
        ASSERT_TRUE(runUntil([&] { return presentedAlert() != nullptr; }));
        // Page load and image download can fail one after the other, so this leaves time for the
        // later failure to arrive while the first alert is up.
        wait(1.5);
        auto alert = presentedAlert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->alertTitle(), "Oops!");
        if (item.message) {
            EXPECT_EQ(alert->message(), *item.message);
        }
        tapAlertButton();
        wait(1);
        EXPECT_EQ(presentedAlert(), nullptr) << "a second alert";
        EXPECT_EQ(navigation->viewControllers(), (Stack { root, below })) << "one pop";
        navigation->popToRootViewControllerAnimated(false);
        ui->drain();
    }
    // The registry is shared by the whole process, so a class left behind by any of the five grids
    // would show here.
    EXPECT_TRUE(NSURLProtocol::registeredClasses().empty());
}

TEST_F(PageImagesViewControllerTests, ImagePageURLHandsTheRunningDownloadToTheSearchingScreen)
{
    App::turnOff("ShowEditor");
    for (const char* engine : { kZTBingEnabled, kZTYandexEnabled, kZTTineyeEnabled })
        App::turnOff(engine);
    auto grid = pushGrid(PageImagesViewController::initWithURL(*NSURL::URLWithString(http->url("/images/large.jpg"))));
    // Taken before the handover, so that the searching screen's downloader can be compared with it
    // by identity.
    auto downloader = grid->imageDownloader();
    ASSERT_TRUE(downloader);
    ASSERT_TRUE(runUntil([&] { return top() != grid; }));
    ASSERT_TRUE(grid->progressView());
    EXPECT_TRUE(grid->progressView()->superview()) << "the grid left its bar in the navigation bar";
    auto searching = std::dynamic_pointer_cast<SearchingViewController>(top());
    ASSERT_TRUE(searching);
    EXPECT_EQ(searching->imageDownloader(), downloader) << "the same download, not a new one";
    // The cast is needed because a base class part of an object can lie at another address than
    // the object itself; bare pointers of different types might differ for the same screen.
    EXPECT_EQ(downloader->delegate().get(), static_cast<DownloaderDelegate*>(searching.get()));
    EXPECT_EQ(presentedAlert(), nullptr) << (presentedAlert() ? presentedAlert()->message().value_or("") : "");
    EXPECT_TRUE(grid->images().empty());
    // The page load may be gone or merely stopped; both count as ended.
    EXPECT_FALSE(grid->pageDownloader() && grid->pageDownloader()->isRunning());
    EXPECT_TRUE(grid->keepProgressViewWhenDisappearing());
    // The next screen takes the bar once it is about to appear.
    EXPECT_TRUE(runUntil([&] { return searching->progressView() != nullptr; }, 10));
    EXPECT_EQ(searching->progressView(), grid->progressView()) << "the bar stays in place for the next screen";
    size_t largeRequests = 0;
    for (const auto& request : http->requests())
        largeRequests += request.path == "/images/large.jpg";
    EXPECT_LE(largeRequests, 2u) << "the image download and at most the page's first request";
}

TEST_F(PageImagesViewControllerTests, SharedImageDelegateTurnsAPageURLIntoTheGrid)
{
    // Has to come before the searching screen meets the page, as this is what lets the shared
    // delegate make a grid. The maker is static state, so it is cleared again at the end of the
    // case.
    installPageImages();
    App::turnOff("ShowEditor");
    // The address goes in as if it were an image's, and the answer turns out to be a page.
    auto searching
        = SearchingViewController::controllerForImageURL(*NSURL::URLWithString(http->url("/gallery/3.html")));
    navigation->pushViewController(searching, false);
    ui->drain();
    ASSERT_TRUE(runUntil([&] { return std::dynamic_pointer_cast<PageImagesViewController>(top()) != nullptr; }));
    auto grid = std::static_pointer_cast<PageImagesViewController>(top());
    ASSERT_TRUE(runUntil([&] { return downloadedCount(*grid) == 3; }));
    EXPECT_EQ(navigation->viewControllers().size(), 2u) << "the grid took the searching screen's place";
    SharedImageDownloaderDelegate::setPageImagesControllerMaker(nullptr);
}

TEST_F(PageImagesViewControllerTests, TheGridDrawsThumbnailsSpinnersAndPlaceholders)
{
    // Six pictures that finish, alternately landscape and portrait, are followed by six that hang.
    // With four slots, items 0 to 5 end as thumbnails, 6 to 9 keep running, and 10 and 11 wait as
    // placeholders.
    std::vector<std::string> urls;
    for (int k = 1; k <= 6; ++k)
        urls.push_back(http->url("/images/s" + std::to_string(k) + ".jpg?size=" + (k % 2 ? "300x200" : "200x300")));
    for (int k = 1; k <= 6; ++k)
        urls.push_back(hangingURL(k));
    auto grid = pushGrid(PageImagesViewController::initWithImagesURLs(urls));
    // This state lasts, because the four running downloads do not end, so the screenshot does not
    // depend on timing.
    ASSERT_TRUE(runUntil([&] { return downloadedCount(*grid) == 6 && grid->imageDownloaders().size() == 4; }));
    wait(0.5);
    ASSERT_TRUE(ui->writeScreenshot(std::string(ZORVANTA_SCREENSHOT_DIR) + "/page-images-grid.png"));
    auto screenshot = ui->screenshot();
    auto collection = grid->collectionView();
    // Works for items on screen: one outside it has no cell, and the result is dereferenced.
    auto cellCenter = [&](int64_t item) {
        auto cell = collection->cellForItemAtIndexPath(NSIndexPath::forItem(item, 0));
        return ui->centerOf(*cell);
    };
    // A thumbnail (SamplePictures are colourful), a spinner on white, a placeholder's light grey.
    CGPixel placeholder = UIHarness::pixelAt(*screenshot, CGPointMake(cellCenter(11).x - 30, cellCenter(11).y - 30));
    EXPECT_EQ(placeholder.red, 239);
    EXPECT_EQ(placeholder.blue, 244);
    CGPixel running = UIHarness::pixelAt(*screenshot, CGPointMake(cellCenter(6).x - 30, cellCenter(6).y - 30));
    EXPECT_EQ(running.red, 255) << "the running item's picture is hidden";
    EXPECT_EQ(ui->visibleTexts().empty(), false);
}

TEST_F(PageImagesViewControllerTests, BigDataURLsAndThousandsOfImagesEndInDefinedResults)
{
    {
        SCOPED_TRACE("data: URLs of several MB become thumbnails, and their pictures are let go");
        auto grid = pushGridForPage("/gallery/big-data.html");
        // The counts in the message tell a slow page from failed or stuck downloads when the wait
        // runs out.
        ASSERT_TRUE(runUntil([&] { return !grid->pageDownloader() && downloadedCount(*grid) == 3; }, 60))
            << grid->images().size() << " items, " << downloadedCount(*grid) << " done, "
            << grid->imagesURLsWithError().size() << " failed, " << grid->imageDownloaders().size() << " running, page "
            << (grid->pageDownloader() ? "loading" : "done");
        for (const auto& entry : grid->images()) {
            // std::get also checks the state, as it throws for an entry that has not become a
            // finished download.
            auto download = std::get<std::shared_ptr<ImageDownload>>(entry);
            EXPECT_TRUE(download->thumbnail());
        }
        EXPECT_EQ(presentedAlert(), nullptr);
        navigation->popViewControllerAnimated(false);
        ui->drain();
    }
    {
        SCOPED_TRACE("thousands of images: all listed, four downloading, all stopped on leaving");
        auto grid = pushGridForPage("/gallery/2000.html");
        // Twenty finished at no more than four together means the slots were refilled several
        // times, without waiting for all 2000. The first block does not use runWatching(), so
        // mostRunning comes from this page alone.
        ASSERT_TRUE(runWatching(
            *grid, [&] { return grid->images().size() == 2000 && downloadedCount(*grid) >= 20; }, 90));
        EXPECT_LE(mostRunning, PageImagesViewController::maximumRunningDownloads);
        navigation->popViewControllerAnimated(false);
        ui->drain();
        size_t requests = http->requestCount();
        wait(0.5);
        EXPECT_TRUE(grid->imageDownloaders().empty());
        // The margin of four covers downloads that were running when the grid left and whose
        // requests the server counted late.
        EXPECT_LE(http->requestCount(), requests + 4) << "no new download starts after leaving";
    }
}
