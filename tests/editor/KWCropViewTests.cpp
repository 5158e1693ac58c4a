/*
 * Drives a crop view through direct calls and simulated touches and checks the crop it arrives at.
 * Two coordinate systems meet here: cropRect() and the crop rectangle's frame are in points inside
 * the view, while zoomedCropRect() and setImageCropRect() speak in picture pixels. A test first
 * shows a picture, then changes the crop, and lets the harness clock run before it reads values
 * that an animation settles. Tests of live sizes attach a recorder as the delegate and read the
 * sizes it collected. The final group feeds in drags, pinches, turns and degenerate sizes, where
 * the result must stay finite and near the picture.
 */
#include "editor/KWCropView.h"

#include "platform/graphics/AVMakeRectWithAspectRatioInsideRect.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UIRotationGestureRecognizer.h"
#include "platform/ui/UIViewAnimation.h"
#include "tests/editor/CropViewFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Infinity and NaN are both refused, in any of the four components. NaN compares unequal even to
// itself, so an equality check could not describe it.
bool isFinite(CGRect r)
{
    return std::isfinite(r.origin.x) && std::isfinite(r.origin.y) && std::isfinite(r.size.width)
        && std::isfinite(r.size.height);
}

// The four checks are non-fatal, so one failure still reports the other components. A NaN fails
// too, because its difference is never within the tolerance. The name tells table cases apart in
// the output.
void expectNear(CGRect actual, CGRect expected, double tolerance, const char* name = "")
{
    EXPECT_NEAR(actual.origin.x, expected.origin.x, tolerance) << name;
    EXPECT_NEAR(actual.origin.y, expected.origin.y, tolerance) << name;
    EXPECT_NEAR(actual.size.width, expected.size.width, tolerance) << name;
    EXPECT_NEAR(actual.size.height, expected.size.height, tolerance) << name;
}

// The 400 x 300 picture fitted into the phone's margins: 343 x 257.25, centred.
const CGRect fitted = CGRectMake(16, 204.875, 343, 257.25);

}

TEST_F(CropViewTest, WithoutAPictureLayoutDoesNothing)
{
    // show() is not called first, so this layout runs with no image view at all. The values below
    // must stay at zero or null instead of being computed from a missing picture size.
    cropView->layoutSubviews();
    EXPECT_EQ(cropView->editingRect(), CGRectZero);
    EXPECT_EQ(cropView->imageView(), nullptr);
    EXPECT_EQ(cropView->cropRectView()->frame(), CGRectZero);
    EXPECT_EQ(cropView->zoomedCropRect(), CGRectZero);
    EXPECT_EQ(cropView->croppedImage(), nullptr);
    // No image view: the rotation is the identity, not a transform of zeros.
    EXPECT_EQ(cropView->rotation(), CGAffineTransformIdentity);
}

TEST_F(CropViewTest, PictureIsFittedIntoThePortraitMarginsAndTheOverlaysFrameTheCrop)
{
    show(quarters(400, 300));
    // The screen is 375 x 667: 375 - 2 x 16 = 343 wide and 667 - 2 x 24 = 619 high.
    EXPECT_EQ(cropView->insetRect(), CGRectMake(16, 24, 343, 619));
    EXPECT_EQ(cropView->editingRect(), CGRectMake(16, 24, 343, 619));
    EXPECT_EQ(cropView->cropRect(), fitted);
    EXPECT_EQ(cropView->cropRectView()->frame(), fitted);
    // At zoom 1 the content is exactly as large as the crop, so the whole picture is framed and
    // there is nothing to scroll.
    EXPECT_EQ(cropView->scrollView()->contentSize(), fitted.size);
    EXPECT_EQ(cropView->imageView()->contentMode(), UIViewContentMode::ScaleAspectFit);
    EXPECT_EQ(cropView->zoomedCropRect(), CGRectMake(0, 0, 400, 300));

    // The four overlays must cover everything around the crop without overlapping. Top and bottom
    // take the full width of 375, while left and right are only as high as the crop. The right one
    // starts at 50 + 200 = 250 and is 375 - 250 = 125 wide; the bottom one starts at 100 + 300 =
    // 400 and is 667 - 400 = 267 high.
    cropView->layoutOverlayViewsWithCropRect(CGRectMake(50, 100, 200, 300));
    EXPECT_EQ(cropView->topOverlayView()->frame(), CGRectMake(0, 0, 375, 100));
    EXPECT_EQ(cropView->leftOverlayView()->frame(), CGRectMake(0, 100, 50, 300));
    EXPECT_EQ(cropView->rightOverlayView()->frame(), CGRectMake(250, 100, 125, 300));
    EXPECT_EQ(cropView->bottomOverlayView()->frame(), CGRectMake(0, 400, 375, 267));
    EXPECT_EQ(cropView->topOverlayView()->backgroundColor(), UIColor::colorWithWhite(0, 0.4));
}

