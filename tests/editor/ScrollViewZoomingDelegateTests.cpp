/*
 * Checks how a zoomable page, its picture view and the pager around it work together. Giving the
 * picture view an image sets the maximum zoom of the page that contains it. When the page zooms,
 * its delegate refits and centres the picture, and at the end of a zoom it decides whether page or
 * pager may bounce. Double taps go through the same delegate, which zooms to a rectangle around
 * the tap or back to the minimum. The fixture builds these views in that nesting before each test.
 */
#include "editor/InsideScrollViewImageView.h"
#include "editor/ScrollViewZoomingDelegate.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UITapGestureRecognizer.h"
#include "tests/platform/graphics/PictureFixtures.h"
#include "tests/support/ui/UIHarness.h"

#include <gtest/gtest.h>

namespace {

// Only the dimensions matter to these tests, so every pixel has the same colour.
std::shared_ptr<UIImage> plainPicture(int width, int height)
{
    return PictureFixtures::picture(width, height, [](int, int) -> CGPixel { return { 90, 140, 200, 255 }; });
}

void expectNear(CGRect actual, CGRect expected, const char* name = "")
{
    EXPECT_NEAR(actual.origin.x, expected.origin.x, 1e-6) << name;
    EXPECT_NEAR(actual.origin.y, expected.origin.y, 1e-6) << name;
    EXPECT_NEAR(actual.size.width, expected.size.width, 1e-6) << name;
    EXPECT_NEAR(actual.size.height, expected.size.height, 1e-6) << name;
}

// An editor page as the editor builds it, full screen on the phone (375 x 667 points, 750 x 1334 pixels), inside
// a pager.
class ZoomablePageTest : public UIHarnessTest {
protected:
    void SetUp() override
    {
        // The base class goes first because the last line of this setup needs its root view.
        UIHarnessTest::SetUp();
        // The pager is 20 points wider than a page, and its content of 790 holds two such widths.
        pager = UIScrollView::make(CGRectMake(0, 0, 395, 667));
        pager->setContentSize(CGSizeMake(790, 667));
        page = UIScrollView::make(CGRectMake(0, 0, 375, 667));
        // Only the minimum is set here; the maximum comes with the picture.
        page->setMinimumZoomScale(1);
        page->setContentSize(page->bounds().size);
        page->setDelegate(zooming);
        pictureView = InsideScrollViewImageView::make(page->bounds());
        pictureView->setContentMode(UIViewContentMode::ScaleAspectFit);
        // The picture view has to be inside the page before it gets an image, since that is when
        // it adjusts the page's maximum zoom.
        page->addSubview(pictureView);
        pager->addSubview(page);
        ui->rootView()->addSubview(pager);
    }

    std::shared_ptr<ScrollViewZoomingDelegate> zooming { ScrollViewZoomingDelegate::make() };
    std::shared_ptr<UIScrollView> pager;
    std::shared_ptr<UIScrollView> page;
    std::shared_ptr<InsideScrollViewImageView> pictureView;
};

}

TEST_F(ZoomablePageTest, EveryPictureSetsItsPagesMaximumZoom)
{
    struct Case {
        const char* name;
        int width;
        int height;
        double maximum;
    };
    // The expected value is the largest of three: 3, the zoom at which the fitted picture fills
    // the screen, and the zoom at which it shows its own pixels. The wide strip fits as 750 x 75
    // pixels, so filling needs 1334 / 75, about 17.8, while its own size needs only 2000 / 750.
    // The last picture needs 3000 / 750 = 4.
    const Case cases[] = {
        { "the screen's own shape and size: at least threefold", 750, 1334, 3 },
        { "small square", 100, 100, 3 },
        { "wide strip: until it fills the screen's height", 2000, 200, 1334.0 / 75 },
        { "tall strip: until it fills the screen's width", 100, 4000, 750 / (100 * 1334.0 / 4000) },
        { "four screens' worth of pixels: up to its own size", 3000, 5336, 4 },
    };
    for (const auto& test : cases) {
        pictureView->setImage(plainPicture(test.width, test.height));
        EXPECT_NEAR(page->maximumZoomScale(), test.maximum, 1e-9) << test.name;
    }
    // The last case left the maximum at 4, so 3 is a real change back to the default.
    pictureView->setImage(nullptr);
    EXPECT_EQ(page->maximumZoomScale(), 3) << "a cleared picture";

    auto loose = InsideScrollViewImageView::make();
    loose->setImage(plainPicture(10, 10));
    EXPECT_EQ(loose->image()->size(), CGSizeMake(10, 10)) << "outside a page it is a plain image view";
}

