/*
 * Checks the editor from its plain decision rules up to whole sessions on screen. The first tests
 * run static functions over tables of cases; the others push an editor over the fixture's album
 * and call its methods as gestures and buttons would. They then read back its original and final
 * pictures, its crop rectangle and its page views. Loads and the picture work of a turn end in
 * real time while fades move with the harness's clock, so several tests hold one side back to fix
 * the order in which the two end.
 */
#include "tests/editor/EditViewControllerTest.h"

#include "app/Toolbar.h"
#include "editor/EditTitleViewBuilder.h"
#include "editor/KWCropView.h"
#include "imaging/Crop.h"
#include "imaging/ImageHelper.h"
#include "platform/foundation/NSLog.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UIViewAnimation.h"
#include "search/SizeButton.h"

#include <cmath>

namespace {

using Outcome = EditViewController::GestureOutcome;

// The new origin is (y, width - x - w) and the sides swap. For (10, 20, 300, 200) in a picture
// 1000 wide that gives x = 20, y = 1000 - 10 - 300 = 690 and a size of 200 x 300.
TEST(EditViewControllerRules, RotateRectTurnsTheRectangleAQuarterCounterClockwise)
{
    struct Case {
        CGRect rect;
        double width;
        CGRect turned;
    };
    for (Case c : {
             // Besides an inner rectangle, the cases cover the whole picture, which must stay
             // whole, and the top right corner, which must land at the top left.
             Case { CGRectMake(10, 20, 300, 200), 1000, CGRectMake(20, 690, 200, 300) },
             Case { CGRectMake(0, 0, 1000, 500), 1000, CGRectMake(0, 0, 500, 1000) },
             Case { CGRectMake(900, 0, 100, 100), 1000, CGRectMake(0, 0, 100, 100) },
         }) {
        EXPECT_TRUE(CGRectEqualToRect(EditViewController::rotateRect(c.rect, c.width), c.turned));
    }
    // Four turns bring a rectangle back, the picture's width and height trading places each time.
    CGRect rect = CGRectMake(10, 20, 300, 200);
    // For a picture of 1000 x 800 the origins run (20, 690), (690, 580), (580, 10) and back to
    // (10, 20).
    double widths[] = { 1000, 800, 1000, 800 };
    CGRect turned = rect;
    for (double width : widths)
        turned = EditViewController::rotateRect(turned, width);
    EXPECT_TRUE(CGRectEqualToRect(turned, rect));
}

TEST(EditViewControllerRules, GesturesDecideByTheBarsAndTheZoom)
{
    struct DoubleTap {
        bool hidden;
        double zoom;
        Outcome outcome;
    };
    // A zoom of 1 + 1e-8 still counts as unzoomed, so rounding in the scroll view does not turn a
    // search into a zoom, while 1.001 counts as zoomed. With the bars hidden, a double tap zooms
    // at either scale.
    for (DoubleTap c : { DoubleTap { false, 1.0, Outcome::Search }, DoubleTap { false, 1.0 + 1e-8, Outcome::Search },
             DoubleTap { true, 1.0, Outcome::Zoom }, DoubleTap { false, 1.5, Outcome::Zoom },
             DoubleTap { false, 1.001, Outcome::Zoom } })
        EXPECT_EQ(EditViewController::doubleTapOutcome(c.hidden, c.zoom), c.outcome) << c.hidden << " " << c.zoom;

    struct Swipe {
        bool up;
        bool hidden;
        double zoom;
        Outcome outcome;
    };
    // Hidden bars are decided first: a swipe brings them back at zoom 1 and at zoom 2 alike. With
    // the bars visible, zoom rules out any action, and the direction matters just at zoom 1.
    for (Swipe c : { Swipe { true, false, 1.0, Outcome::UndoCrop }, Swipe { false, false, 1.0, Outcome::Trim },
             Swipe { true, true, 1.0, Outcome::ShowBars }, Swipe { false, true, 2.0, Outcome::ShowBars },
             Swipe { true, false, 2.0, Outcome::Nothing }, Swipe { false, false, 1.2, Outcome::Nothing } })
        EXPECT_EQ(EditViewController::swipeOutcome(c.up, c.hidden, c.zoom), c.outcome)
            << c.up << " " << c.hidden << " " << c.zoom;
}

TEST(EditViewControllerRules, TheStatusBarHidesWithTheBarsAndOnAPhoneHeldSideways)
{
    struct Case {
        bool hidden;
        bool portrait;
        bool tablet;
        bool statusBarHidden;
    };
    // Hidden bars hide the status bar on phones and tablets. With the bars visible, landscape
    // hides it on a phone but not on a tablet.
    for (Case c : { Case { false, true, false, false }, Case { true, true, false, true },
             Case { false, false, false, true }, Case { false, false, true, false }, Case { true, false, true, true } })
        EXPECT_EQ(EditViewController::statusBarHiddenFor(c.hidden, c.portrait, c.tablet), c.statusBarHidden)
            << c.hidden << c.portrait << c.tablet;
}

TEST(EditViewControllerRules, TheDeletionIndexStaysOrMovesToTheNewLast)
{
    struct Case {
        int64_t current;
        uint64_t count;
        std::optional<int64_t> page;
    };
    // The count is the one after the deletion. An index of 4 with four pictures left becomes 3, an
    // index of -1 is raised to 0, and an empty album has no page at all.
    for (Case c : { Case { 2, 4, 2 }, Case { 4, 4, 3 }, Case { 0, 1, 0 }, Case { 0, 0, std::nullopt },
             Case { 3, 0, std::nullopt }, Case { -1, 3, 0 } })
        EXPECT_EQ(EditViewController::pageAfterDeletion(c.current, c.count), c.page) << c.current << " " << c.count;
}

TEST_F(EditorTest, TheAssetRoadShowsTheThumbnailAtOnceAndThenTheFullPicture)
{
    album = TestAlbum::make(5);
    // Holding the shown page and both neighbours keeps every page the editor builds at the stage
    // before its full picture, so that stage can be examined without a race.
    for (int64_t page : { 1, 2, 3 })
        album->hold(page);
    auto screen = pushEditor(TestAlbumAsset::make(album, 2));
    EXPECT_EQ(screen->currentPage(), 2);
    EXPECT_EQ(screen->title(), "Edit");
    ASSERT_NE(pictureOnPage(2), nullptr);
    // 60 x 40 is the size of the thumbnail; the full picture would be 600 x 400.
    EXPECT_EQ(pictureOnPage(2)->size(), CGSizeMake(60, 40));
    // The pages beside it exist (thumbnails at the first layout, cleared for their full pictures once the screen
    // is up); the others do not.
    EXPECT_NE(screen->imageViewAtPage(1), nullptr);
    EXPECT_NE(screen->imageViewAtPage(3), nullptr);
    EXPECT_EQ(screen->imageViewAtPage(0), nullptr);
    EXPECT_EQ(screen->imageViewAtPage(4), nullptr);
    // The thumbnail is just shown: it is not taken for the original, on which cropping and saving
    // depend.
    EXPECT_EQ(screen->originalImage(), nullptr);
    EXPECT_EQ(screen->navigationItem()->rightBarButtonItem(), screen->searchButton());

    album->releaseAll();
    ASSERT_TRUE(waitForFinalPicture());
    // The same object is expected, so the original is the loaded picture itself and not the
    // reduced copy on the page.
    EXPECT_EQ(screen->originalImage(), album->pictureAt(2));
    ASSERT_TRUE(waitUntil([&] { return pictureOnPage(1) && pictureOnPage(3); }));
    EXPECT_EQ(pictureOnPage(1)->size(), CGSizeMake(600, 400));
    // A library photo shows a copy no larger than the screen in pixels.
    auto shown = pictureOnPage(2);
    ASSERT_NE(shown, nullptr);
    EXPECT_LE(shown->size().width, 750);
    // The crop rectangle is in the original's 600 x 400 coordinates, whatever the size of the copy
    // on the page.
    EXPECT_TRUE(CGRectEqualToRect(screen->cropRect(), CGRectMake(0, 0, 600, 400)));
}

// The trim itself is the imaging's; the editor composes it: which picture, which rectangle, when it animates.
TEST_F(EditorTest, TheAutomaticCropTrimsBordersInTheOriginalsCoordinates)
{
    struct Case {
        const char* name;
        bool autoCrop;
        int border;
        bool trims;
    };
    for (Case c : { Case { "trimmed", true, 20, true }, Case { "no border", true, 0, false },
             Case { "setting off", false, 20, false } }) {
        SCOPED_TRACE(c.name);
        // The setting is written before the push because the automatic crop runs as soon as the
        // picture arrives.
        App::userDefaults()->setBool("AutoCrop", c.autoCrop);
        resetStack();
        pushAlbumEditor(3, 0, c.border);
        ASSERT_TRUE(waitForFinalPicture());
        CGRect whole = CGRectMake(0, 0, 600, 400);
        // The expected rectangle comes from the same trimming code the editor uses, so the exact
        // edge it finds does not matter here.
        CGRect expected = c.trims ? ImageHelper::cropImage(editor->originalImage())->rect() : whole;
        // Guards the test itself: if the helper found no border in the bordered picture, the
        // comparison below would pass without a trim.
        EXPECT_EQ(CGRectEqualToRect(expected, whole), !c.trims);
        EXPECT_TRUE(CGRectEqualToRect(editor->cropRect(), expected));
        EXPECT_EQ(editor->finalImage()->size(), expected.size);
        if (!c.autoCrop) {
            // Without a cut the final picture is the original object, not an equal copy.
            EXPECT_EQ(editor->finalImage(), editor->originalImage());
        }
        ui->advance(1);
        if (c.trims) {
            EXPECT_EQ(pictureOnPage(0), editor->finalImage());
        }
    }

    // A trim of a picture cut already stays in the original's coordinates.
    App::userDefaults()->setBool("AutoCrop", false);
    auto inner = borderedPicture(200, 100, 10, pageColour(4));
    CGRect trim = ImageHelper::cropImage(inner)->rect();
    // The editor now holds a 200 x 100 cut that lies at (50, 60) in the original. If the trim is
    // found at (10, 10), the crop rectangle must start at (60, 70), not at (10, 10).
    editor->setFinalImage(inner);
    editor->setCropRect(CGRectMake(50, 60, 200, 100));
    // Forced, the crop runs although the setting was just switched off.
    editor->autocropForced(true);
    EXPECT_TRUE(CGRectEqualToRect(
        editor->cropRect(), CGRectMake(50 + trim.origin.x, 60 + trim.origin.y, trim.size.width, trim.size.height)));
    EXPECT_TRUE(editor->needsAnimateAutocrop() || editor->didAppear());
}

TEST_F(EditorTest, AHandedInCropIsUsedOnceAndNotTrimmedFurther)
{
    album = TestAlbum::make(3, 20);
    auto crop = Crop::make();
    // The cut has a border of its own and the automatic crop is on, so an unwanted trim would
    // shrink the rectangle and show up below.
    auto cut = borderedPicture(300, 200, 30, pageColour(1));
    crop->setImage(cut);
    crop->setRect(CGRectMake(40, 50, 300, 200));
    // Built by hand instead of with pushEditor, since the original, the crop and the rotation have
    // to be set before the push.
    editor = EditViewController::make();
    editor->setAsset(TestAlbumAsset::make(album, 1));
    editor->setOriginalImage(album->pictureAt(1));
    editor->setCroppedImage(crop);
    editor->setRotation(CGAffineTransformMakeRotation(0.1));
    navigation->pushViewController(editor, false);
    ui->drain();
    EXPECT_EQ(editor->finalImage(), cut);
    EXPECT_TRUE(CGRectEqualToRect(editor->cropRect(), CGRectMake(40, 50, 300, 200)));
    // The handed-in crop is dropped once used, so a later page or crop cannot pick it up again.
    EXPECT_EQ(editor->croppedImage(), nullptr);
    EXPECT_FALSE(CGAffineTransformIsIdentity(editor->rotation()));
    ui->advance(1);
    EXPECT_EQ(pictureOnPage(1), cut);
    // The next automatic crop trims as usual, inside the handed-in rectangle.
    CGRect trim = ImageHelper::cropImage(cut)->rect();
    // The trim is found in the cut's own coordinates, so the handed-in origin (40, 50) is added to
    // it.
    editor->autocrop();
    EXPECT_TRUE(CGRectEqualToRect(
        editor->cropRect(), CGRectMake(40 + trim.origin.x, 50 + trim.origin.y, trim.size.width, trim.size.height)));
}

TEST_F(EditorTest, APageChangeClearsTheCutUntilThePagerRests)
{
    ASSERT_TRUE(openAlbumEditor(5, 0));
    // Purges made while the editor opened are dropped, so that the count below covers this page
    // change alone.
    album->purges.clear();
    swipeToPage(1, false);
    // The page and the asset move on at once, but the cut of the page left behind must go with
    // them: kept, it could be searched or saved as if it belonged to the new page.
    EXPECT_EQ(editor->currentPage(), 1);
    EXPECT_EQ(editor->asset()->index(), 1);
    EXPECT_EQ(editor->finalImage(), nullptr);
    EXPECT_TRUE(CGRectIsEmpty(editor->cropRect()));
    EXPECT_EQ(editor->titleViewBuilder()->state(), 3);
    // The page ahead loads; nothing is behind the first page.
    EXPECT_NE(editor->imageViewAtPage(2), nullptr);
    EXPECT_TRUE(album->purges.empty());
    // Nothing to search until the pager rests.
    editor->search();
    EXPECT_FALSE(editor->isSearching());

    // Coming to rest is what lets the new page have its final picture and clears the page left
    // behind.
    editor->scrollViewDelegate()->scrollViewDidEndDecelerating(*editor->scrollView());
    ASSERT_TRUE(waitForFinalPicture());
    // The page left is rebuilt unzoomed, with its full picture.
    ASSERT_TRUE(waitUntil([&] { return pictureOnPage(0) != nullptr; }));
    EXPECT_EQ(pictureOnPage(0)->size(), album->pictureAt(0)->size());
    // The page left is purged exactly once, and not before the pager rests, as the empty list
    // above shows.
    EXPECT_EQ(std::count(album->purges.begin(), album->purges.end(), 0), 1);
    EXPECT_TRUE(CGRectEqualToRect(editor->cropRect(), CGRectMake(0, 0, 600, 400)));
}

TEST_F(EditorTest, ThePagerIsOnePageWiderThanTheScreenPerPicture)
{
    pushAlbumEditor(5, 3);
    // A pager page is the view's width plus the gap, and the content size, the offset and each
    // page's frame are multiples of that sum. Page 3 therefore starts at 3 * (width + gap).
    double width = editor->view()->bounds().size.width + EditViewController::pageGap;
    EXPECT_EQ(editor->scrollView()->bounds().size.width, width);
    EXPECT_EQ(editor->scrollView()->contentSize().width, 5 * width);
    EXPECT_EQ(editor->scrollView()->contentOffset().x, 3 * width);
    EXPECT_EQ(editor->pageAtIndex(3)->frame().origin.x, 3 * width);
    EXPECT_EQ(editor->pageAtIndex(3)->tag(), EditViewController::pageTagBase + 3);
    // With five pictures the valid pages are 0 to 4; the count itself and -1 are both outside.
    EXPECT_TRUE(editor->isPageInBounds(4));
    EXPECT_FALSE(editor->isPageInBounds(5));
    EXPECT_FALSE(editor->isPageInBounds(-1));

    // Without an asset, the pager holds one page and nothing is in bounds.
    auto empty = EditViewController::make();
    navigation->pushViewController(empty, false);
    ui->drain();
    // Laying out without an asset has to work too, and leaves room for one page instead of a
    // content size of zero.
    empty->adjustScrollView();
    EXPECT_EQ(empty->scrollView()->contentSize().width, empty->scrollView()->bounds().size.width);
    EXPECT_FALSE(empty->isPageInBounds(0));
    EXPECT_EQ(empty->currentImageView(), nullptr);
}

TEST_F(EditorTest, TheNormalAndCropToolbarsHoldTheirItems)
{
    ASSERT_TRUE(openAlbumEditor(3, 0));
    // The items are copied, so this list stays as it was when crop mode replaces the toolbar's
    // items; it is read again after the change.
    auto items = editor->toolbar()->items();
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[0]->systemItem(), UIBarButtonSystemItem::Trash);
    EXPECT_TRUE(items[1]->isFlexibleSpace());
    EXPECT_NE(items[2]->image(), nullptr);
    EXPECT_EQ(items[4]->customView(), editor->sizeButton());
    EXPECT_EQ(editor->navigationItem()->rightBarButtonItem()->title(), "Search");
    EXPECT_TRUE(editor->sizeButton()->isEnabled());

