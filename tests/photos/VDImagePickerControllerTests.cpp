/*
 * Checks the list of albums: its rows, the covers that arrive later, opening an album's grid, and
 * reloading when an album changes. The fixture pushes the list onto a navigation stack with one
 * album set directly, while a fake manager holds four that appear only after loadAssetCollections.
 * The fake albums keep the cover callbacks they are given, so a test decides when, how often and
 * in what order covers arrive. Table updates are looked at after ui->drain().
 */
#include "photos/VDImagePickerController.h"

#include "photos/VDAssetsCollectionViewController.h"
#include "photos/VDImagePickerGroupCell.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationItem.h"
#include "tests/photos/PhotoPickerTestSupport.h"
#include "tests/support/ui/UIHarness.h"

#include <gtest/gtest.h>

namespace {

class AlbumListTest : public NavigationStackTest {
protected:
    void TearDown() override
    {
        // Members of the fixture live until it is destroyed, which is after the base TearDown, so
        // the list has to be let go here to be released before it.
        list.reset();
        NavigationStackTest::TearDown();
    }

    // As the home screen builds it: the camera roll first, the rest loaded afterwards.
    void open()
    {
        // The last-in-group marks split the list into Camera Roll, then Family and Trip, then
        // Favorites. They decide which rows draw a separator.
        cameraRoll->setLastInGroup(true);
        manager->albums = { cameraRoll, family, trip, favourites };
        family->setLastInGroup(false);
        trip->setLastInGroup(true);
        list = VDImagePickerController::make();
        list->setCollectionDelegate(delegate);
        list->setAssetManager(manager);
        list->setAssetCollections({ cameraRoll });
        navigation->pushViewController(list, false);
        ui->drain();
    }
    std::shared_ptr<VDImagePickerGroupCell> row(int64_t index)
    {
        // A table returns cells only for rows on screen, so the result is null for a row that is
        // scrolled away or does not exist.
        return std::dynamic_pointer_cast<VDImagePickerGroupCell>(
            list->tableView()->cellForRowAtIndexPath(NSIndexPath::forRow(index, 0)));
    }

    std::shared_ptr<FakeAssetManager> manager { FakeAssetManager::make() };
    std::shared_ptr<FakeAlbum> cameraRoll { FakeAlbum::make("Camera Roll", 0) };
    std::shared_ptr<FakeAlbum> family { FakeAlbum::make("Family", 1) };
    std::shared_ptr<FakeAlbum> trip { FakeAlbum::make("Trip", 1234) };
    std::shared_ptr<FakeAlbum> favourites { FakeAlbum::make("Favorites", 7) };
    std::shared_ptr<RecordingGridDelegate> delegate { std::make_shared<RecordingGridDelegate>() };
    std::shared_ptr<VDImagePickerController> list;
};

TEST_F(AlbumListTest, StartsWithTheCameraRollAndShowsTheLoadedListAfterwards)
{
    open();
    EXPECT_EQ(list->tableView()->numberOfRowsInSection(0), 1);
    EXPECT_EQ(list->title(), "Albums");
    EXPECT_EQ(list->navigationItem()->backBarButtonItem()->title(), "Albums");
    bool completed = false;
    list->loadAssetCollections([&] { completed = true; });
    // The fake manager answers within the call, so the completion has already run here, before the
    // table is drained.
    EXPECT_TRUE(completed);
    EXPECT_EQ(list->assetCollections().size(), 4u);
    ui->drain();
    ASSERT_EQ(list->tableView()->numberOfRowsInSection(0), 4);

    struct Expected {
        const char* name;
        const char* count;
        bool disabled;
        bool fullSeparator;
    };
    // A count of 0 is what disables a row. The full separator follows isLastInGroup, not the row's
    // place in the table: the last row, Favorites, has none.
    std::vector<Expected> expected { { "Camera Roll", "0", true, true }, { "Family", "1", false, false },
        { "Trip", "1234", false, true }, { "Favorites", "7", false, false } };
    for (int64_t i = 0; i < 4; ++i) {
        auto cell = row(i);
        ASSERT_TRUE(cell) << i;
        EXPECT_EQ(cell->nameLabel()->text(), expected[size_t(i)].name);
        EXPECT_EQ(cell->countLabel()->text(), expected[size_t(i)].count);
        EXPECT_EQ(cell->disabled(), expected[size_t(i)].disabled) << i;
        EXPECT_EQ(cell->contentView().alpha(), expected[size_t(i)].disabled ? 0.5 : 1.0);
        // An inset of 9999 pushes the table's own line far past the right edge of the row, so it
        // does not show.
        EXPECT_EQ(cell->separatorInset().left, expected[size_t(i)].fullSeparator ? 0 : 9999) << i;
        EXPECT_EQ(cell->separatorView()->isHidden(), !expected[size_t(i)].fullSeparator) << i;
        EXPECT_EQ(list->tableView()->rectForRowAtIndexPath(NSIndexPath::forRow(i, 0)).size.height, 86);
        EXPECT_EQ(cell->accessoryType(), UITableViewCellAccessoryType::DisclosureIndicator);
    }
    auto cell = row(1);
    // A cover of 70 with 8 above and below fills the row's 86 points. The labels start at 96,
    // which is 18 to the right of the cover's edge at 78.
    EXPECT_EQ(cell->thumbnailView()->frame(), CGRectMake(8, 8, 70, 70));
    EXPECT_NEAR(cell->nameLabel()->frame().origin.x, 96, 1e-9);
    EXPECT_EQ(cell->nameLabel()->frame().origin.y, 22);
    EXPECT_NEAR(cell->countLabel()->frame().origin.x, 96, 1e-9);
    EXPECT_EQ(cell->countLabel()->frame().origin.y, 46);
    // The list starts below the navigation bar.
    EXPECT_EQ(list->tableView()->contentInset().top, 64);
    EXPECT_EQ(cell->nameLabel()->font(), UIFont::systemFontOfSize(17));
    EXPECT_EQ(cell->countLabel()->font(), UIFont::systemFontOfSize(12));
}

TEST_F(AlbumListTest, ARowShowsEveryCoverDeliveredForItsAlbum)
{
    open();
    list->loadAssetCollections();
    ui->drain();
    // Calling back() on an empty vector is undefined, so this has to stop the test rather than
    // just report.
    ASSERT_FALSE(trip->coverRequests.empty());
    auto degraded = solidImage(4, 4, 10, 10, 10);
    auto final = solidImage(20, 20, 200, 100, 0);
    // One request may be answered more than once, first with a rough picture and then with the
    // final one. The row must take each answer and not stop after the first.
    trip->coverRequests.back()(degraded);
    EXPECT_EQ(row(2)->thumbnailView()->image(), degraded);
    trip->coverRequests.back()(final);
    EXPECT_EQ(row(2)->thumbnailView()->image(), final);
}

TEST_F(AlbumListTest, AReusedRowDropsTheLateCoverOfItsFormerAlbum)
{
    auto cell = VDImagePickerGroupCell::make(UITableViewCellStyle::Default, "GroupCell");
    cell->configureWithAssetCollection(family);
    cell->configureWithAssetCollection(trip);
    // The cell shows Trip by now, so Family's answer must be dropped, or the row would pair one
    // album's name with another's cover.
    family->coverRequests.back()(solidImage(4, 4, 255, 0, 0));
    EXPECT_EQ(cell->thumbnailView()->image(), nullptr);
    auto cover = solidImage(4, 4, 0, 0, 255);
    trip->coverRequests.back()(cover);
    EXPECT_EQ(cell->thumbnailView()->image(), cover);
    EXPECT_EQ(cell->nameLabel()->text(), "Trip");
}

TEST_F(AlbumListTest, TappingAnAlbumOpensItsGridWithTheListsDelegate)
{
    open();
    list->loadAssetCollections();
    ui->drain();
    ui->tap(*row(2));
    // Gives the push animation time to finish before the top controller is read.
    ui->advance(1);
    auto grid = std::dynamic_pointer_cast<VDAssetsCollectionViewController>(navigation->topViewController());
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->assetCollection(), trip);
    EXPECT_EQ(grid->imagePickerController(), list);
    EXPECT_EQ(grid->delegate(), delegate);
    EXPECT_EQ(grid->title(), "Trip");

