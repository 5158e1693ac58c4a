/*
 * Presents a photo-library screen inside a UIImagePickerController, over real JPEG files in a
 * scratch folder, and checks what reaches the picker's delegate. SetUp() attaches the screen to
 * the picker class, present() then builds and shows one picker, and the tests act on it through
 * taps and the Cancel button. What the screen is to find, files or a refused authorization, is
 * arranged before present().
 */
#include "platform/photos/PhotoLibraryPickerScreen.h"

#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UICollectionView.h"
#include "platform/ui/UICollectionViewCell.h"
#include "platform/ui/UIImagePickerController.h"
#include "platform/ui/UINavigationItem.h"
#include "tests/photos/PhotoLibraryScreenTest.h"

namespace {

class PickedPictures : public UIImagePickerControllerDelegate {
public:
    void imagePickerControllerDidFinishPickingMediaWithInfo(
        UIImagePickerController&, const UIImagePickerMediaInfo& info) override
    {
        // An info map without the original image adds nothing, so the size of `pictures` counts
        // images and not callbacks. The cast throws if the entry holds another type.
        auto found = info.find(UIImagePickerControllerOriginalImage);
        if (found != info.end())
            pictures.push_back(std::any_cast<std::shared_ptr<UIImage>>(found->second));
    }
    void imagePickerControllerDidCancel(UIImagePickerController&) override { ++cancels; }

    std::vector<std::shared_ptr<UIImage>> pictures;
    int cancels { 0 };
};

// The picker's own photo-library source, used when the application's classic picker is off.
class PhotoLibraryPickerScreenTest : public PhotoModelTest {
protected:
    void SetUp() override
    {
        PhotoModelTest::SetUp();
        PhotoLibraryPickerScreen::attachToImagePicker();
    }
    void TearDown() override
    {
        // A picker that was never presented, or has already closed, is skipped. The drain below
        // runs what is still queued while the screen factory and the library exist.
        if (picker && picker->presentingViewController())
            picker->dismissViewControllerAnimated(false);
        ui->drain();
        UIImagePickerController::setPhotoLibraryScreenFactory(nullptr);
        PhotoModelTest::TearDown();
    }

    std::shared_ptr<PhotoLibraryPickerScreen> present()
    {
        // The source type and delegate are set before presenting, since the screen is looked up
        // right after. The cast gives null when the top controller is of another class, so tests
        // assert the result before using it.
        picker = UIImagePickerController::make();
        picker->setSourceType(UIImagePickerControllerSourceType::PhotoLibrary);
        picker->setDelegate(delegate);
        root->presentViewController(picker, false);
        ui->drain();
        return std::dynamic_pointer_cast<PhotoLibraryPickerScreen>(picker->topViewController());
    }

    std::shared_ptr<PickedPictures> delegate { std::make_shared<PickedPictures>() };
    std::shared_ptr<UIImagePickerController> picker;
};

TEST_F(PhotoLibraryPickerScreenTest, ATappedPictureIsHandedOverWholeOldestFirst)
{
    // The last argument is the modification time in seconds. Oldest first puts old.jpg at item 0
    // and Trip/new.jpg at item 1, and the unlike sizes tell later which one was handed over.
    writeJPEG("old.jpg", 64, 48, 1'000'000);
    writeJPEG("Trip/new.jpg", 30, 90, 2'000'000);
    EXPECT_TRUE(UIImagePickerController::isSourceTypeAvailable(UIImagePickerControllerSourceType::PhotoLibrary));
    auto screen = present();
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->title(), "Photos");
    ASSERT_TRUE(screen->assets());
    ASSERT_EQ(screen->assets()->count(), 2);
    ui->drain();
    auto cell = screen->collectionView()->cellForItemAtIndexPath(NSIndexPath::forItem(1, 0));
    ASSERT_TRUE(cell);
    EXPECT_GT(cell->frame().size.width, 80);
    EXPECT_DOUBLE_EQ(cell->frame().size.width, cell->frame().size.height);

    // A null view converts to window coordinates, so 64 is counted from the top of the window.
    EXPECT_GE(cell->convertRectToView(cell->bounds(), nullptr).origin.y, 64) << "below the navigation bar";
    ui->tap(*cell);
    ui->tap(*cell);
    ASSERT_TRUE(waitFor([&] { return !delegate->pictures.empty(); }));
    // The wait ends with the first picture. This drain gives a second one the chance to arrive,
    // without which the count of 1 would prove little.
    ui->drain();
    ASSERT_EQ(delegate->pictures.size(), 1u) << "a second tap while the first is read hands nothing more";
    EXPECT_EQ(delegate->pictures[0]->size(), CGSizeMake(30, 90));
}

TEST_F(PhotoLibraryPickerScreenTest, CancelGoesToTheDelegate)
{
    auto screen = present();
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->assets()->count(), 0);
    auto cancel = screen->navigationItem()->rightBarButtonItem();
    ASSERT_TRUE(cancel);
    cancel->performAction();
    ui->drain();
    EXPECT_EQ(delegate->cancels, 1);
    EXPECT_TRUE(delegate->pictures.empty());
}

TEST_F(PhotoLibraryPickerScreenTest, AnUnreadableLibrarySaysSoInsteadOfAGrid)
{
    PHPhotoLibrary::setAuthorizationStatusForTesting(PHAuthorizationStatus::denied);
    auto screen = present();
    // The override is static, so it is cleared before the first ASSERT, which could leave the test
    // early and pass it on to the next one. The screen has to read the status during present().
    PHPhotoLibrary::setAuthorizationStatusForTesting(std::nullopt);
    ASSERT_TRUE(screen);
    EXPECT_FALSE(screen->collectionView());
    bool explained = false;
    for (const auto& text : ui->visibleTexts())
        explained = explained || text.find("cannot read the pictures folder") != std::string::npos;
    EXPECT_TRUE(explained);
}

}