    enterCropMode();
    EXPECT_TRUE(editor->isCropping());
    EXPECT_EQ(editor->navigationItem()->rightBarButtonItem()->title(), "OK");
    EXPECT_EQ(editor->navigationItem()->leftBarButtonItem()->title(), "Cancel");
    items = editor->toolbar()->items();
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[0], editor->rotateButton());
    EXPECT_EQ(items[2]->title(), "RESET");
    EXPECT_EQ(items[4]->width(), 22);
    // The two views trade places by their alpha: in crop mode the crop view is opaque and the
    // pager transparent, and after the cancel the pager is opaque again.
    EXPECT_EQ(editor->cropView()->alpha(), 1);
    EXPECT_EQ(editor->scrollView()->alpha(), 0);
    // The setting is registered as on: the two-finger turn stays off.
    EXPECT_TRUE(editor->cropView()->rotateLocked());
    editor->cropCancel(true);
    ui->advance(1);
    EXPECT_EQ(editor->scrollView()->alpha(), 1);
    // The same search button object returns, not a new one with the same title.
    EXPECT_EQ(editor->navigationItem()->rightBarButtonItem(), editor->searchButton());

    // A file without a library behind it cannot be deleted: a space stands in for the trash.
    auto image = EditViewController::make();
    image->setAsset(VDAsset::assetWithImage(borderedPicture(100, 100, 0, pageColour(0))));
    navigation->pushViewController(image, false);
    ui->drain();
    EXPECT_TRUE(image->toolbar()->items()[0]->isSpace());
    EXPECT_EQ(image->toolbar()->items()[0]->width(), 19);
}

