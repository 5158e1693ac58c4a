/*
 * Checks a resizable crop rectangle from its still geometry to whole drags. The fixture puts one
 * view of 300 by 200 at (40, 100) in the harness window, with a recorder as its delegate. Some
 * tests set translations on the handles and read the computed rectangle; others send touches
 * through the harness and compare the delegate's events. Handle and grid frames are in the view's
 * own coordinates, while the recorded frames are in those of the root view.
 */
#include "editor/KWCropRectView.h"

#include "platform/graphics/UIImage.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UIViewAnimation.h"
#include "platform/ui/ViewRenderer.h"
#include "tests/support/ui/UIHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

namespace {

// Keeps each delegate call as one line of text, so a whole drag can be compared in order with a
// list of strings.
class EditingRecorder : public KWCropRectViewDelegate {
public:
    void cropRectViewDidBeginEditing(KWCropRectView& view) override { events.push_back("begin " + describe(view)); }
    void cropRectViewEditingChanged(KWCropRectView& view) override { events.push_back("changed " + describe(view)); }
    void cropRectViewDidEndEditing(KWCropRectView& view) override { events.push_back("end " + describe(view)); }

    static std::string describe(const KWCropRectView& view)
    {
        CGRect f = view.frame();
        char text[96];
        // The format drops trailing zeros, so a frame on whole points reads "40,100,300,200". Four
        // such numbers of at most 13 characters and three commas fit well within the buffer.
        snprintf(text, sizeof text, "%g,%g,%g,%g", f.origin.x, f.origin.y, f.size.width, f.size.height);
        return text;
    }

    std::vector<std::string> events;
};

class KWCropRectViewTest : public UIHarnessTest {
protected:
    void SetUp() override
    {
        UIHarnessTest::SetUp();
        rectView = KWCropRectView::make(CGRectMake(40, 100, 300, 200));
        rectView->setDelegate(recorder);
        ui->rootView()->addSubview(rectView);
        ui->drain();
    }

    void TearDown() override
    {
        rectView->removeFromSuperview();
        UIHarnessTest::TearDown();
    }

    std::shared_ptr<KWCropRectView> rectView;
    std::shared_ptr<EditingRecorder> recorder = std::make_shared<EditingRecorder>();
};

}

TEST(KWResizeControl, IsAlways44PointsSquareAtTheAskedOrigin)
{
    // Only the origin of the asked rectangle counts: sizes of 0 by 0, 100 by 3 and 0 by 500 all
    // come out as 44 by 44.
    for (CGRect asked : { CGRectZero, CGRectMake(5, 7, 100, 3), CGRectMake(-10, 0, 0, 500) }) {
        auto handle = KWResizeControl::make(asked);
        EXPECT_EQ(handle->frame(), CGRectMake(asked.origin.x, asked.origin.y, 44, 44));
        EXPECT_TRUE(handle->isExclusiveTouch());
    }
}

TEST_F(KWCropRectViewTest, HandlesOfA300By200RectangleSitOnItsCornersAndEdges)
{
    // Corner handles are centred on the corners, so the right one starts at 300 - 22 = 278 and the
    // bottom one at 200 - 22 = 178. Edge handles fill what the corners leave: 300 - 44 = 256 wide
    // or 200 - 44 = 156 high. The order of the rows matters too, because the subviews are compared
    // with it below.
    struct Case {
        const char* name;
        std::shared_ptr<KWResizeControl> handle;
        CGRect frame;
    } cases[] = {
        { "top-left", rectView->topLeftCornerView(), CGRectMake(-22, -22, 44, 44) },
        { "top-right", rectView->topRightCornerView(), CGRectMake(278, -22, 44, 44) },
        { "bottom-left", rectView->bottomLeftCornerView(), CGRectMake(-22, 178, 44, 44) },
        { "bottom-right", rectView->bottomRightCornerView(), CGRectMake(278, 178, 44, 44) },
        { "top", rectView->topEdgeView(), CGRectMake(22, -22, 256, 44) },
        { "left", rectView->leftEdgeView(), CGRectMake(-22, 22, 44, 156) },
        { "bottom", rectView->bottomEdgeView(), CGRectMake(22, 178, 256, 44) },
        { "right", rectView->rightEdgeView(), CGRectMake(278, 22, 44, 156) },
    };
    for (auto& c : cases)
        EXPECT_EQ(c.handle->frame(), c.frame) << c.name;
    // Corners first, then edges: the order the hit test walks.
    std::vector<UIView*> handles;
    // The border and grid lines may be subviews as well, so the cast picks out the handles and
    // keeps their relative order.
    for (auto& subview : rectView->subviews()) {
        if (dynamic_cast<KWResizeControl*>(subview.get()))
            handles.push_back(subview.get());
    }
    ASSERT_EQ(handles.size(), 8u);
    for (size_t i = 0; i < handles.size(); ++i)
        EXPECT_EQ(handles[i], cases[i].handle.get()) << cases[i].name;
}

