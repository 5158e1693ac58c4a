/*
 * Builds the photo grid and the album list from fake albums, writes a screenshot of each, and
 * checks some positions, one pixel and the visible texts. The fakes hold image requests back, so
 * each test first lets the screen ask, then delivers a colour to every request, and only then
 * takes the picture.
 */
#include "app/Toolbar.h"
#include "photos/VDAssetsCollectionViewController.h"
#include "photos/VDImagePickerController.h"
#include "platform/ui/UICollectionViewCell.h"
#include "platform/ui/UINavigationBar.h"
#include "tests/photos/PhotoPickerTestSupport.h"
#include "tests/support/ui/UIHarness.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

class PhotoPickerScreenshotTest : public NavigationStackTest {
protected:
    void SetUp() override
    {
        // Set before the interface is built and removed after it is gone, so the texts do not
        // depend on the machine's locale.
        setenv("LC_ALL", "en_US.UTF-8", 1);
        NavigationStackTest::SetUp();
    }
    void TearDown() override
    {
        NavigationStackTest::TearDown();
        unsetenv("LC_ALL");
    }
    std::string path(const char* name) { return std::string(ZORVANTA_SCREENSHOT_DIR) + "/" + name; }
};

// A colour per photo, so that the picture shows where each item went.
std::shared_ptr<UIImage> photoColour(uint64_t index)
{
    // The remainders keep each channel within a byte: red 40 to 239, green 80 to 239, blue 21 to
    // 200. Photo 25 gives 40 + 125 = 165, 80 + 45 = 125 and 200 - 175 = 25.
    return solidImage(
        16, 16, uint8_t(40 + index * 37 % 200), uint8_t(80 + index * 53 % 160), uint8_t(200 - index * 7 % 180));
}

TEST_F(PhotoPickerScreenshotTest, GridInTheSelectionModeWithTwoPhotosMarked)
{
    auto album = FakeAlbum::make("Camera Roll", 30);
    auto grid = VDAssetsCollectionViewController::make();
    grid->setAssetCollection(album);
    navigation->pushViewController(grid, false);
    ui->advance(0.1);
    // A request made during the loop gets a higher number, and a std::map keeps its iterators on
    // insertion, so the loop reaches that one too.
    for (auto& [identifier, request] : album->requests)
        album->deliver(identifier, photoColour(request.index));
    grid->toggleSelectionEnabled();
    ui->advance(0.5);
    auto collection = grid->collectionView();
    // Both items need a cell on screen, as the result is dereferenced. In rows of four, 25 is the
    // second of its row and 28 the first of the next.
    for (int64_t item : { 25, 28 })
        ui->tap(ui->centerOf(*collection->cellForItemAtIndexPath(NSIndexPath::forItem(item, 0))));
    ui->advance(0.5);
    ASSERT_TRUE(ui->writeScreenshot(path("photo-grid.png")));

    auto shot = ui->screenshot();
    ASSERT_TRUE(shot);
    // The toolbar sits on the bottom edge, with the trash at its right end.
    auto toolbar = grid->toolbar();
    CGRect bar = toolbar->convertRectToView(toolbar->bounds(), nullptr);
    EXPECT_EQ(bar.origin.y + bar.size.height, 667);
    // Four columns of 93 points with one point between them.
    auto first = collection->cellForItemAtIndexPath(NSIndexPath::forItem(24, 0));
    auto second = collection->cellForItemAtIndexPath(NSIndexPath::forItem(25, 0));
    // Four times 93 plus three gaps of 1 fill 375 points. Item 24 starts a row, so 25 is its
    // neighbour, 93 + 1 = 94 further right.
    EXPECT_EQ(first->frame().size, (CGSize { 93, 93 }));
    EXPECT_EQ(second->frame().origin.x - first->frame().origin.x, 94);
    // The marked photo's checkmark is blue.
    CGRect marked = second->convertRectToView(second->bounds(), nullptr);
    // The sample lies 81 points right of and 82 below the cell's top left corner, near its bottom
    // right.
    CGPixel blue = UIHarness::pixelAt(*shot, { marked.origin.x + 93 - 16 + 4, marked.origin.y + 93 - 16 + 5 });
    EXPECT_NEAR(blue.red, 20, 4);
    EXPECT_NEAR(blue.green, 111, 4);
    EXPECT_NEAR(blue.blue, 223, 4);
}

TEST_F(PhotoPickerScreenshotTest, AlbumListWithCoversCountsAndGroupSeparators)
{
    auto manager = FakeAssetManager::make();
    auto cameraRoll = FakeAlbum::make("Camera Roll", 1234);
    // The flag closes a group, here and on the third album, which makes three groups: Camera Roll;
    // Family and Trip to the Coast; Favorites.
    cameraRoll->setLastInGroup(true);
    auto family = FakeAlbum::make("Family", 12);
    auto trip = FakeAlbum::make("Trip to the Coast", 3);
    trip->setLastInGroup(true);
    auto favourites = FakeAlbum::make("Favorites", 1);
    manager->albums = { cameraRoll, family, trip, favourites };
    auto list = VDImagePickerController::make();
    list->setAssetManager(manager);
    navigation->pushViewController(list, false);
    list->loadAssetCollections();
    ui->advance(0.5);
    uint64_t colour = 0;
    for (auto& album : { cameraRoll, family, trip, favourites }) {
        // Answers each cover request an album has received, with the colours of photos 3, 10, 17
        // and 24 for the four albums.
        for (auto& deliver : album->coverRequests)
            deliver(photoColour(colour * 7 + 3));
        ++colour;
    }
    ui->drain();
    ASSERT_TRUE(ui->writeScreenshot(path("album-list.png")));
    auto texts = ui->visibleTexts();
    // Whole texts are compared, so the "3" of one album is not satisfied by the "1234" of another.
    for (auto* text : { "Albums", "Camera Roll", "1234", "Family", "12", "Trip to the Coast", "3", "Favorites", "1" })
        EXPECT_NE(std::find(texts.begin(), texts.end(), text), texts.end()) << text;
}

}