TEST_F(CropViewTest, SquareSuperviewCountsAsLandscapeWithMarginsOf16AllRound)
{
    auto square = UIView::make(CGRectMake(0, 0, 300, 300));
    ui->rootView()->addSubview(square);
    // The view sits in a superview of its own because the margins follow the superview's shape,
    // not the screen's. The portrait margins would have left 268 x 252 here, starting at y = 24.
    auto view = KWCropView::make(square->bounds());
    square->addSubview(view);
    view->setImage(quarters(400, 300));
    view->layoutSubviews();
    EXPECT_EQ(view->editingRect(), CGRectMake(16, 16, 268, 268));
    EXPECT_EQ(view->cropRect(), AVMakeRectWithAspectRatioInsideRect({ 400, 300 }, CGRectMake(16, 16, 268, 268)));
    EXPECT_EQ(view->zoomedCropRect(), CGRectMake(0, 0, 400, 300));
    square->removeFromSuperview();
}

TEST_F(CropViewTest, ImageCropRectRoundTripsThroughTheZoomedCrop)
{
    show(quarters(400, 300));
    struct Case {
        const char* name;
        CGRect rect;
        CGRect expected;
    } cases[] = {
        { "whole picture", CGRectMake(0, 0, 400, 300), CGRectMake(0, 0, 400, 300) },
        { "a middle part", CGRectMake(100, 50, 200, 150), CGRectMake(100, 50, 200, 150) },
        { "a tall strip", CGRectMake(300, 0, 60, 300), CGRectMake(300, 0, 60, 300) },
        { "reaching past the corner", CGRectMake(350, 250, 100, 100), CGRectMake(350, 250, 50, 50) },
        { "wholly outside: the reset crop", CGRectMake(1000, 1000, 50, 50), CGRectMake(0, 0, 400, 300) },
        { "no numbers: the reset crop", CGRectMake(NAN, 0, 50, 50), CGRectMake(0, 0, 400, 300) },
    };
    // The view is not reset between cases, so each crop is set while the previous one is still
    // zoomed in. This also shows that a new crop does not depend on the zoom or offset left
    // behind.
    for (auto& c : cases) {
        cropView->setImageCropRect(c.rect);
        // The crop is read only after the zoom has had time to finish.
        ui->advance(0.5);
        // One pixel of tolerance covers the way from picture pixels to view points and back.
        expectNear(cropView->zoomedCropRect(), c.expected, 1, c.name);
        // The crop fills the editing area along one side, centred.
        CGRect crop = cropView->cropRect();
        // Which side touches depends on the crop's shape. The 200 x 150 part is limited by width
        // and becomes 343 x 257.25; the 60 x 300 strip is limited by height and becomes 123.8 x
        // 619.
        EXPECT_TRUE(std::abs(crop.size.width - 343) < 1e-6 || std::abs(crop.size.height - 619) < 1e-6) << c.name;
        EXPECT_NEAR(CGRectGetMidX(crop), 187.5, 1e-6) << c.name;
        EXPECT_NEAR(CGRectGetMidY(crop), 333.5, 1e-6) << c.name;
        EXPECT_EQ(cropView->cropRectView()->frame(), crop) << c.name;
    }
}