TEST_F(KWCropRectViewTest, ThirdsGridOfA300By200RectangleLiesOnWholePoints)
{
    const auto& lines = rectView->majorGridLines();
    // Vertical lines come first, at 300 / 3 = 100 and at 200. The horizontal ones are rounded:
    // 66.67 gives 67 and 133.33 gives 133. Each line stops half a point short of both ends, hence
    // 199 and 299.
    EXPECT_EQ(lines[0]->frame(), CGRectMake(100, 0.5, 1, 199));
    EXPECT_EQ(lines[1]->frame(), CGRectMake(200, 0.5, 1, 199));
    EXPECT_EQ(lines[2]->frame(), CGRectMake(0.5, 67, 299, 1));
    EXPECT_EQ(lines[3]->frame(), CGRectMake(0.5, 133, 299, 1));
    for (auto& line : lines)
        EXPECT_EQ(line->alpha(), 0);
    // The border reaches 2 points beyond the rectangle and is drawn in nine slices.
    EXPECT_EQ(rectView->borderView()->frame(), CGRectMake(-2, -2, 304, 204));
    ASSERT_NE(rectView->borderView()->image(), nullptr);
    EXPECT_EQ(rectView->borderView()->image()->capInsets(), UIEdgeInsetsMake(20, 20, 20, 20));
}

TEST_F(KWCropRectViewTest, NinthsGridIsDrawnInYellowAwayFromTheThirds)
{
    // Drawn before the minor grid is switched on, so that a bar found only in the second picture
    // must come from that grid.
    auto off = ViewRenderer::imageOfView(*rectView, 1);
    rectView->setShowsGridMinor(true);
    auto on = ViewRenderer::imageOfView(*rectView, 1);
    ASSERT_TRUE(off && on);
    // Multiples of 300 / 9 = 33.3, rounded. 100 and 200 are missing because they are thirds.
    for (double x : { 33, 67, 133, 167, 233, 267 }) {
        CGPixel pixel = on->cgImage()->pixelAt(int(x), 100);
        EXPECT_GT(pixel.alpha, 0) << x;
        EXPECT_EQ(pixel.blue, 0) << x;
        EXPECT_EQ(off->cgImage()->pixelAt(int(x), 100).alpha, 0) << x;
    }
    // 50 lies between two bars. 100 and 200 stay empty because the minor grid leaves out the
    // thirds and the major lines still have alpha 0.
    for (double x : { 50, 100, 200 })
        EXPECT_EQ(on->cgImage()->pixelAt(int(x), 100).alpha, 0) << x;
    // Horizontal bars at the ninths of the height.
    EXPECT_GT(on->cgImage()->pixelAt(150, 22).alpha, 0);
    EXPECT_EQ(on->cgImage()->pixelAt(150, 30).alpha, 0);
}