TEST_F(EditorTest, TheSizeButtonNeedsARootViewTallerThan479Points)
{
    pushAlbumEditor(1, 0);
    // The two heights lie on either side of the limit: 479 still disables the button and 480
    // enables it. The button is configured by a direct call, so no layout pass is needed.
    for (auto [height, enabled] : { std::pair { 479.0, false }, std::pair { 480.0, true } }) {
        CGRect frame = editor->view()->frame();
        editor->view()->setFrame(CGRectMake(frame.origin.x, frame.origin.y, frame.size.width, height));
        editor->configureSizeItem();
        EXPECT_EQ(editor->sizeButton()->isEnabled(), enabled) << height;
    }
}

TEST_F(EditorTest, ConfirmingACropWithTwoQuarterTurnsKeepsTheTurnedPictureAndCancelDropsThem)
{
    for (bool confirms : { true, false }) {
        SCOPED_TRACE(confirms ? "OK" : "Cancel");
        resetStack();
        ASSERT_TRUE(openAlbumEditor(2, 0));
        // Two quarter turns bring the picture back to 600 x 400, so its size cannot show whether
        // it was turned. The test compares the picture objects instead.
        auto before = editor->originalImage();
        enterCropMode();
        for (int turn = 0; turn < 2; ++turn) {
            editor->rotateImage();
            // A second tap while turning does nothing.
            editor->rotateImage();
            EXPECT_FALSE(editor->rotateButton()->isEnabled());
            // The next turn starts after this one has ended, because a tap during a turn is
            // ignored and the loop would otherwise count a turn that did not happen.
            ASSERT_TRUE(waitUntil([&] { return !editor->isTurning(); }));
            ui->advance(0.5);
            EXPECT_TRUE(editor->rotateButton()->isEnabled());
        }
        EXPECT_EQ(editor->cropView()->image()->size(), CGSizeMake(600, 400));
        if (confirms) {
            // Both outcomes are checked before the clock moves: the pictures are decided at the
            // tap, and just the fade takes time.
            editor->cropOK();
            EXPECT_NE(editor->originalImage(), before);
            EXPECT_EQ(editor->originalImage()->size(), CGSizeMake(600, 400));
            EXPECT_FALSE(editor->isUnchangedPicture());
        } else {
            // The turned pictures lived in the crop view alone until now, so the cancel has
            // nothing to restore in the original.
            editor->cropCancel(true);
            EXPECT_EQ(editor->originalImage(), before);
            EXPECT_TRUE(editor->isUnchangedPicture());
        }
        ui->advance(1);
        EXPECT_FALSE(editor->isCropping());
        EXPECT_EQ(editor->scrollView()->alpha(), 1);
        EXPECT_EQ(editor->cropView()->alpha(), 0);
    }
}