TEST_F(CropViewTest, ZoomToTheCurrentFrameOrToAnEmptyRectangleChangesNothing)
{
    show(quarters(400, 300));
    // The rectangle is already where the zoom would put it, so the scale stays 1 and no animation
    // may start.
    cropView->zoomToCropRect(cropView->cropRect());
    EXPECT_EQ(cropView->scrollView()->zoomScale(), 1);
    EXPECT_FALSE(UIViewAnimation::hasRunningAnimations());

    // One rectangle has no size, one has height but no width, and one has no usable origin. None
    // of them can yield a zoom scale, so they have to be turned away before the crop or the scroll
    // view is touched.
    for (CGRect empty : { CGRectMake(100, 300, 0, 0), CGRectMake(100, 300, 0, 50), CGRectMake(NAN, 300, 10, 10) }) {
        cropView->zoomToCropRect(empty);
        EXPECT_FALSE(UIViewAnimation::hasRunningAnimations());
        EXPECT_EQ(cropView->cropRect(), fitted);
        EXPECT_EQ(cropView->scrollView()->zoomScale(), 1);
    }
}

TEST_F(CropViewTest, CapKeepsTheRectangleOnThePicture)
{
    show(quarters(400, 300));
    struct Case {
        const char* name;
        CGRect dragged;
        CGRect capped;
    } cases[] = {
        { "inside", CGRectMake(50, 250, 100, 100), CGRectMake(50, 250, 100, 100) },
        { "past the top left", CGRectMake(0, 100, 200, 200), CGRectMake(16, 204.875, 184, 95.125) },
        { "past the bottom right", CGRectMake(200, 300, 200, 200), CGRectMake(200, 300, 159, 162.125) },
        { "past every edge", CGRectMake(-100, -100, 600, 900), fitted },
    };
    for (auto& c : cases) {
        // Setting the frame directly stands in for a drag that has gone too far. The cap is the
        // overlap with the fitted picture, which spans x 16 to 359 and y 204.875 to 462.125. Past
        // the top left, x 0 to 200 becomes 16 to 200, which is 184 wide, and y 100 to 300 becomes
        // 204.875 to 300, which is 95.125 high.
        cropView->cropRectView()->setFrame(c.dragged);
        expectNear(
            cropView->cappedCropRectInImageRectWithCropRectView(*cropView->cropRectView()), c.capped, 1e-9, c.name);
    }
}

TEST_F(CropViewTest, AutomaticZoomOutStartsBeyondFivePoints)
{
    // The editing area spans x 16 to 359 and y 24 to 643. A 100-point square at x = 264 ends at
    // 364, exactly 5 past the right edge, and one at y = 548 ends at 648, exactly 5 past the
    // bottom. Exactly 5 does not zoom; the comparison is strict on all four sides.
    show(quarters(400, 300));
    struct Case {
        const char* name;
        CGRect rect;
        bool zooms;
    } cases[] = {
        { "inside", CGRectMake(100, 300, 100, 100), false },
        { "left 5", CGRectMake(11, 300, 100, 100), false },
        { "left 5.0001", CGRectMake(10.9999, 300, 100, 100), true },
        { "right 5", CGRectMake(264, 300, 100, 100), false },
        { "right 5.0001", CGRectMake(264.0001, 300, 100, 100), true },
        { "top 5", CGRectMake(100, 19, 100, 100), false },
        { "top 5.0001", CGRectMake(100, 18.9999, 100, 100), true },
        { "bottom 5", CGRectMake(100, 548, 100, 100), false },
        { "bottom 5.0001", CGRectMake(100, 548.0001, 100, 100), true },
    };
    for (auto& c : cases) {
        // A zoom started by the previous case would still count as a running animation, so the
        // crop is reset and given time to come to rest first.
        cropView->resetCropRect();
        ui->advance(1.5);
        cropView->cropRectView()->setFrame(c.rect);
        cropView->automaticZoomIfEdgeTouched(c.rect);
        EXPECT_EQ(UIViewAnimation::hasRunningAnimations(), c.zooms) << c.name;
        // A zoom gives the rectangle its new frame at once, even though the animation is still
        // running. Without a zoom the frame must be left exactly as the drag put it.
        EXPECT_EQ(cropView->cropRectView()->frame() != c.rect, c.zooms) << c.name;
    }
}

