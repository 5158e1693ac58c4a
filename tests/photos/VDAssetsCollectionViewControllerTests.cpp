#include "photos/VDAssetsCollectionViewController.h"

#include "app/Toolbar.h"
#include "photos/VDAssetsCollectionFooterView.h"
#include "photos/VDAssetsCollectionViewCell.h"
#include "photos/VDAssetsCollectionViewFlowLayout.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationItem.h"
#include "tests/photos/PhotoPickerTestSupport.h"
#include "tests/support/ui/UIHarness.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

class AssetsGridTest : public NavigationStackTest {
protected:
    void SetUp() override
    {
        // Footer counts group digits as the locale does.
        setenv("LC_ALL", "en_US.UTF-8", 1);
        NavigationStackTest::SetUp();
    }
    void TearDown() override
    {
        grid.reset();
        NavigationStackTest::TearDown();
        unsetenv("LC_ALL");
    }

    void open(int64_t count)
    {
        album = FakeAlbum::make("Camera Roll", count);
        grid = VDAssetsCollectionViewController::make();
        grid->setDelegate(delegate);
        grid->setAssetCollection(album);
        navigation->pushViewController(grid, false);
        ui->advance(0.1);
    }
    std::shared_ptr<UICollectionView> collection() { return grid->collectionView(); }
    std::string footerText()
    {
        auto footer = std::dynamic_pointer_cast<VDAssetsCollectionFooterView>(
            collection()->supplementaryViewForElementKind(UICollectionElementKindSectionFooter, { 0, 0 }));
        return footer ? footer->textLabel()->text() : "(no footer)";
    }
    CGPoint itemCenterInWindow(int64_t item)
    {
        auto cell = collection()->cellForItemAtIndexPath(NSIndexPath::forItem(item, 0));
        EXPECT_TRUE(cell) << item;
        return cell ? ui->centerOf(*cell) : CGPointZero;
    }
    void scrollToTop()
    {
        collection()->setContentOffset({ 0, -collection()->contentInset().top });
        ui->drain();
    }
    std::shared_ptr<VDAssetsCollectionViewCell> cellAt(int64_t item)
    {
        return std::dynamic_pointer_cast<VDAssetsCollectionViewCell>(
            collection()->cellForItemAtIndexPath(NSIndexPath::forItem(item, 0)));
    }

    std::shared_ptr<RecordingGridDelegate> delegate { std::make_shared<RecordingGridDelegate>() };
    std::shared_ptr<FakeAlbum> album;
    std::shared_ptr<VDAssetsCollectionViewController> grid;
};

TEST_F(AssetsGridTest, FooterCountsThePhotos)
{
    struct Case {
        int64_t count;
        const char* text;
    };
    for (auto [count, text] :
        { Case { 0, "0 Photo" }, Case { 1, "1 Photo" }, Case { 2, "2 Photos" }, Case { 1234, "1,234 Photos" } }) {
        open(count);
        EXPECT_EQ(footerText(), text);
        navigation->popViewControllerAnimated(false);
        ui->drain();
    }
}

TEST_F(AssetsGridTest, OpensTitledAfterTheAlbumWithSelectAndAHiddenToolbar)
{
    open(10);
    EXPECT_EQ(grid->title(), "Camera Roll");
    EXPECT_EQ(grid->navigationItem()->rightBarButtonItem(), grid->selectBarButtonItem());
    EXPECT_EQ(grid->selectBarButtonItem()->title(), "Select");
    EXPECT_EQ(grid->cancelBarButtonItem()->title(), "Cancel");
    EXPECT_EQ(grid->cancelBarButtonItem()->style(), UIBarButtonItemStyle::Done);
    EXPECT_EQ(grid->navigationItem()->backBarButtonItem()->title(), "Photos");
    EXPECT_TRUE(grid->toolbar()->isHidden());
    EXPECT_EQ(grid->toolbar()->items().back(), grid->deleteBarButtonItem());
    EXPECT_TRUE(grid->toolbar()->items().front()->isFlexibleSpace());
    EXPECT_EQ(delegate->appearances, 1);
    EXPECT_TRUE(collection()->alwaysBounceVertical());
}

TEST_F(AssetsGridTest, ALongAlbumOpensAtItsNewestPhotosAndKeepsThePlaceWhenComingBack)
{
    open(400);
    auto view = collection();
    // Below the navigation bar, the first row starts; the last one ends on the bottom edge.
    EXPECT_EQ(view->contentInset().top, 64);
    double bottom = view->contentSize().height - view->bounds().size.height + view->contentInset().bottom;
    EXPECT_NEAR(view->contentOffset().y, bottom, 0.5);
    EXPECT_TRUE(view->cellForItemAtIndexPath(NSIndexPath::forItem(399, 0)));

    view->setContentOffset({ 0, 900 });
    navigation->pushViewController(UIViewController::make(), false);
    ui->drain();
    navigation->popViewControllerAnimated(false);
    ui->drain();
    EXPECT_EQ(view->contentOffset().y, 900);
    EXPECT_EQ(delegate->appearances, 1);
}