TEST_F(EditorTest, OKCancelAndRotationWaitWhileAQuarterTurnRuns)
{
    ASSERT_TRUE(openAlbumEditor(2, 0));
    enterCropMode();
    editor->rotateImage();
    ASSERT_TRUE(editor->isTurning());
    // OK, Cancel and the rotate button are each disabled and then triggered anyway; the action of
    // a disabled item must neither leave crop mode nor start another turn.
    for (auto* item : { editor->navigationItem()->rightBarButtonItem().get(),
             editor->navigationItem()->leftBarButtonItem().get(), editor->rotateButton().get() }) {
        EXPECT_FALSE(item->isEnabled()) << item->title();
        item->performAction();
    }
    EXPECT_TRUE(editor->isCropping());
    EXPECT_TRUE(editor->isTurning());
    ASSERT_TRUE(waitUntil([&] { return !editor->isTurning(); }));
    EXPECT_TRUE(editor->navigationItem()->rightBarButtonItem()->isEnabled());
}

// The two sides of a quarter turn may end in either order; either way the turn finishes once and the crop view
// comes back, the pager transparent behind it.
TEST_F(EditorTest, AQuarterTurnFinishesOnceWhicheverSideEndsLast)
{
    std::function<void()> heldWork;
    // The runner keeps the work instead of running it, so the test decides when the picture side
    // of the turn ends. It refers to a local variable and is cleared at the end of the test.
    EditViewController::setQuarterTurnRunner([&](std::function<void()> work) { heldWork = std::move(work); });
    for (bool workFirst : { true, false }) {
        SCOPED_TRACE(workFirst ? "work first" : "animation first");
        resetStack();
        ASSERT_TRUE(openAlbumEditor(1, 0));
        enterCropMode();
        // Taken before the tap, to be compared with the turned rectangle, whose sides must be
        // swapped.
        CGRect cropBefore = editor->cropView()->zoomedCropRect();
        editor->rotateImage();
        ASSERT_TRUE(heldWork);
        if (workFirst) {
            // The picture work lands while the clock stands still: the animation has not ended.
            heldWork();
            ui->drain();
            // The 600 x 400 picture is already turned in the crop view, now 400 wide, yet the turn
            // is still open because its animation has not ended.
            EXPECT_EQ(editor->cropView()->image()->size().width, 400);
            EXPECT_TRUE(editor->isTurning());
            ui->advance(0.3);
        } else {
            // The animation is over after 0.3 seconds, but without the turned picture the turn has
            // to stay open.
            ui->advance(0.3);
            EXPECT_TRUE(editor->isTurning());
            heldWork();
            ui->drain();
        }
        // Cleared so that the check in the next round proves that the new turn has handed over
        // work of its own.
        heldWork = nullptr;
        EXPECT_FALSE(editor->isTurning());
        ui->advance(0.5);
        EXPECT_EQ(editor->cropView()->alpha(), 1);
        EXPECT_EQ(editor->scrollView()->alpha(), 0);
        // The page was turned on screen during the animation. Its transform has to be back at
        // identity, or the page would show crooked once the pager returns.
        EXPECT_TRUE(CGAffineTransformIsIdentity(editor->currentImageView()->transform()));
        CGRect turned = editor->cropView()->zoomedCropRect();
        // The rectangle has passed through the crop view's scaling, so a difference of up to 2 is
        // allowed.
        EXPECT_NEAR(turned.size.width, cropBefore.size.height, 2);
        EXPECT_NEAR(turned.size.height, cropBefore.size.width, 2);
    }
    EditViewController::setQuarterTurnRunner(nullptr);
}