TEST_F(KWCropRectViewTest, HitTestFindsOnlyHandlesAndCornersWinOverEdges)
{
    // Points are in the view's coordinates and may lie outside its bounds: x = -21 still hits the
    // left handle, which starts at -22. The middle gives null, not the view itself, and y = 230 is
    // past the bottom handles, which end at 222.
    struct Case {
        CGPoint point;
        std::shared_ptr<UIView> expected;
    } cases[] = {
        { { 0, 0 }, rectView->topLeftCornerView() },
        { { 150, -20 }, rectView->topEdgeView() },
        { { -21, 100 }, rectView->leftEdgeView() },
        { { 310, 210 }, rectView->bottomRightCornerView() },
        { { 150, 100 }, nullptr },
        { { 150, 230 }, nullptr },
    };
    for (auto& c : cases)
        EXPECT_EQ(rectView->hitTest(c.point, nullptr), c.expected) << c.point.x << "," << c.point.y;

    // At 44 by 44 the edge handles have no length left (44 - 44 = 0), so the corners must take
    // these touches.
    rectView->setFrame(CGRectMake(40, 100, 44, 44));
    // Handle frames follow the new size only after layout, and the hit test depends on them.
    rectView->layoutIfNeeded();
    EXPECT_EQ(rectView->hitTest({ 10, 10 }, nullptr), rectView->topLeftCornerView());
    EXPECT_EQ(rectView->hitTest({ 40, 10 }, nullptr), rectView->topRightCornerView());
}

TEST_F(KWCropRectViewTest, DraggedHandleMovesItsOwnEdges)
{
    // Translations are applied to this rectangle, not to the current frame. With (10, 20) the top
    // edge goes from 60 to 80 and the height from 200 to 180.
    rectView->setInitialRect(CGRectMake(50, 60, 300, 200));
    struct Case {
        const char* name;
        std::shared_ptr<KWResizeControl> handle;
        CGRect expected;
    } cases[] = {
        { "top", rectView->topEdgeView(), CGRectMake(50, 80, 300, 180) },
        { "left", rectView->leftEdgeView(), CGRectMake(60, 60, 290, 200) },
        { "bottom", rectView->bottomEdgeView(), CGRectMake(50, 60, 300, 220) },
        { "right", rectView->rightEdgeView(), CGRectMake(50, 60, 310, 200) },
        { "top-left", rectView->topLeftCornerView(), CGRectMake(60, 80, 290, 180) },
        { "top-right", rectView->topRightCornerView(), CGRectMake(50, 80, 310, 180) },
        { "bottom-left", rectView->bottomLeftCornerView(), CGRectMake(60, 60, 290, 220) },
        { "bottom-right", rectView->bottomRightCornerView(), CGRectMake(50, 60, 310, 220) },
    };
    for (auto& c : cases) {
        // All handles get the same translation, so the rows show which part each one uses: the
        // left and right edges ignore the 20, the top and bottom edges the 10.
        c.handle->setTranslation({ 10, 20 });
        EXPECT_EQ(rectView->cropRectMakeWithResizeControlView(*c.handle), c.expected) << c.name;
    }
    // A control that is not one of the view's own handles changes nothing: the answer is the
    // current frame.
    auto stranger = KWResizeControl::make();
    stranger->setTranslation({ 10, 20 });
    EXPECT_EQ(rectView->cropRectMakeWithResizeControlView(*stranger), rectView->frame());
}

TEST_F(KWCropRectViewTest, MinimumSizePinsThePreviousRightOrBottomEdge)
{
    rectView->setInitialRect(CGRectMake(50, 60, 300, 200));
    // The previous step of the drag left the rectangle here.
    rectView->setFrame(CGRectMake(300, 60, 50, 200));
    // The width would be 300 - 280 = 20, below the minimum of 44. The right edge stays at 350, so
    // the left one stops at 350 - 44 = 306.
    rectView->leftEdgeView()->setTranslation({ 280, 0 });
    EXPECT_EQ(rectView->cropRectMakeWithResizeControlView(*rectView->leftEdgeView()), CGRectMake(306, 60, 44, 200));

    rectView->setFrame(CGRectMake(50, 60, 300, 50));
    // The height would be 200 - 180 = 20. The edge held is the bottom of the current frame, 60 +
    // 50 = 110, not the initial 260, so the top becomes 110 - 44 = 66.
    rectView->bottomEdgeView()->setTranslation({ 0, -180 });
    EXPECT_EQ(rectView->cropRectMakeWithResizeControlView(*rectView->bottomEdgeView()), CGRectMake(50, 66, 300, 44));

    // A translation that is no number still ends at the minimum, never at a frame of no numbers.
    rectView->rightEdgeView()->setTranslation({ std::nan(""), 0 });
    // NaN compares false with every number, so a bare check for "less than 44" would let it
    // through.
    EXPECT_EQ(rectView->cropRectMakeWithResizeControlView(*rectView->rightEdgeView()).size.width, 44);
}