TEST_F(CropViewTest, LiveSizeFollowsTheRatiosTakenWhenTheDragBegan)
{
    show(quarters(400, 300));
    auto recorder = std::make_shared<SizeRecorder>();
    cropView->setDelegate(recorder);
    // Starting an edit fixes the picture pixels per point for the whole drag. Despite its name,
    // cropRectSizeOnBeginEditing() holds these two ratios, not a size.
    cropView->cropRectViewDidBeginEditing(*cropView->cropRectView());
    EXPECT_TRUE(cropView->isResizing());
    EXPECT_DOUBLE_EQ(cropView->cropRectSizeOnBeginEditing().width, 400 / 343.0);
    EXPECT_DOUBLE_EQ(cropView->cropRectSizeOnBeginEditing().height, 300 / 257.25);
    // Half of the fitted frame: 171.5 x 400 / 343 = 200 and 128.625 x 300 / 257.25 = 150.
    cropView->cropRectView()->setFrame(CGRectMake(16, 204.875, 171.5, 128.625));
    cropView->previewNewSize();
    // Rounded, not truncated: 172.0625 x 400 / 343 = 200.66, 128.19375 x 300 / 257.25 = 149.497.
    cropView->cropRectView()->setFrame(CGRectMake(16, 204.875, 172.0625, 128.19375));
    cropView->previewNewSize();
    // The count is asserted fatally because the lines below index into the vector.
    ASSERT_EQ(recorder->sizes.size(), 2u);
    EXPECT_EQ(recorder->sizes[0], CGSizeMake(200, 150));
    EXPECT_EQ(recorder->sizes[1], CGSizeMake(201, 149));
}

TEST_F(CropViewTest, EmptyCropRectangleAtDragStartReportsZeroSizesNotNumbersThatAreNone)
{
    show(quarters(400, 300));
    auto recorder = std::make_shared<SizeRecorder>();
    cropView->setDelegate(recorder);
    // The frame is emptied before the drag begins, so the ratio would divide by a width and height
    // of zero. The ratios become zero instead, and sizes multiplied by them stay zero for the rest
    // of the drag.
    cropView->cropRectView()->setFrame(CGRectMake(100, 300, 0, 0));
    cropView->cropRectViewDidBeginEditing(*cropView->cropRectView());
    EXPECT_EQ(cropView->cropRectSizeOnBeginEditing(), CGSizeZero);
    cropView->previewNewSize();
    EXPECT_EQ(recorder->sizes.back(), CGSizeZero);
}

TEST_F(CropViewTest, OnlyAnAnimatedResetReportsTheWholePicture)
{
    show(quarters(400, 300));
    auto recorder = std::make_shared<SizeRecorder>();
    cropView->setDelegate(recorder);
    cropView->setImageCropRect(CGRectMake(100, 50, 200, 150));
    ui->advance(0.5);
    // The picture is both cropped and turned first, so the reset has a zoom and a rotation to
    // undo.
    cropView->setRotation(CGAffineTransformMakeRotation(0.2));
    cropView->resetCropRect();
    // This covers setImageCropRect() as well: neither it nor the plain reset tells the delegate a
    // size.
    EXPECT_TRUE(recorder->sizes.empty());
    cropView->setImageCropRect(CGRectMake(100, 50, 200, 150));
    ui->advance(0.5);
    cropView->setRotation(CGAffineTransformMakeRotation(0.2));
    cropView->resetCropRectAnimated(true);
    ASSERT_EQ(recorder->sizes.size(), 1u);
    EXPECT_EQ(recorder->sizes[0], CGSizeMake(400, 300));
    // The rotation is already gone before the clock moves, whereas the crop is compared only after
    // the animation has had its time.
    EXPECT_EQ(cropView->rotation(), CGAffineTransformIdentity);
    ui->advance(0.5);
    EXPECT_EQ(cropView->cropRect(), fitted);
}

TEST_F(CropViewTest, NewPictureDropsTheRotationWithTheOldImageView)
{
    show(quarters(400, 300));
    cropView->setRotation(CGAffineTransformMakeRotation(0.5));
    EXPECT_NE(cropView->rotation(), CGAffineTransformIdentity);
    // The second picture has the other orientation, so a crop or zoom carried over from the first
    // would show up as a wrong pixel rectangle below.
    show(quarters(300, 400));
    EXPECT_EQ(cropView->rotation(), CGAffineTransformIdentity);
    EXPECT_EQ(cropView->zoomedCropRect(), CGRectMake(0, 0, 300, 400));
}