    // Back again, the row is no longer selected.
    navigation->popViewControllerAnimated(false);
    ui->advance(1);
    EXPECT_FALSE(list->tableView()->indexPathForSelectedRow());
}

TEST_F(AlbumListTest, AnEmptyCameraRollIsDimmedAndCannotBeTapped)
{
    open();
    ui->tap(*row(0));
    ui->advance(1);
    EXPECT_EQ(navigation->topViewController(), list);
    // The tap is stopped at the cell itself, so it never reaches the table's selection.
    EXPECT_FALSE(row(0)->isUserInteractionEnabled());
}

TEST_F(AlbumListTest, AChangedAlbumReloadsItsRowAndOtherAlbumsAreIgnored)
{
    open();
    list->loadAssetCollections();
    ui->drain();
    // The album announces its own change; the test does not call the list. One photo becomes five
    // and only the count differs.
    family->change(photos(names(0, 5)));
    ui->drain();
    EXPECT_EQ(row(1)->countLabel()->text(), "5");
    EXPECT_FALSE(row(1)->disabled());

    // Going from 0 to 2 photos also has to lift the dimming, so the row must be configured anew
    // and not just given another count.
    cameraRoll->change(photos(names(0, 2)));
    ui->drain();
    EXPECT_EQ(row(0)->countLabel()->text(), "2");
    EXPECT_FALSE(row(0)->disabled());

    auto stranger = FakeAlbum::make("Stranger", 1);
    stranger->change(photos(names(0, 3)));
    ui->drain();
    // An album that is not in the list must neither add a row nor disturb the others.
    EXPECT_EQ(list->tableView()->numberOfRowsInSection(0), 4);
}

// The album the list held is gone from a new list: its late change finds no row.
TEST_F(AlbumListTest, AChangeAfterTheListShrankFindsNoRow)
{
    open();
    list->loadAssetCollections();
    ui->drain();
    // Nothing is drained between this change and the shorter list, so work still queued for row 3
    // would meet a table that has only one row.
    favourites->change(photos(names(0, 1)));
    manager->albums = { cameraRoll };
    list->loadAssetCollections();
    ui->drain();
    EXPECT_EQ(list->tableView()->numberOfRowsInSection(0), 1);
}

}