TEST_F(KWCropRectViewTest, DragOfAHandleRoundsItsTranslationAndTellsTheDelegate)
{
    auto& handle = *rectView->bottomRightCornerView();
    CGPoint start = ui->centerOf(handle);
    ui->touchDown(1, start);
    // The drag begins at touch-down, before any movement, and the thirds grid fades in.
    ASSERT_EQ(recorder->events.size(), 1u);
    EXPECT_EQ(recorder->events[0], "begin 40,100,300,200");
    EXPECT_TRUE(rectView->showsGridMajor());
    // Halves round away from zero: 10.5 becomes 11 and -10.5 becomes -11.
    ui->touchMove(1, { start.x + 10.5, start.y - 10.5 });
    EXPECT_EQ(handle.translation(), CGPointMake(11, -11));
    // Measured from the touch-down point and not from the last move, so the result is (0, -20)
    // whatever came before.
    ui->touchMove(1, { start.x + 0.4, start.y - 20.4 });
    EXPECT_EQ(handle.translation(), CGPointMake(0, -20));
    ui->advance(0.3);
    EXPECT_EQ(rectView->majorGridLines()[0]->alpha(), 1);
    // Lifting at the place of the last move adds no further change, only the end. The sizes are
    // 300 + 11 by 200 - 11, then 300 by 200 - 20, both counted from the rectangle at the start of
    // the drag.
    ui->touchUp(1, { start.x + 0.4, start.y - 20.4 });
    std::vector<std::string> expected { "begin 40,100,300,200", "changed 40,100,311,189", "changed 40,100,300,180",
        "end 40,100,300,180" };
    EXPECT_EQ(recorder->events, expected);
    EXPECT_FALSE(rectView->showsGridMajor());
}

TEST_F(KWCropRectViewTest, CancelledDragEndsTheResizeLikeALiftedFinger)
{
    CGPoint start = ui->centerOf(*rectView->leftEdgeView());
    ui->touchDown(1, start);
    ui->touchMove(1, { start.x + 30, start.y });
    ui->touchCancel(1);
    ASSERT_EQ(recorder->events.size(), 3u);
    // The cancel keeps what was dragged and doesn't go back to the start: 40 + 30 = 70 and 300 -
    // 30 = 270.
    EXPECT_EQ(recorder->events.back(), "end 70,100,270,200");
}

TEST_F(KWCropRectViewTest, TouchInsideTheRectangleAwayFromHandlesPassesThrough)
{
    auto behind = ui->rootView();
    // (190, 200) in the root view is the middle of the rectangle, (150, 100) in its own
    // coordinates.
    EXPECT_EQ(ui->window().hitTest(ui->rootView()->convertPointToView({ 190, 200 }, nullptr), nullptr), behind);
}

TEST_F(KWCropRectViewTest, GridSetToItsOwnValueStartsNoAnimationButRedraws)
{
    ui->drain();
    // Drawing clears the redraw flag, so that the flag seen later can come only from the setter.
    ViewRenderer::imageOfView(*rectView, 1);
    ASSERT_FALSE(rectView->needsDisplay());
    rectView->setShowsGridMajor(false);
    EXPECT_FALSE(UIViewAnimation::hasRunningAnimations());
    EXPECT_TRUE(rectView->needsDisplay());
    // A real change of value does start the fade, which is over after 0.3.
    rectView->setShowsGridMajor(true);
    EXPECT_TRUE(UIViewAnimation::hasRunningAnimations());
    ui->advance(0.3);
    EXPECT_EQ(rectView->majorGridLines()[3]->alpha(), 1);
}