TEST_F(CropViewTest, PanEndsWithoutMomentum)
{
    show(quarters(400, 300));
    cropView->scrollView()->setContentOffset({ 3, 4 });
    // The target is passed by reference and overwritten. Without that, the scroll view would glide
    // on to (200, 100); with it, the scroll stops at the offset where the finger left it, here (3,
    // 4), whatever the velocity.
    CGPoint target { 200, 100 };
    cropView->scrollViewWillEndDraggingWithVelocity(*cropView->scrollView(), { 5, 5 }, target);
    EXPECT_EQ(target, CGPointMake(3, 4));
}

TEST_F(CropViewTest, HitTestGivesHandlesThenThePictureOutsideTheCrop)
{
    show(quarters(400, 300));
    // This crop is enlarged by 343 / 200 = 1.715 and fills x 16 to 359 and y 204.875 to 462.125.
    // The picture reaches beyond it on all sides; its top lies 50 x 1.715 = 85.75 points above the
    // crop, at y = 119.125.
    cropView->setImageCropRect(CGRectMake(100, 50, 200, 150));
    ui->advance(0.5);
    CGRect crop = cropView->cropRect();
    // The exact corner lies within reach of two edge handles as well, so the corner handle must
    // win.
    EXPECT_EQ(
        cropView->hitTest({ crop.origin.x, crop.origin.y }, nullptr), cropView->cropRectView()->topLeftCornerView());
    // Handles reach 22 points beyond the rectangle.
    EXPECT_EQ(cropView->hitTest({ 5, CGRectGetMidY(crop) }, nullptr), cropView->cropRectView()->leftEdgeView());
    // Inside the crop, and on the picture above it (zoomed beyond the crop): the scroll view takes the touch.
    EXPECT_EQ(cropView->hitTest({ CGRectGetMidX(crop), CGRectGetMidY(crop) }, nullptr), cropView->scrollView());
    // 30 points above the crop is beyond the handles but at y = 174.875, still below the picture's
    // top at 119.125. An overlay lies there too, so the picture has to be tried before the
    // ordinary hit test.
    EXPECT_EQ(cropView->hitTest({ CGRectGetMidX(crop), crop.origin.y - 30 }, nullptr), cropView->scrollView());
    // Far above the picture: the ordinary hit test, which finds an overlay.
    EXPECT_EQ(cropView->hitTest({ 187, 5 }, nullptr), cropView->topOverlayView());
    // The special order of handles and picture must not get round a disabled view, so a point that
    // just answered now gives nothing.
    cropView->setUserInteractionEnabled(false);
    EXPECT_EQ(cropView->hitTest({ CGRectGetMidX(crop), CGRectGetMidY(crop) }, nullptr), nullptr);
}

TEST_F(CropViewTest, DraggedCornerReportsLiveSizesAndTheCropThenFillsTheEditingArea)
{
    show(quarters(400, 300));
    auto recorder = std::make_shared<SizeRecorder>();
    cropView->setDelegate(recorder);
    // The position is taken before the touch because the handle moves with the drag, while the
    // touch points are reckoned from where the finger went down.
    CGPoint corner = ui->centerOf(*cropView->cropRectView()->bottomRightCornerView());
    ui->touchDown(1, corner);
    EXPECT_TRUE(cropView->isResizing());
    for (int step = 1; step <= 10; ++step) {
        ui->touchMove(1, { corner.x - 10 * step, corner.y - 8 * step });
        ui->advance(1 / 60.0);
    }
    // One report for each of the ten moves; pressing down alone reports nothing.
    EXPECT_EQ(recorder->sizes.size(), 10u);
    // The frame has shrunk from 343 x 257.25 by 100 x 80 to 243 x 177.25 points. Through the
    // ratios taken at the start that gives 283.38 and 206.71 pixels, reported as 283 x 207.
    EXPECT_EQ(recorder->sizes.back(), CGSizeMake(std::round(243 * 400 / 343.0), std::round(177.25 * 300 / 257.25)));
    writeScreenshot("crop-view-dragging");
    // The finger lifts where the last move left it, so the release adds no further change in size.
    ui->touchUp(1, { corner.x - 100, corner.y - 80 });
    EXPECT_FALSE(cropView->isResizing());
    ui->advance(0.5);
    expectNear(cropView->zoomedCropRect(), CGRectMake(0, 0, 283, 207), 1);
    // After the release the last size reported has to match the picture that would really be cut
    // out, not merely the rounded preview.
    EXPECT_EQ(recorder->sizes.back(), cropView->croppedImage()->size());
    CGRect crop = cropView->cropRect();
    // Width is the limiting side: 343 / 243 is about 1.41, while 619 / 177.25 is about 3.49.
    EXPECT_NEAR(crop.size.width, 343, 1e-6);
    EXPECT_NEAR(CGRectGetMidY(crop), 333.5, 1e-6);
    writeScreenshot("crop-view-after-drag");
}