TEST_F(AssetsGridTest, ViewDidAppearCompletionRunsOnce)
{
    album = FakeAlbum::make("Camera Roll", 3);
    grid = VDAssetsCollectionViewController::make();
    grid->setAssetCollection(album);
    int runs = 0;
    grid->setViewDidAppearCompletion([&] { ++runs; });
    navigation->pushViewController(grid, false);
    ui->drain();
    navigation->pushViewController(UIViewController::make(), false);
    navigation->popViewControllerAnimated(false);
    ui->drain();
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(grid->viewDidAppearCompletion());
}

TEST_F(AssetsGridTest, OutsideTheSelectionModeATapOpensThePhotoAndSelectsNothing)
{
    open(10);
    scrollToTop();
    ui->tap(itemCenterInWindow(5));
    ASSERT_EQ(delegate->selected.size(), 1u);
    EXPECT_EQ(album->assetRequests.back(), 5u);
    EXPECT_TRUE(collection()->indexPathsForSelectedItems().empty());
}

TEST_F(AssetsGridTest, SelectionModeTogglesCheckmarksAndNeverOpensAPhoto)
{
    open(10);
    scrollToTop();
    grid->selectBarButtonItem()->performAction();
    ui->advance(0.3);
    EXPECT_EQ(grid->navigationItem()->rightBarButtonItem(), grid->cancelBarButtonItem());
    EXPECT_FALSE(grid->toolbar()->isHidden());
    EXPECT_FALSE(grid->deleteBarButtonItem()->isEnabled());
    EXPECT_EQ(collection()->contentInset().bottom, grid->toolbar()->bounds().size.height);

    ui->tap(itemCenterInWindow(2));
    ui->tap(itemCenterInWindow(7));
    EXPECT_EQ(collection()->indexPathsForSelectedItems(),
        (std::vector<NSIndexPath> { NSIndexPath::forItem(2, 0), NSIndexPath::forItem(7, 0) }));
    EXPECT_TRUE(cellAt(2)->overlayView());
    EXPECT_TRUE(grid->deleteBarButtonItem()->isEnabled());
    ui->tap(itemCenterInWindow(2));
    EXPECT_FALSE(cellAt(2)->overlayView());
    EXPECT_EQ(collection()->indexPathsForSelectedItems(), (std::vector<NSIndexPath> { NSIndexPath::forItem(7, 0) }));
    EXPECT_TRUE(delegate->selected.empty());

    grid->cancelBarButtonItem()->performAction();
    ui->advance(0.3);
    EXPECT_EQ(grid->navigationItem()->rightBarButtonItem(), grid->selectBarButtonItem());
    EXPECT_FALSE(grid->navigationItem()->leftBarButtonItem());
    EXPECT_TRUE(grid->toolbar()->isHidden());
    EXPECT_TRUE(collection()->indexPathsForSelectedItems().empty());
    EXPECT_EQ(collection()->contentInset().bottom, 0);
}

TEST_F(AssetsGridTest, EnteringTheSelectionModeMovesAScrolledGridByTheToolbarHeight)
{
    open(400);
    double before = collection()->contentOffset().y;
    grid->toggleSelectionEnabled();
    ui->advance(0.3);
    double height = grid->toolbar()->bounds().size.height;
    EXPECT_EQ(collection()->contentOffset().y, before + height);
    grid->toggleSelectionEnabled();
    ui->advance(0.3);
    EXPECT_EQ(collection()->contentOffset().y, before);
}

TEST_F(AssetsGridTest, EveryAppearanceLeavesTheSelectionMode)
{
    open(10);
    grid->toggleSelectionEnabled();
    ui->advance(0.3);
    navigation->pushViewController(UIViewController::make(), false);
    ui->drain();
    navigation->popViewControllerAnimated(false);
    ui->advance(0.3);
    EXPECT_FALSE(collection()->allowsMultipleSelection());
    EXPECT_EQ(grid->navigationItem()->rightBarButtonItem(), grid->selectBarButtonItem());
    EXPECT_FALSE(grid->allowMultipleSelectionOnViewWillAppear());
}

TEST_F(AssetsGridTest, TheToolbarIsAStillPictureWhileTheScreenMoves)
{
    open(10);
    navigation->pushViewController(UIViewController::make(), true);
    ui->advance(0.05);
    EXPECT_TRUE(grid->toolbar()->viewWithTag(VDAssetsCollectionViewController::toolbarSnapshotTag));
    EXPECT_FALSE(grid->toolbar()->isTranslucent());
    ui->advance(1);
    EXPECT_FALSE(grid->toolbar()->viewWithTag(VDAssetsCollectionViewController::toolbarSnapshotTag));
    EXPECT_TRUE(grid->toolbar()->isTranslucent());
}