// The work of the turn runs later, elsewhere: the rectangle it turns is the one on screen at the tap.
TEST_F(EditorTest, TheQuarterTurnTurnsTheCropRectangleOfTheTap)
{
    ASSERT_TRUE(openAlbumEditor(1, 0));
    enterCropMode();
    editor->cropView()->setImageCropRect(CGRectMake(100, 50, 300, 200));
    ui->advance(0.5);
    // Read back from the crop view instead of using the numbers set above, since the view may have
    // adjusted them.
    CGRect atTap = editor->cropView()->zoomedCropRect();
    std::function<void()> heldWork;
    EditViewController::setQuarterTurnRunner([&](std::function<void()> work) { heldWork = std::move(work); });
    editor->rotateImage();
    // The crop view changes before the work runs.
    editor->cropView()->setImageCropRect(CGRectMake(0, 0, 120, 90));
    ASSERT_TRUE(heldWork);
    heldWork();
    ui->advance(1);
    // The picture is 600 wide. A rectangle of exactly (100, 50, 300, 200) would turn into (50,
    // 200, 200, 300), far from what the small one set after the tap would give.
    CGRect expected = EditViewController::rotateRect(atTap, 600);
    CGRect turned = editor->cropView()->zoomedCropRect();
    EXPECT_NEAR(turned.origin.x, expected.origin.x, 2);
    EXPECT_NEAR(turned.origin.y, expected.origin.y, 2);
    EXPECT_NEAR(turned.size.width, expected.size.width, 2);
    EXPECT_NEAR(turned.size.height, expected.size.height, 2);
}

TEST_F(EditorTest, AWindowResizeDuringAQuarterTurnLeavesCropModeCleanly)
{
    ASSERT_TRUE(openAlbumEditor(2, 0));
    auto before = editor->originalImage();
    enterCropMode();
    std::function<void()> heldWork;
    EditViewController::setQuarterTurnRunner([&](std::function<void()> work) { heldWork = std::move(work); });
    editor->rotateImage();
    // The work already handed over stays in heldWork; clearing the runner does not run or drop it.
    EditViewController::setQuarterTurnRunner(nullptr);
    // A tenth of a second is less than the animation takes, so the resize meets a page that is
    // partly turned.
    ui->advance(0.1);
    editor->viewWillTransitionToSize(CGSizeMake(667, 375));
    // Both states are over as soon as the resize is announced, without waiting for the animation
    // or for the held work.
    EXPECT_FALSE(editor->isTurning());
    EXPECT_FALSE(editor->isCropping());
    // The turn's late work changes nothing now.
    ASSERT_TRUE(heldWork);
    // The work was started for a turn that no longer exists. Taking its result would replace the
    // original or reopen crop mode, which the checks below rule out.
    heldWork();
    ui->advance(1);
    EXPECT_EQ(editor->originalImage(), before);
    EXPECT_EQ(editor->scrollView()->alpha(), 1);
    // The page must be upright and the pager must take touches again, or the user could not swipe
    // after the interrupted turn.
    EXPECT_TRUE(editor->scrollView()->isUserInteractionEnabled());
    EXPECT_TRUE(CGAffineTransformIsIdentity(editor->currentImageView()->transform()));
    EXPECT_EQ(editor->navigationItem()->rightBarButtonItem(), editor->searchButton());
    EXPECT_TRUE(editor->rotateButton()->isEnabled());
}