TEST_F(CropViewTest, CropDraggedPastEveryEdgeStaysOnThePicture)
{
    show(quarters(400, 300));
    auto& rect = *cropView->cropRectView();
    // Both drags go far beyond the screen. Each handle is located just before its own drag, since
    // the first drag and the zoom after it may have moved the other corner.
    ui->drag(ui->centerOf(*rect.topLeftCornerView()), { -300, -400 }, 20, 0.3);
    ui->advance(1.5);
    ui->drag(ui->centerOf(*rect.bottomRightCornerView()), { 900, 1400 }, 20, 0.3);
    ui->advance(1.5);
    CGRect crop = cropView->zoomedCropRect();
    EXPECT_TRUE(isFinite(crop));
    // The bounds are those of the 400 x 300 picture, with one pixel of slack on each side.
    EXPECT_GE(crop.origin.x, -1);
    EXPECT_GE(crop.origin.y, -1);
    EXPECT_LE(CGRectGetMaxX(crop), 401);
    EXPECT_LE(CGRectGetMaxY(crop), 301);
    // However far the corners are pulled, at least one pixel remains, so there is something to cut
    // out.
    EXPECT_GE(crop.size.width, 1);
    EXPECT_GE(crop.size.height, 1);
    ASSERT_NE(cropView->croppedImage(), nullptr);
}

TEST_F(CropViewTest, PinchesStopAtTheZoomLimits)
{
    show(quarters(400, 300));
    CGPoint center = ui->centerOf(*cropView->scrollView());
    // Spreading the fingers from 20 to 300 multiplies the scale by up to 15. Two such pinches
    // would pass 200 if the limit of 20 did not hold.
    ui->pinch(center, 20, 300, 10, 0.3);
    ui->pinch(center, 20, 300, 10, 0.3);
    ui->pinch(center, 10, 300, 10, 0.3);
    EXPECT_GT(cropView->scrollView()->zoomScale(), 1);
    EXPECT_LE(cropView->scrollView()->zoomScale(), 20);
    writeScreenshot("crop-view-pinched");
    // Closing from 300 to 10 four times asks for far less than 1, the scale at which the picture
    // just fits.
    for (int i = 0; i < 4; ++i)
        ui->pinch(center, 300, 10, 10, 0.3);
    EXPECT_GE(cropView->scrollView()->zoomScale(), 1);
    CGRect crop = cropView->zoomedCropRect();
    EXPECT_TRUE(isFinite(crop));
    // The grid shown during a gesture must be gone once the last finger has lifted.
    EXPECT_FALSE(cropView->cropRectView()->showsGridMajor());
}