TEST_F(AssetsGridTest, ThumbnailsFillTheirCellsAndAFinalOneEndsTheRequest)
{
    open(10);
    scrollToTop();
    auto request = album->lastRequestFor(3);
    ASSERT_NE(request, PHInvalidImageRequestID);
    auto cell = cellAt(3);
    EXPECT_EQ(grid->cellRowsToIndexPath().at(cell.get()), request);
    auto degraded = solidImage(8, 8, 90, 90, 90);
    album->deliver(request, degraded, true);
    EXPECT_EQ(cell->thumbnail(), degraded);
    EXPECT_TRUE(grid->cellRowsToIndexPath().contains(cell.get()));
    auto final = solidImage(16, 16, 200, 10, 10);
    album->deliver(request, final);
    EXPECT_EQ(cell->imageView()->image(), final);
    EXPECT_FALSE(grid->cellRowsToIndexPath().contains(cell.get()));
}

TEST_F(AssetsGridTest, AReusedCellCancelsItsOldRequestAndNeverShowsItsLateThumbnail)
{
    open(400);
    scrollToTop();
    auto cell = cellAt(0);
    auto firstRequest = album->lastRequestFor(0);
    // Far enough for the first rows' cells to come back for other photos.
    collection()->setContentOffset({ 0, 3000 });
    ui->drain();
    auto reusedFor = collection()->indexPathForCell(*cell);
    ASSERT_TRUE(reusedFor);
    EXPECT_NE(cell->tag(), 0);
    EXPECT_NE(std::find(album->cancelled.begin(), album->cancelled.end(), firstRequest), album->cancelled.end());
    auto newRequest = grid->cellRowsToIndexPath().at(cell.get());
    EXPECT_EQ(album->requests.at(newRequest).index, uint64_t(reusedFor->item()));

    album->deliver(firstRequest, solidImage(8, 8, 255, 0, 0));
    EXPECT_EQ(cell->thumbnail(), nullptr);
    // The late answer does not drop the entry of the cell's current request.
    EXPECT_EQ(grid->cellRowsToIndexPath().at(cell.get()), newRequest);
}

TEST_F(AssetsGridTest, AnotherChangeOfTheAlbumReloadsTheGrid)
{
    open(10);
    album->change(photos(names(0, 11)));
    ui->drain();
    EXPECT_EQ(collection()->numberOfItemsInSection(0), 11);
    EXPECT_EQ(footerText(), "11 Photos");
}

TEST_F(AssetsGridTest, AChangeOfAnotherAlbumIsIgnored)
{
    open(10);
    auto other = FakeAlbum::make("Other", 3);
    other->change(photos(names(0, 4)));
    ui->drain();
    EXPECT_EQ(collection()->numberOfItemsInSection(0), 10);
}

// Another program removes photos while the user is asked about the grid's own deletion: those, not the selected
// ones, leave the grid, and the selection stays.
TEST_F(AssetsGridTest, AChangeDuringTheDeletionRemovesOnlyWhatTheChangeRemoved)
{
    open(10);
    scrollToTop();
    grid->toggleSelectionEnabled();
    ui->advance(0.3);
    for (int64_t item : { 1, 2, 3 })
        ui->tap(itemCenterInWindow(item));
    auto keep = names(0, 10);
    keep.erase(keep.begin() + 8);
    keep.erase(keep.begin() + 5);
    album->change(photos(keep));
    ui->drain();
    EXPECT_EQ(collection()->numberOfItemsInSection(0), 8);
    EXPECT_EQ(collection()->indexPathsForSelectedItems(),
        (std::vector<NSIndexPath> {
            NSIndexPath::forItem(1, 0), NSIndexPath::forItem(2, 0), NSIndexPath::forItem(3, 0) }));
    EXPECT_TRUE(collection()->allowsMultipleSelection());
    ui->advance(0.1);
    EXPECT_EQ(footerText(), "8 Photos");

    // Photos added meanwhile (a new camera photo) reload the grid instead.
    keep.push_back("new");
    album->change(photos(keep));
    ui->drain();
    EXPECT_EQ(collection()->numberOfItemsInSection(0), 9);
}

TEST_F(AssetsGridTest, AnEmptyAlbumRotatesWithoutError)
{
    open(0);
    auto view = collection();
    view->setFrame(CGRectMake(0, 0, 667, 375));
    ui->drain();
    view->setFrame(CGRectMake(0, 0, 375, 667));
    ui->drain();
    EXPECT_EQ(grid->flowLayout()->itemSize(), (CGSize { 93, 93 }));
    EXPECT_EQ(footerText(), "0 Photo");
}

}