// Every bar button tapped while the screen is pushed, while crop mode fades in and while it fades out: whatever
// order they land in, the screen ends in one of its modes with the pager visible or the crop view in front.
TEST_F(EditorTest, TapsOnEveryBarButtonDuringTransitionsLeaveADefinedMode)
{
    album = TestAlbum::make(3);
    editor = EditViewController::make();
    editor->setAssetManager(library);
    // Deletions fail here, so a tap on the trash reports back without taking the picture away from
    // the rest of the test.
    library->succeeds = false;
    editor->setAsset(TestAlbumAsset::make(album, 1));
    navigation->pushViewController(editor, true);
    ui->advance(0.05);
    auto tapEverything = [&] {
        // The items are copied because an action may replace the toolbar's list during the loop.
        // The navigation buttons are read afterwards, so they are those of whatever mode the
        // toolbar taps have led to.
        auto items = editor->toolbar()->items();
        for (auto& item : items)
            item->performAction();
        if (auto right = editor->navigationItem()->rightBarButtonItem())
            right->performAction();
        if (auto left = editor->navigationItem()->leftBarButtonItem())
            left->performAction();
    };
    tapEverything();
    ASSERT_TRUE(waitForFinalPicture());
    // One of the taps may have opened the search; it is closed so that the loop starts from the
    // plain editor.
    if (editor->isSearching())
        editor->searchCancel();
    ui->advance(1);
    // Each delay is used twice, so the taps land at 0.05 and 0.1 seconds, at 0.25 and 0.5, and at
    // 0.45 and 0.9 after crop mode is asked for.
    for (double delay : { 0.05, 0.25, 0.45 }) {
        SCOPED_TRACE(delay);
        editor->crop();
        ui->advance(delay);
        tapEverything();
        ui->advance(delay);
        tapEverything();
        ASSERT_TRUE(waitUntil([&] { return !editor->isTurning(); }));
        ui->advance(1);
        // Either mode is a valid result of the taps. Crop mode is checked and then left, so that
        // the checks below apply to both.
        if (editor->isCropping()) {
            EXPECT_EQ(editor->cropView()->alpha(), 1);
            EXPECT_EQ(editor->scrollView()->alpha(), 0);
            editor->cropCancel(true);
            ui->advance(1);
        }
        EXPECT_FALSE(editor->isCropping());
        EXPECT_EQ(editor->scrollView()->alpha(), 1);
        EXPECT_EQ(editor->cropView()->alpha(), 0);
        auto& subviews = editor->view()->subviews();
        auto pager = std::find(subviews.begin(), subviews.end(), editor->scrollView());
        auto cropView = std::find(subviews.begin(), subviews.end(), editor->cropView());
        // Later subviews are drawn in front, so the pager has to come after the crop view in the
        // list, or a transparent crop view could lie over it.
        EXPECT_GT(pager, cropView);
        EXPECT_TRUE(CGAffineTransformIsIdentity(editor->currentImageView()->transform()));
        EXPECT_EQ(editor->currentImageView()->frame().size.width, editor->view()->bounds().size.width);
        // The taps may have brought up an alert or a sheet; it is dismissed so that it does not
        // stand in the way of the next round.
        if (auto presented = editor->presentedViewController()) {
            editor->dismissViewControllerAnimated(false);
            ui->advance(0.5);
        }
        if (editor->isSearching())
            editor->searchCancel();
        ui->advance(1);
    }
    EXPECT_EQ(navigation->topViewController(), editor);
}

TEST_F(EditorTest, UndoAndTrimFollowTheSwipes)
{
    ASSERT_TRUE(openAlbumEditor(2, 0, 25));
    CGRect trimmed = ImageHelper::cropImage(editor->originalImage())->rect();
    EXPECT_TRUE(CGRectEqualToRect(editor->cropRect(), trimmed));
    editor->swipeUp();
    // Swiping up takes back the automatic crop by returning to the original object with the whole
    // rectangle.
    EXPECT_EQ(editor->finalImage(), editor->originalImage());
    EXPECT_TRUE(CGRectEqualToRect(editor->cropRect(), CGRectMake(0, 0, 600, 400)));
    // The setting is switched off to show that a swipe down trims whatever the setting says.
    App::userDefaults()->setBool("AutoCrop", false);
    editor->swipeDown();
    EXPECT_TRUE(CGRectEqualToRect(editor->cropRect(), trimmed));
    // Zoomed in, the swipes do nothing; with the bars hidden they only bring the bars back.
    editor->currentScrollView()->setZoomScale(2);
    editor->swipeUp();
    EXPECT_TRUE(CGRectEqualToRect(editor->cropRect(), trimmed));
    editor->currentScrollView()->setZoomScale(1);
    editor->toggleNavigationHidden();
    ui->advance(0.5);
    EXPECT_TRUE(editor->isNavigationHidden());
    EXPECT_TRUE(editor->prefersStatusBarHidden());
    // The pager's top hangs on one of two constraints, and hiding the bars has to switch them
    // over: both active would conflict, and none would leave the top undefined.
    EXPECT_TRUE(editor->scrollViewTopNavigationBarConstraint()->isActive());
    EXPECT_FALSE(editor->scrollViewTopConstraint()->isActive());
    // The first swipe with hidden bars is spent on bringing them back. Had it also undone the
    // crop, the rectangle below would be the whole picture.
    editor->swipeUp();
    ui->advance(0.5);
    EXPECT_FALSE(editor->isNavigationHidden());
    EXPECT_FALSE(editor->prefersStatusBarHidden());
    EXPECT_TRUE(CGRectEqualToRect(editor->cropRect(), trimmed));
}

TEST_F(EditorTest, ALoadThatEndsAfterASwipeStaysOnItsOwnPage)
{
    ASSERT_TRUE(openAlbumEditor(5, 0));
    // Page 2 loads ahead while the user goes on to page 1 and back: the late picture of page 2 must not be
    // taken for the picture of another page, nor rebuild a page that is gone.
    album->hold(2);
    // Resting on page 1 builds page 2 as its neighbour and starts the load that is held.
    swipeToPage(1);
    ASSERT_TRUE(waitForFinalPicture());
    ASSERT_NE(editor->imageViewAtPage(2), nullptr);
    swipeToPage(0);
    ASSERT_TRUE(waitForFinalPicture());
    // From page 0 the neighbours end at page 1, so page 2 has been dropped while its load is still
    // waiting.
    EXPECT_EQ(editor->imageViewAtPage(2), nullptr);
    album->release(2);
    // The condition is never true, so the loop runs its full 0.3 seconds of real time and gives
    // the released load the chance to arrive.
    loop.runUntil([] { return false; }, 0.3);
    ui->advance(1);
    EXPECT_EQ(editor->imageViewAtPage(2), nullptr);
    EXPECT_EQ(editor->currentPage(), 0);
    // The middle pixel of a borderless 600 x 400 picture has its page's colour, so it tells which
    // photo the original really is.
    EXPECT_EQ(editor->originalImage()->cgImage()->pixelAt(300, 200), album->pictureAt(0)->cgImage()->pixelAt(300, 200));
    EXPECT_EQ(pictureOnPage(0)->size(), editor->finalImage()->size());
}

