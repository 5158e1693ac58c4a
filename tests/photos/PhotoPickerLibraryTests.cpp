/*
 * Runs the photo grid and the album list together over a real folder while files come and go. It
 * is one long story: show, add a picture, tap it, refuse a deletion, lose a file while the
 * question is open, then allow the deletion. Each step starts from the state the last one left, so
 * item numbers and counts depend on the order. Changes reach the interface through the library's
 * threads, which is why most checks after a change poll with waitFor().
 */
#include "app/App.h"
#include "photos/VDAssetsCollectionFooterView.h"
#include "photos/VDAssetsCollectionViewCell.h"
#include "photos/VDAssetsCollectionViewController.h"
#include "photos/VDImagePickerController.h"
#include "photos/VDImagePickerGroupCell.h"
#include "platform/photos/PHPhotoLibrary.h"
#include "platform/ui/AlertPanelView.h"
#include "platform/ui/UIAlertController.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "tests/photos/PhotoPickerTestSupport.h"
#include "tests/support/ScratchDirectory.h"
#include "tests/support/engine_server/SamplePictures.h"
#include "tests/support/ui/UIHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

namespace fs = std::filesystem;

// The picker over a real photo library: a folder of pictures that another program changes while it is shown.
class PhotoPickerLibraryTest : public NavigationStackTest {
protected:
    void SetUp() override
    {
        ::setenv("ZORVANTA_PHOTOS_DIR", pictures().c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (scratch.path() + "/cache").c_str(), 1);
        ::setenv("LC_ALL", "en_US.UTF-8", 1);
        // Oldest first: p0, p1, p2, then the two of the "Trip" folder.
        for (const char* name : { "p0.jpg", "p1.jpg", "p2.jpg", "Trip/t0.jpg", "Trip/t1.jpg" })
            addPicture(name);
        // The variables and the five files are in place before the reset, so the library made next
        // starts out with them.
        PHPhotoLibrary::resetSharedLibraryForTesting();
        NavigationStackTest::SetUp();
    }
    void TearDown() override
    {
        // The interface goes first, while the library it shows still exists. Work that the
        // library's threads have left on the main loop is dropped after the reset, and so cannot
        // run in a later test.
        NavigationStackTest::TearDown();
        PHPhotoLibrary::resetSharedLibraryForTesting();
        NSRunLoop::main().discardPendingWork();
        ::unsetenv("ZORVANTA_PHOTOS_DIR");
        ::unsetenv("XDG_CACHE_HOME");
        ::unsetenv("LC_ALL");
    }

    std::string pictures() const { return scratch.path() + "/Pictures"; }
    // As another program would: written whole, an hour newer than the one before.
    void addPicture(const std::string& name)
    {
        fs::path path = pictures() + "/" + name;
        fs::create_directories(path.parent_path());
        // The width grows by 8 with each picture, so the files differ: p0.jpg is 64 wide, p1.jpg
        // 72.
        auto bytes = SamplePictures::picture("jpg", 64 + 8 * m_pictures, 48);
        std::ofstream(path, std::ios::binary) << *bytes;
        // Times count down from 100 hours ago: p0.jpg is 100 hours old, Trip/t1.jpg 96, and
        // p5.jpg, added later as the sixth, 95. It is therefore the newest, though its time lies
        // in the past.
        fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(100 - m_pictures));
        ++m_pictures;
    }
    // Real time passes for the library's threads and the folder watcher; virtual time for the interface.
    bool waitFor(const std::function<bool()>& condition, double seconds = 15)
    {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            // Each round moves the interface by 20 ms and then sleeps for 5 ms or more, so a
            // half-second animation needs 25 rounds. The limit is in real time, which is what the
            // library's threads need.
            ui->advance(0.02);
            if (condition())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    std::string footerText(VDAssetsCollectionViewController& grid)
    {
        auto footer = std::dynamic_pointer_cast<VDAssetsCollectionFooterView>(
            grid.collectionView()->supplementaryViewForElementKind(UICollectionElementKindSectionFooter, { 0, 0 }));
        // The placeholder makes a comparison fail with readable text where a missing footer would
        // otherwise be dereferenced.
        return footer ? footer->textLabel()->text() : "(no footer)";
    }

    ScratchDirectory scratch;
    int m_pictures { 0 };
};

