/*
 * Walks one journey through the real screens: a gallery address on the pasteboard is pasted on the
 * home screen, the grid of that page's images comes up, and a tap on one image starts a search.
 * SetUp lets the base fixture build its plain stack and then puts a new stack around the home
 * screen in its place. TearDown waits for the servers to fall quiet before it takes the stack
 * apart and clears the process-wide settings.
 */
#include "tests/browser/pageimages/PageImagesTestSupport.h"

#include "app/AppDelegate.h"
#include "app/InstallScreens.h"
#include "app/StartViewController.h"
#include "browser/ImageDownload.h"
#include "browser/SharedImageDownloaderDelegate.h"
#include "photos/VDAsset.h"
#include "platform/ui/UICollectionView.h"
#include "platform/ui/UICollectionViewCell.h"
#include "platform/ui/UIPasteboard.h"
#include "search/SearchingViewController.h"
#include "tests/app/ShellTestSupport.h"
#include "tests/support/engine_server/GalleryPages.h"

namespace {

// The application's own road: the home screen with every screen installed as at start-up, the real searching
// screen, and the lead engine alone on loopback.
class PageImagesRoadTests : public PageImagesTest {
protected:
    void SetUp() override
    {
        // The base goes first because it creates ui and the clock, and its navigation and root are
        // replaced further down.
        PageImagesTest::SetUp();
        ::setenv("ZORVANTA_PHOTOS_DIR", (scratch.path() + "/Pictures").c_str(), 1);
        UIPasteboard::generalPasteboard()->resetForTesting();
        StartViewController::setScreenFactories(nullptr, nullptr);
        installScreens();
        App::turnOff("ShowEditor");
        for (const char* engine : { kZTBingEnabled, kZTYandexEnabled, kZTTineyeEnabled })
            App::turnOff(engine);
        home = StartViewController::make();
        home->setAssetManager(manager);
        navigation = AppDelegate::navigationControllerWithRootViewController(home);
        root = home;
        ui->window().setRootViewController(navigation);
        wait(1);
    }

    void TearDown() override
    {
        // The search ends before the case does: quiet for a second, or five seconds at most, so that no search
        // outlives it.
        auto started = std::chrono::steady_clock::now();
        // Any new request moves quietSince forward while started stays put. A request noticed 0.8
        // s in puts the earliest end at about 1.8 s, and a steady stream of them ends the loop at
        // about 5 s.
        auto quietSince = started;
        size_t seen = https->requestCount() + http->requestCount();
        while (std::chrono::steady_clock::now() - quietSince < std::chrono::seconds(1)
            && std::chrono::steady_clock::now() - started < std::chrono::seconds(5)) {
            // Waiting through the fixture keeps the network and the harness clock moving; a plain
            // sleep would stall the very search this loop waits for.
            wait(0.05);
            if (size_t now = https->requestCount() + http->requestCount(); now != seen) {
                seen = now;
                quietSince = std::chrono::steady_clock::now();
            }
        }
        navigation->popToRootViewControllerAnimated(false);
        wait(1);
        PageImagesTest::TearDown();
        SharedImageDownloaderDelegate::setPageImagesControllerMaker(nullptr);
        UIPasteboard::generalPasteboard()->resetForTesting();
        ::unsetenv("ZORVANTA_PHOTOS_DIR");
    }

    // The same object as root, kept under its own type so that a test can call
    // pasteFromClipboard().
    std::shared_ptr<StartViewController> home;
    std::shared_ptr<RecordingAssetManager> manager { RecordingAssetManager::make() };
};

}

TEST_F(PageImagesRoadTests, PastedGalleryURLShowsItsImagesInTheGridAndOneOfThemIsSearched)
{
    UIPasteboard::generalPasteboard()->setString(http->url("/gallery/5.html"));
    home->pasteFromClipboard();
    ASSERT_TRUE(runUntil([&] { return std::dynamic_pointer_cast<PageImagesViewController>(top()) != nullptr; }));
    auto grid = std::static_pointer_cast<PageImagesViewController>(top());
    // Five thumbnails alone could be a passing state of a longer list; with the page downloader
    // gone too, no later list can follow.
    ASSERT_TRUE(runUntil([&] { return downloadedCount(*grid) == 5 && !grid->pageDownloader(); }));
    wait(1);
    // Two means home and grid; a searching screen left underneath would make three.
    EXPECT_EQ(navigation->viewControllers().size(), 2u) << "the grid replaced the searching screen it came from";
    EXPECT_EQ(presentedAlert(), nullptr);

    // Items count from 0 and the gallery's pictures from 1, so item 2 is images()[2] and
    // imagePath(3).
    auto cell = grid->collectionView()->cellForItemAtIndexPath(NSIndexPath::forItem(2, 0));
    ASSERT_TRUE(cell);
    ui->tap(static_cast<const UIView&>(*cell));
    ASSERT_TRUE(runUntil([&] { return std::dynamic_pointer_cast<SearchingViewController>(top()) != nullptr; }));
    auto searching = std::static_pointer_cast<SearchingViewController>(top());
    ASSERT_TRUE(searching->asset());
    // std::get throws if the entry is not a finished download, which the wait for all five rules
    // out.
    auto third = std::get<std::shared_ptr<ImageDownload>>(grid->images()[2]);
    EXPECT_EQ(searching->asset()->URL(), third->URL());
    EXPECT_EQ(third->URL()->absoluteString(), http->url(GalleryPages::imagePath(3)));
    ASSERT_TRUE(runUntil([&] { return https->requestCount() > 0; })) << "the picture went to the lead engine";
}