TEST_F(EditorTest, APageReachedBeforeItsPictureArrivedTakesThatPictureWhenItComes)
{
    ASSERT_TRUE(openAlbumEditor(5, 0));
    album->hold(2);
    swipeToPage(1);
    ASSERT_TRUE(waitForFinalPicture());
    // Page 2 is empty while it loads; the user reaches it before the picture does.
    swipeToPage(2);
    // The page is current, but its load, started while it was a neighbour, has not ended. The
    // editor has no original yet and must not keep the one of page 1.
    EXPECT_EQ(editor->originalImage(), nullptr);
    ui->advance(0.5);
    // The rest did not blank the page with a missing picture nor invent a final picture.
    EXPECT_EQ(editor->finalImage(), nullptr);
    album->release(2);
    ASSERT_TRUE(waitForFinalPicture());
    // The picture that was loading ahead now has to serve as the current page's picture: it
    // becomes the original and goes through to the final picture on the page.
    EXPECT_EQ(editor->originalImage()->cgImage()->pixelAt(300, 200), album->pictureAt(2)->cgImage()->pixelAt(300, 200));
    EXPECT_EQ(editor->asset()->index(), 2);
    EXPECT_EQ(pictureOnPage(2), editor->finalImage());
}

TEST_F(EditorTest, TheFirstPictureOfAPageLeftBeforeItArrivedIsDropped)
{
    album = TestAlbum::make(3);
    // Held from the start, so the user leaves page 0 while the load begun by the push is still
    // running.
    album->hold(0);
    pushEditor(TestAlbumAsset::make(album, 0));
    ui->advance(0.5);
    swipeToPage(1);
    ASSERT_TRUE(waitForFinalPicture());
    auto pageOne = editor->originalImage();
    EXPECT_EQ(pageOne->cgImage()->pixelAt(300, 200), album->pictureAt(1)->cgImage()->pixelAt(300, 200));
    album->release(0);
    loop.runUntil([] { return false; }, 0.3);
    ui->advance(1);
    // The late picture of page 0 must not replace the original of page 1; comparing the object
    // rules out even a reload of the same photo.
    EXPECT_EQ(editor->originalImage(), pageOne);
    EXPECT_EQ(editor->asset()->index(), 1);
}

TEST_F(EditorTest, AResizeWhileTheFirstPictureLoadsKeepsThePage)
{
    album = TestAlbum::make(3);
    album->hold(1);
    pushEditor(TestAlbumAsset::make(album, 1));
    ui->advance(0.3);
    // Just the thumbnail is there at this point. The resize lays the pages out again and must not
    // leave the current one blank while the full picture is still on its way.
    ASSERT_NE(pictureOnPage(1), nullptr);
    editor->viewWillTransitionToSize(CGSizeMake(667, 375));
    ui->advance(0.5);
    EXPECT_NE(pictureOnPage(1), nullptr);
    album->release(1);
    ASSERT_TRUE(waitForFinalPicture());
    ui->advance(1);
    EXPECT_NE(pictureOnPage(1), nullptr);
    EXPECT_EQ(editor->originalImage(), album->pictureAt(1));
}

TEST_F(EditorTest, AnInactiveApplicationGetsThePictureAtItsNextActivationWithOneObserver)
{
    // The border gives the swipes something to undo and trim, so each of them makes a new final
    // picture.
    ASSERT_TRUE(openAlbumEditor(2, 0, 20));
    UIApplication::sharedApplication()->enterBackground();
    for (int change = 0; change < 3; ++change) {
        editor->swipeUp();
        editor->swipeDown();
    }
    // Six changes in the background must share one observer; one for each change would update the
    // page six times at the next activation.
    EXPECT_EQ(editor->activationObserverRegistrations(), 1);
    auto shownBefore = pictureOnPage(0);
    // In the background the final picture changes but the page does not, so the two differ until
    // the application returns.
    EXPECT_NE(shownBefore, editor->finalImage());
    UIApplication::sharedApplication()->enterForeground();
    ui->advance(1);
    EXPECT_EQ(pictureOnPage(0), editor->finalImage());
    EXPECT_EQ(editor->activationObserverRegistrations(), 1);
}

TEST_F(EditorTest, AnAssetWithoutAPictureLeavesNothingToSearchOrSave)
{
    album = TestAlbum::make(2);
    // Thumbnails still exist, so the page is not bare; the load of the full picture ends with
    // null.
    album->setWithoutPictures(true);
    pushEditor(TestAlbumAsset::make(album, 0));
    loop.runUntil([] { return false; }, 0.3);
    ui->advance(1);
    EXPECT_EQ(editor->originalImage(), nullptr);
    EXPECT_EQ(editor->finalImage(), nullptr);
    // Each of these actions needs a final picture, and without one it has to return without
    // opening, saving or copying anything.
    editor->search();
    EXPECT_FALSE(editor->isSearching());
    editor->saveImage();
    editor->doSave();
    editor->copyImage();
    EXPECT_TRUE(library->saved.empty());
    EXPECT_FALSE(UIPasteboard::generalPasteboard()->hasImages());
    editor->crop();
    EXPECT_FALSE(editor->isCropping());
    editor->showPictureMenu(CGPointMake(100, 100));
    EXPECT_EQ(editor->presentedViewController(), nullptr);
}

TEST_F(EditorTest, ADeletedPictureGivesWayToTheNextOrTheNewLast)
{
    struct Case {
        int64_t shown;
        int64_t deleted;
        const char* otherAlbum;
        int64_t page;
        const char* photo;
    };
    // Deleting the shown picture 2 moves "photo-3" to its place. Deleting the last, 4 of 5, leaves
    // page 3 as the new last. Deleting a neighbour or a picture of another album leaves "photo-2"
    // on screen.
    for (Case c : { Case { 2, 2, nullptr, 2, "photo-3" }, Case { 4, 4, nullptr, 3, "photo-3" },
             Case { 2, 3, nullptr, 2, "photo-2" }, Case { 2, 2, "album-2", 2, "photo-2" } }) {
        SCOPED_TRACE(std::to_string(c.shown) + " " + std::to_string(c.deleted));
        resetStack();
        ASSERT_TRUE(openAlbumEditor(5, c.shown));
        postDeletion(c.deleted, c.otherAlbum ? c.otherAlbum : "album-1");
        // The deletion gets a moment to take effect first; otherwise the final picture of the
        // deleted photo could satisfy the wait below.
        ui->advance(0.05);
        ASSERT_TRUE(waitUntil([&] { return editor->finalImage() != nullptr; }));
        ui->advance(1);
        EXPECT_EQ(editor->currentPage(), c.page);
        auto photo = std::any_cast<std::shared_ptr<const PHAsset>>(editor->asset()->asset());
        EXPECT_EQ(photo->localIdentifier(), c.photo);
        EXPECT_EQ(editor->scrollView()->alpha(), 1);
        EXPECT_NE(pictureOnPage(c.page), nullptr);
    }
}