TEST_F(ZoomablePageTest, ZoomingKeepsThePictureCentredAndFittedAndTheNaturalSizeFillsThePage)
{
    pictureView->setImage(plainPicture(400, 300));
    EXPECT_EQ(zooming->viewForZoomingInScrollView(*page), pictureView);

    page->setZoomScale(2);
    // The 400 x 300 picture aspect-fitted into the zoomed 750 x 1334 view: 750 x 562.5, centred vertically.
    expectNear(pictureView->frame(), CGRectMake(0, 52.25, 750, 562.5));
    // The content is as high as the picture, not the 1334 points of the zoomed view, so the empty
    // bands cannot be scrolled through.
    EXPECT_EQ(page->contentSize(), CGSizeMake(750, 562.5));

    // At scale 1 the view takes the whole page again instead of shrinking to the picture's 375 x
    // 281.25.
    page->setZoomScale(1);
    expectNear(pictureView->frame(), CGRectMake(0, 0, 375, 667));
    EXPECT_EQ(page->contentSize(), CGSizeMake(375, 667));
}

TEST_F(ZoomablePageTest, WithoutAPictureCentringChangesNothing)
{
    CGRect before = pictureView->frame();
    // There is no picture size to fit, so the view must keep its frame and the page its content
    // size.
    zooming->centerImageViewInScrollView(*page, false);
    EXPECT_EQ(pictureView->frame(), before);
    EXPECT_EQ(page->contentSize(), CGSizeMake(375, 667));
}

TEST_F(ZoomablePageTest, EndOfZoomDecidesWhoBounces)
{
    pictureView->setImage(plainPicture(400, 300));
    struct Case {
        double scale;
        bool pageBouncesVertically;
        bool pagerBouncesHorizontally;
    };
    // At scale 3 the picture is 843.75 points high and exceeds the page's 667; at 2 it is 562.5
    // and fits, so there is no vertical bounce. The pager bounces only at the minimum, and 1.00001
    // counts as the minimum so that rounding in a gesture does not hold the pager back.
    const Case cases[] = { { 3, true, false }, { 2, false, false }, { 1, false, true }, { 1.00001, false, true } };
    for (const auto& test : cases) {
        page->setZoomScale(test.scale);
        // The end of the zoom is announced by hand, since setting the scale is not a gesture.
        zooming->scrollViewDidEndZoomingWithViewAtScale(*page, pictureView.get(), test.scale);
        ui->advance(0.5);
        EXPECT_EQ(page->alwaysBounceVertical(), test.pageBouncesVertically) << test.scale;
        EXPECT_EQ(pager->alwaysBounceHorizontal(), test.pagerBouncesHorizontally) << test.scale;
    }
}

TEST_F(ZoomablePageTest, DoubleTapZoomsInTowardsTheTapThenBackOutAndDoesNothingAtTheMaximum)
{
    pictureView->setImage(plainPicture(400, 300));
    auto tap = UITapGestureRecognizer::make(
        [this](UIGestureRecognizer& gesture) { zooming->scrollViewDoubleTapped(*page, gesture); });
    tap->setNumberOfTapsRequired(2);
    page->addGestureRecognizer(tap);

    // A rectangle of the page's size over the maximum zoom (3), centred on the point in the picture view.
    expectNear(zooming->zoomRectForScrollView(*page, CGPointMake(100, 200)),
        CGRectMake(37.5, 88.8333333333, 125, 222.3333333333));

    ui->doubleTap(CGPointMake(100, 300));
    ui->advance(1);
    EXPECT_NEAR(page->zoomScale(), 3, 1e-9) << "zoomed in to the maximum";
    // Converting the page's bounds into the picture view gives the visible part in unzoomed
    // coordinates, where the tap was at x = 100. Only x is compared, because centring refits the
    // view's height to the picture.
    CGRect visible = page->convertRectToView(page->bounds(), pictureView.get());
    EXPECT_NEAR(CGRectGetMidX(visible), 100, 1) << "around the tapped point";

    // The same tap now zooms out, because the page is no longer at its minimum.
    ui->doubleTap(CGPointMake(100, 300));
    ui->advance(1);
    EXPECT_NEAR(page->zoomScale(), 1, 1e-9) << "back to the minimum";

    // Minimum and maximum now coincide, so the page is at both ends of its range at once. The tap
    // must then neither zoom nor scroll.
    page->setMinimumZoomScale(3);
    page->setZoomScale(3);
    CGPoint offset = page->contentOffset();
    zooming->scrollViewDoubleTapped(*page, *tap);
    ui->advance(1);
    EXPECT_EQ(page->zoomScale(), 3);
    EXPECT_EQ(page->contentOffset(), offset) << "at the maximum nothing happens";
}