TEST_F(CropViewTest, TwoFingerTurnRotatesThePictureOnlyWhileUnlocked)
{
    show(quarters(400, 300));
    CGPoint center = ui->centerOf(*cropView->scrollView());
    // Rotation is locked by default, so the same turn of 0.6 radians leaves no trace.
    ui->rotate(center, 60, 0.6, 10, 0.3);
    EXPECT_EQ(cropView->rotation(), CGAffineTransformIdentity);

    cropView->setRotateLocked(false);
    ui->touchDown(1, { center.x - 60, center.y });
    ui->touchDown(2, { center.x + 60, center.y });
    for (int step = 1; step <= 10; ++step) {
        double angle = 0.06 * step;
        // Both fingers move in a single event and stay opposite each other. Their midpoint
        // therefore remains at the centre and only the angle changes, by 0.06 per step up to 0.6.
        ui->touches({ { 1, UITouchPhase::Moved, { center.x - 60 * std::cos(angle), center.y - 60 * std::sin(angle) } },
            { 2, UITouchPhase::Moved, { center.x + 60 * std::cos(angle), center.y + 60 * std::sin(angle) } } });
        ui->advance(1 / 60.0);
    }
    // Both grids are visible only while the turn is going on, so they are checked before the
    // fingers lift.
    EXPECT_TRUE(cropView->cropRectView()->showsGridMinor());
    EXPECT_TRUE(cropView->cropRectView()->showsGridMajor());
    writeScreenshot("crop-view-rotating");
    // The fingers lift at a distant point, yet the angle checked below is still that of the last
    // move.
    ui->touchUp(1, { 0, 0 });
    ui->touchUp(2, { 0, 0 });
    CGAffineTransform turned = cropView->rotation();
    // The transform holds the cosine in a and the sine in b, so atan2 gives back the angle.
    EXPECT_NEAR(std::atan2(turned.b, turned.a), 0.6, 0.02);
    EXPECT_FALSE(cropView->cropRectView()->showsGridMinor());
    EXPECT_FALSE(cropView->cropRectView()->showsGridMajor());
    // The recognizer's own angle is back at zero and the accumulated turn lives in the transform.
    // An angle left here could be applied a second time.
    EXPECT_EQ(cropView->rotationGestureRecognizer()->rotation(), 0);
    auto cropped = cropView->croppedImage();
    ASSERT_NE(cropped, nullptr);
    // Turning the picture changes what is cut out but not the size of the result.
    EXPECT_EQ(cropped->size(), CGSizeMake(400, 300));

    cropView->setRotateLocked(true);
    // Locking removes the recognizer from the scroll view's list altogether.
    EXPECT_TRUE(cropView->scrollView()->gestureRecognizers().end()
        == std::find(cropView->scrollView()->gestureRecognizers().begin(),
            cropView->scrollView()->gestureRecognizers().end(), cropView->rotationGestureRecognizer()));
}

TEST_F(CropViewTest, ExtremePicturesAndSizesGiveDefinedCrops)
{
    struct Case {
        const char* name;
        int width;
        int height;
        CGRect frame;
    } cases[] = {
        { "1 x 1", 1, 1, CGRectMake(0, 0, 375, 667) },
        { "20000 x 100", 20000, 100, CGRectMake(0, 0, 375, 667) },
        { "zero-width view", 400, 300, CGRectMake(0, 0, 0, 667) },
        { "view smaller than its margins", 400, 300, CGRectMake(0, 0, 20, 30) },
    };
    for (auto& c : cases) {
        // The frame is set before the picture is shown, so the first fit already has to cope with
        // it. The same view serves all cases in turn.
        cropView->setFrame(c.frame);
        show(PictureFixtures::solid(c.width, c.height, { 90, 120, 200, 255 }));
        CGRect crop = cropView->zoomedCropRect();
        EXPECT_TRUE(isFinite(crop)) << c.name;
        EXPECT_TRUE(isFinite(cropView->cropRect())) << c.name;
        // For the 1 x 1 picture this asks for a crop of half a pixel.
        cropView->setImageCropRect(CGRectMake(0, 0, c.width / 2.0, c.height / 2.0));
        ui->advance(0.5);
        EXPECT_TRUE(isFinite(cropView->zoomedCropRect())) << c.name;
        auto& rect = *cropView->cropRectView();
        // The checks cover only finiteness, since a view without room has no meaningful crop to
        // compare with. They are repeated after each operation to show which one would bring in a
        // NaN or an infinity.
        ui->drag(ui->centerOf(*rect.bottomRightCornerView()), { 1000, 1000 }, 5, 0.1);
        ui->advance(1.5);
        EXPECT_TRUE(isFinite(cropView->zoomedCropRect())) << c.name;
        EXPECT_TRUE(isFinite(cropView->cropRectView()->frame())) << c.name;
        cropView->resetCropRectAnimated(true);
        ui->advance(0.5);
        EXPECT_TRUE(isFinite(cropView->zoomedCropRect())) << c.name;
    }
}