TEST_F(EditorTest, AnAlbumEmptiedWhilePagingLeavesTheEditorOnceTheDeletionIsTold)
{
    ASSERT_TRUE(openAlbumEditor(2, 0));
    // Fetched first, because photoAt throws once the album is empty.
    auto first = album->photoAt(0);
    // Another program empties the album; its notifications come later.
    album->remove(1);
    // Removed from the back, so that index 0 still names the first photo when its turn comes.
    album->remove(0);
    // The page no longer exists in the album, so the editor stays on the asset it has instead of
    // taking one without a photo.
    swipeToPage(1);
    ui->advance(1);
    EXPECT_EQ(navigation->topViewController(), editor);
    EXPECT_EQ(editor->asset()->index(), 0);
    // This collection counts zero pictures, for which there is no page to go to, so the editor
    // leaves the stack.
    auto collection = std::make_shared<TestAssetCollection>(album);
    NSNotificationCenter::defaultCenter().postNotificationName(kVDAssetDeletedNotification, nullptr,
        { { "deletedAsset", first }, { "assetCollection", std::shared_ptr<VDAssetCollection>(collection) } });
    ui->advance(1);
    EXPECT_EQ(navigation->viewControllers(), (std::vector<std::shared_ptr<UIViewController>> { root }));
}

TEST_F(EditorTest, DeletingTheOnlyPictureLeavesTheEditorCleanly)
{
    for (bool fromTrash : { true, false }) {
        SCOPED_TRACE(fromTrash ? "trash" : "elsewhere");
        resetStack();
        ASSERT_TRUE(openAlbumEditor(1, 0));
        if (fromTrash) {
            // The library reports the deletion before the completion, as a real one may.
            library->beforeCompletion = [&] { postDeletion(0); };
            // The notification arrives inside the deletion call and the completion follows, so the
            // editor hears of the same deletion twice and must leave the stack once.
            editor->toolbar()->items()[0]->performAction();
        } else {
            postDeletion(0);
        }
        ui->advance(0.1);
        loop.runUntil([] { return false; }, 0.05);
        ui->advance(1);
        // The root has to remain alone: a second pop or a leftover editor would both show here.
        EXPECT_EQ(navigation->viewControllers(), (std::vector<std::shared_ptr<UIViewController>> { root }));
        EXPECT_EQ(navigation->presentedViewController(), nullptr);
        // Cleared so that the hook does not run for a deletion in a later round.
        library->beforeCompletion = nullptr;
    }
}

TEST_F(EditorTest, AnUndeletablePictureSaysSoAndAFailedDeletionChangesNothing)
{
    ASSERT_TRUE(openAlbumEditor(3, 1));
    // The library answers false and removes nothing, so the editor has to stay where it is.
    library->succeeds = false;
    editor->deleteAsset();
    ui->advance(1);
    EXPECT_EQ(navigation->topViewController(), editor);
    // From here on the library takes the other way out and calls the undeletable callback instead
    // of the completion.
    library->reportsUndeletable = true;
    editor->deleteAsset();
    ui->advance(1);
    auto alert = std::dynamic_pointer_cast<UIAlertController>(editor->presentedViewController());
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->alertTitle(), "Can't delete");
    EXPECT_EQ(alert->message(), "The picture is not available for delete.");
}

TEST_F(EditorTest, TheLibraryObserversAreRegisteredOnceAndFollowTheirSenders)
{
    ASSERT_TRUE(openAlbumEditor(2, 0));
    // Another asset's size changes nothing; this one's refreshes the title.
    auto other = TestAlbumAsset::make(album, 1);
    NSNotificationCenter::defaultCenter().postNotificationName(
        kVDAssetSizeReadyNotification, nullptr, { { "asset", std::shared_ptr<VDAsset>(other) } });
    NSNotificationCenter::defaultCenter().postNotificationName(
        kVDAssetSizeReadyNotification, nullptr, { { "asset", editor->asset() } });
    // The label gives the size of the asset on screen, as width by height of the 600 x 400
    // picture.
    EXPECT_EQ(editor->titleViewBuilder()->originalSizeLabel()->text(), "600 x 400");

    // A camera photo saved to the library becomes the asset.
    auto saved = TestAlbumAsset::make(album, 1);
    // The notification below carries no asset, so the saved one has to be set on the current asset
    // before it is posted.
    editor->asset()->setSavedAsset(saved);
    NSNotificationCenter::defaultCenter().postNotificationName(kZTNewAssetSavedFromCameraNotification);
    ui->advance(0.1);
    // The editor takes over the very object that was set, not another asset for the same photo.
    EXPECT_EQ(editor->asset(), saved);
}

TEST_F(EditorTest, WarmUpBuildsAndDropsTheFirstUseCosts)
{
    std::vector<std::string> lines;
    NSLogSetObserver([&](const std::string& line) { lines.push_back(line); });
    EditViewController::warmUp();
    // The observer writes into a local list, so it is removed before that list goes out of scope.
    NSLogSetObserver(nullptr);
    // Searching backwards from position 0 can match nowhere but at the start, so this tests for a
    // line that begins with the prefix.
    bool logged = std::any_of(lines.begin(), lines.end(), [](auto& line) { return line.rfind("warmUp ", 0) == 0; });
    EXPECT_TRUE(logged);
    EXPECT_NE(UIImage::imageNamed("crop.png"), nullptr);
    EXPECT_NE(UIImage::imageNamed("rotate.png"), nullptr);
}

}