TEST_F(PhotoPickerLibraryTest, ShowsAFolderFollowsOtherProgramsAndHandsOnAndDeletesPhotos)
{
    auto delegate = std::make_shared<RecordingGridDelegate>();
    auto manager = App::assetManager();
    // What the application does at launch.
    manager->registerChangeEvents();
    // As the home screen builds it: the camera roll's grid first, the album list below it once it has appeared.
    std::shared_ptr<VDAssetCollection> cameraRoll;
    // The completion has to run before this call returns, as the next line checks its result
    // without waiting.
    manager->loadCameraRollAssetCollectionWithCompletion([&](auto collection) { cameraRoll = collection; });
    ASSERT_TRUE(cameraRoll);
    auto grid = VDAssetsCollectionViewController::make();
    grid->setDelegate(delegate);
    grid->setAssetCollection(cameraRoll);
    auto list = VDImagePickerController::make();
    list->setCollectionDelegate(delegate);
    list->setAssetManager(manager);
    // The list starts with the camera roll alone. The "Trip" row comes with loadAssetCollections()
    // below, so the test waits for two rows.
    list->setAssetCollections({ cameraRoll });
    grid->setImagePickerController(list);
    // Atomic because the load runs in the background and may set it there while the main thread
    // polls it.
    std::atomic<bool> loaded { false };
    grid->setViewDidAppearCompletion([&] {
        auto stack = navigation->viewControllers();
        // The grid is on top, so inserting before the last entry turns [..., grid] into [...,
        // list, grid]. The grid stays in view and going back leads to the albums.
        stack.insert(stack.end() - 1, list);
        navigation->setViewControllers(stack);
        App::runInBackground([&] { list->loadAssetCollections([&] { loaded = true; }); });
    });
    navigation->pushViewController(grid, true);

    auto collection = grid->collectionView();
    auto cell = [&](int64_t item) {
        return std::dynamic_pointer_cast<VDAssetsCollectionViewCell>(
            collection->cellForItemAtIndexPath(NSIndexPath::forItem(item, 0)));
    };
    // An item without a cell counts as not shown, so this can hold only while the whole album fits
    // on the screen. With no items it is true at once.
    auto thumbnailsShown = [&] {
        for (int64_t item = 0; item < collection->numberOfItemsInSection(0); ++item) {
            if (!cell(item) || !cell(item)->thumbnail())
                return false;
        }
        return true;
    };
    ASSERT_TRUE(
        waitFor([&] { return loaded && list->tableView()->numberOfRowsInSection(0) == 2 && thumbnailsShown(); }));
    EXPECT_EQ(grid->title(), "Camera Roll");
    EXPECT_EQ(footerText(*grid), "5 Photos");
    EXPECT_EQ(delegate->appearances, 1);
    EXPECT_EQ(navigation->viewControllers().end()[-2], list);
    // Row 0 is the camera roll with all five pictures, row 1 the folder with two of them. The cell
    // is kept and read again after a file is removed, so the list has to update this same object.
    auto tripRow = std::dynamic_pointer_cast<VDImagePickerGroupCell>(
        list->tableView()->cellForRowAtIndexPath(NSIndexPath::forRow(1, 0)));
    ASSERT_TRUE(tripRow);
    EXPECT_EQ(tripRow->nameLabel()->text(), "Trip");
    EXPECT_EQ(tripRow->countLabel()->text(), "2");
    EXPECT_TRUE(waitFor([&] { return tripRow->thumbnailView()->image() != nullptr; }));

    // Another program adds a picture: the grid shows it as the newest.
    addPicture("p5.jpg");
    ASSERT_TRUE(waitFor([&] { return collection->numberOfItemsInSection(0) == 6 && thumbnailsShown(); }));
    EXPECT_EQ(footerText(*grid), "6 Photos");

    ASSERT_TRUE(ui->writeScreenshot(std::string(ZORVANTA_SCREENSHOT_DIR) + "/photo-grid-library.png"));

    // A tap hands the photo on, with the album as its siblings.
    ui->tap(ui->centerOf(*cell(5)));
    ASSERT_EQ(delegate->selected.size(), 1u);
    // The order is now p0, p1, p2, t0, t1, p5, so the added picture is item 5 of 6.
    EXPECT_EQ(delegate->selected[0]->index(), 5);
    EXPECT_EQ(delegate->selected[0]->siblingsCount(), 6);
    EXPECT_EQ(delegate->selected[0]->albumIdentifier(), cameraRoll->nativeLocalIdentifier());

    // Marked photos go to the trash; the library asks first.
    std::shared_ptr<UIAlertController> alert;
    // Stores the alert in `alert`, which answer() uses, so answer() may follow only when this has
    // returned true. It waits until the alert has fully appeared, since answer() taps one of its
    // buttons.
    auto askToDelete = [&] {
        grid->deleteBarButtonItem()->performAction();
        return waitFor([&] {
            alert = std::dynamic_pointer_cast<UIAlertController>(navigation->presentedViewController());
            return alert && alert->hasAppeared();
        });
    };
    auto answer = [&](const std::string& title) {
        auto& buttons = alert->panelView()->buttons();
        auto button = std::find_if(buttons.begin(), buttons.end(),
            [&](auto& button) { return button->titleForState(UIControlStateNormal) == title; });
        ASSERT_NE(button, buttons.end()) << title;
        ui->tap(**button);
    };
    grid->selectBarButtonItem()->performAction();
    ui->advance(0.3);
    for (int64_t item : { 0, 1, 2 })
        ui->tap(ui->centerOf(*cell(item)));
    ASSERT_TRUE(askToDelete());
    EXPECT_EQ(alert->alertTitle(), "Allow “Zorvanta” to delete 3 photos?");

    // Refused: the three stay marked, the grid stays in the selection mode.
    answer("Don’t Allow");
    // Both parts matter: with the old alert still presented, the next askToDelete() would pick
    // that one up.
    ASSERT_TRUE(waitFor([&] { return !grid->indexPathsToDelete() && !navigation->presentedViewController(); }));
    EXPECT_EQ(collection->indexPathsForSelectedItems().size(), 3u);
    EXPECT_TRUE(collection->allowsMultipleSelection());
    EXPECT_EQ(collection->numberOfItemsInSection(0), 6);
    EXPECT_TRUE(fs::exists(pictures() + "/p2.jpg"));

    // Tapping a marked photo takes its mark away. Of items 0, 1 and 2 the first two stay marked,
    // hence "2 photos" in the next question.
    ui->tap(ui->centerOf(*cell(2)));
    ASSERT_TRUE(askToDelete());
    EXPECT_EQ(alert->alertTitle(), "Allow “Zorvanta” to delete 2 photos?");
    EXPECT_TRUE(grid->indexPathsToDelete());

    // Meanwhile another program deletes a third photo: only that one leaves the grid, the marks stay.
    fs::remove(pictures() + "/Trip/t0.jpg");
    // The removed file was item 3, behind both marked ones, so the marks keep their positions 0
    // and 1. The question is still open, so the paths to delete must also survive the update.
    ASSERT_TRUE(waitFor([&] { return collection->numberOfItemsInSection(0) == 5; }));
    EXPECT_EQ(collection->indexPathsForSelectedItems(),
        (std::vector<NSIndexPath> { NSIndexPath::forItem(0, 0), NSIndexPath::forItem(1, 0) }));
    EXPECT_TRUE(grid->indexPathsToDelete());
    EXPECT_TRUE(waitFor([&] { return tripRow->countLabel()->text() == "1"; }));

    // The user allows it: the two go, and the grid leaves the selection mode.
    answer("Delete");
    // Of p0, p1, p2, t1 and p5 the two marked ones go, which leaves three. The mode is polled
    // together with the count because the two need not change at the same moment.
    ASSERT_TRUE(
        waitFor([&] { return collection->numberOfItemsInSection(0) == 3 && !collection->allowsMultipleSelection(); }));
    EXPECT_FALSE(fs::exists(pictures() + "/p0.jpg"));
    EXPECT_FALSE(fs::exists(pictures() + "/p1.jpg"));
    EXPECT_TRUE(fs::exists(pictures() + "/p2.jpg"));
    EXPECT_FALSE(grid->indexPathsToDelete());
    EXPECT_TRUE(waitFor([&] { return footerText(*grid) == "3 Photos"; }));
    EXPECT_TRUE(collection->indexPathsForSelectedItems().empty());
    EXPECT_TRUE(waitFor([&] { return thumbnailsShown(); }));
}

}
