#include "platform/ui/ViewRenderer.h"

#include "platform/graphics/UIImage.h"
#include "platform/ui/AnimationSeam.h"
#include "platform/ui/CALayer.h"
#include "platform/ui/UIGraphics.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIView.h"
#include "tests/support/MainRunLoopTest.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

constexpr CGPixel white { 255, 255, 255, 255 };
constexpr CGPixel red { 255, 0, 0, 255 };
constexpr CGPixel green { 0, 255, 0, 255 };
constexpr CGPixel blue { 0, 0, 255, 255 };

// Fills its bounds with a colour in drawRect() and counts the calls.
class DrawingView : public UIView {
public:
    static std::shared_ptr<DrawingView> make(CGRect frame) { return finishMaking(new DrawingView(frame)); }
    int draws { 0 };
    void drawRect(CGRect rect) override
    {
        draws++;
        UIGraphicsGetCurrentContext()->fillRect(rect, UIColor::colorWithRGB255(0, 0, 255));
    }

private:
    using UIView::UIView;
};

// Shows every animated layer at no opacity.
class HidingSeam : public AnimationSeam {
public:
    void layerDidChange(CALayer&, std::string_view, const CAPropertyValue&, const CAPropertyValue&) override { }
    void applyPresentationValues(const CALayer&, CALayerState& state) const override { state.opacity = 0; }
};

std::shared_ptr<UIImage> solidPicture(int width, int height, CGPixel pixel)
{
    auto context = CGBitmapContext::make(CGSizeMake(width, height), true, 1);
    context->fillRect(CGRectMake(0, 0, width, height), UIColor::colorWithRGB255(pixel.red, pixel.green, pixel.blue));
    return context->image();
}

class ViewRendererTest : public MainRunLoopTest {
protected:
    void TearDown() override
    {
        if (previousSeam)
            AnimationSeam::install(*previousSeam);
        MainRunLoopTest::TearDown();
    }
    // Layers ask the animation code of the whole process; a test's own seam stands in for it and then gives way.
    void installSeam(std::shared_ptr<AnimationSeam> seam)
    {
        auto previous = AnimationSeam::install(std::move(seam));
        if (!previousSeam)
            previousSeam = previous;
    }
    std::optional<std::shared_ptr<AnimationSeam>> previousSeam;

    std::shared_ptr<UIView> makeRoot()
    {
        auto root = UIView::make(CGRectMake(0, 0, 100, 100));
        root->setBackgroundColor(UIColor::whiteColor());
        return root;
    }

    CGPixel at(int x, int y, double scale = 1)
    {
        if (!image || image->scale() != scale)
            image = ViewRenderer::imageOfView(*root, scale);
        return image->cgImage()->pixelAt(int(x * scale), int(y * scale));
    }
    void rerender() { image = nullptr; }

    std::shared_ptr<UIView> root { makeRoot() };
    std::shared_ptr<UIImage> image;
};

std::shared_ptr<UIView> box(CGRect frame, UIColor color)
{
    auto view = UIView::make(frame);
    view->setBackgroundColor(color);
    return view;
}

TEST_F(ViewRendererTest, BackgroundsCornersAndBordersLandOnTheirPixels)
{
    auto rounded = box(CGRectMake(10, 10, 40, 40), UIColor::redColor());
    rounded->layer().setCornerRadius(10);
    auto bordered = box(CGRectMake(60, 10, 30, 30), UIColor::whiteColor());
    bordered->layer().setBorderWidth(2);
    bordered->layer().setBorderColor(UIColor::colorWithRGB255(0, 0, 255));
    root->addSubview(rounded);
    root->addSubview(bordered);

    EXPECT_EQ(at(10, 10, 2), white);
    EXPECT_EQ(at(30, 30, 2), red);
    EXPECT_EQ(at(30, 10, 2), red);
    EXPECT_EQ(at(60, 25, 2), blue);
    EXPECT_EQ(at(61, 25, 2), blue);
    EXPECT_EQ(at(62, 25, 2), white);
    EXPECT_EQ(image->cgImage()->width(), 200);
}

TEST_F(ViewRendererTest, ClippingOpacityHidingAndTransformsShapeTheSubtree)
{
    auto clipper = box(CGRectMake(0, 0, 50, 50), UIColor::whiteColor());
    auto overflow = box(CGRectMake(40, 0, 30, 10), UIColor::redColor());
    clipper->addSubview(overflow);
    root->addSubview(clipper);
    EXPECT_EQ(at(60, 5), red);
    clipper->setClipsToBounds(true);
    rerender();
    EXPECT_EQ(at(60, 5), white);
    EXPECT_EQ(at(45, 5), red);

    auto veil = box(CGRectMake(0, 60, 40, 40), UIColor::blackColor());
    veil->setAlpha(0.5);
    root->addSubview(veil);
    auto hidden = box(CGRectMake(60, 60, 40, 40), UIColor::redColor());
    hidden->setHidden(true);
    root->addSubview(hidden);
    auto grown = box(CGRectMake(70, 20, 10, 10), UIColor::colorWithRGB255(0, 0, 255));
    grown->setTransform(CGAffineTransformMakeScale(3, 3));
    root->addSubview(grown);
    rerender();
    CGPixel grey = at(20, 80);
    EXPECT_NEAR(grey.red, 128, 1);
    EXPECT_EQ(grey.alpha, 255);
    EXPECT_EQ(at(80, 80), white);
    EXPECT_EQ(at(63, 13), blue);

    // A scroll offset moves what a view shows.
    clipper->setBounds(CGRectMake(20, 0, 50, 50));
    rerender();
    EXPECT_EQ(at(25, 5), red);
    EXPECT_EQ(at(15, 5), white);
}

TEST_F(ViewRendererTest, PicturesArePlacedByTheContentMode)
{
    auto view = UIImageView::make(CGRectMake(0, 0, 40, 40));
    view->setImage(solidPicture(20, 10, red));
    view->setContentMode(UIViewContentMode::ScaleAspectFit);
    root->addSubview(view);
    EXPECT_EQ(at(20, 5), white);
    EXPECT_EQ(at(20, 20), red);
    EXPECT_EQ(at(20, 35), white);

    view->setContentMode(UIViewContentMode::ScaleAspectFill);
    view->setClipsToBounds(true);
    rerender();
    EXPECT_EQ(at(20, 5), red);
    EXPECT_EQ(at(45, 20), white);
}

TEST_F(ViewRendererTest, WhatDrawRectDrewIsKeptUntilTheViewAsksAgain)
{
    auto view = DrawingView::make(CGRectMake(0, 0, 20, 20));
    root->addSubview(view);
    EXPECT_EQ(at(10, 10), blue);
    rerender();
    at(0, 0);
    EXPECT_EQ(view->draws, 1);
    view->setNeedsDisplay();
    rerender();
    at(0, 0);
    EXPECT_EQ(view->draws, 2);

    // Resized, the drawing is stretched; under Redraw it is drawn again. Another scale draws again.
    view->setFrame(CGRectMake(0, 0, 40, 40));
    rerender();
    EXPECT_EQ(at(30, 30), blue);
    EXPECT_EQ(view->draws, 2);
    view->setContentMode(UIViewContentMode::Redraw);
    view->setFrame(CGRectMake(0, 0, 30, 30));
    rerender();
    at(0, 0);
    EXPECT_EQ(view->draws, 3);
    at(0, 0, 2);
    EXPECT_EQ(view->draws, 4);
}

// A rasterized subtree is drawn once and then shown from its bitmap wherever the layer moves, until the flag goes
// off or the size changes.
TEST_F(ViewRendererTest, ARasterizedLayerShowsItsBitmapUntilTheFlagGoesOff)
{
    auto screen = UIView::make(CGRectMake(0, 0, 40, 40));
    auto drawing = DrawingView::make(CGRectMake(0, 0, 20, 20));
    auto inner = box(CGRectMake(20, 20, 20, 20), UIColor::colorWithRGB255(255, 0, 0));
    screen->addSubview(drawing);
    screen->addSubview(inner);
    root->addSubview(screen);
    screen->layer().setShouldRasterize(true);
    EXPECT_EQ(at(30, 30), red);

    inner->setBackgroundColor(UIColor::colorWithRGB255(0, 255, 0));
    drawing->setNeedsDisplay();
    screen->setFrame(CGRectMake(50, 50, 40, 40));
    rerender();
    EXPECT_EQ(at(80, 80), red) << "the kept bitmap, moved with the layer";
    EXPECT_EQ(at(55, 55), blue);
    EXPECT_EQ(drawing->draws, 1);

    screen->layer().setShouldRasterize(false);
    rerender();
    EXPECT_EQ(at(80, 80), green);
    EXPECT_EQ(drawing->draws, 2);

    screen->layer().setShouldRasterize(true);
    rerender();
    at(0, 0);
    inner->setBackgroundColor(UIColor::colorWithRGB255(255, 0, 0));
    screen->setFrame(CGRectMake(50, 50, 30, 30));
    rerender();
    EXPECT_EQ(at(75, 75), red) << "a new size draws the subtree again";
}

TEST_F(ViewRendererTest, ShadowsFollowWhatTheLayerDraws)
{
    auto caster = box(CGRectMake(20, 20, 40, 40), UIColor::blackColor());
    caster->layer().setShadowOpacity(1);
    caster->layer().setShadowRadius(0);
    caster->layer().setShadowOffset({ 0, 10 });
    caster->layer().setShadowColor(UIColor::redColor());
    root->addSubview(caster);
    EXPECT_EQ(at(40, 65), red);
    EXPECT_EQ(at(40, 75), white);
    EXPECT_EQ(at(40, 40), (CGPixel { 0, 0, 0, 255 }));

    caster->layer().setShadowRadius(4);
    rerender();
    CGPixel soft = at(40, 70);
    EXPECT_GT(soft.green, 0);
    EXPECT_LT(soft.green, 255);
}

TEST_F(ViewRendererTest, TextIsDrawnInItsColourInsideTheLabel)
{
    auto label = UILabel::make(CGRectMake(0, 0, 100, 40));
    label->setText("MMMM");
    label->setTextColor(UIColor::redColor());
    root->addSubview(label);
    int reddish = 0;
    for (int x = 0; x < 100; ++x) {
        CGPixel pixel = at(x, 20);
        if (pixel.red == 255 && pixel.green < 128)
            reddish++;
        EXPECT_EQ(at(x, 2), white);
    }
    EXPECT_GT(reddish, 10);
}

TEST_F(ViewRendererTest, LayersAreShownAtTheirPresentationValues)
{
    installSeam(std::make_shared<HidingSeam>());
    auto view = box(CGRectMake(0, 0, 50, 50), UIColor::redColor());
    root->addSubview(view);
    EXPECT_EQ(at(10, 10), red);
    auto owner = std::make_shared<int>(0);
    view->layer().addAnimation(
        std::shared_ptr<CAAnimation>(owner, reinterpret_cast<CAAnimation*>(owner.get())), "fade");
    rerender();
    EXPECT_EQ(at(10, 10), white);

    // A transition snapshot is drawn over the layer at its own opacity.
    view->layer().removeAllAnimations();
    view->layer().setTransitionSnapshot(solidPicture(50, 50, blue));
    view->layer().setTransitionSnapshotOpacity(1);
    rerender();
    EXPECT_EQ(at(10, 10), blue);
}

TEST_F(ViewRendererTest, NothingToShowGivesNoPicture)
{
    auto empty = UIView::make(CGRectMake(0, 0, 0, 10));
    EXPECT_EQ(ViewRenderer::imageOfView(*empty, 1), nullptr);
    EXPECT_EQ(ViewRenderer::imageOfView(*root, -1), nullptr);
    EXPECT_EQ(ViewRenderer::imageOfView(*root, std::numeric_limits<double>::quiet_NaN()), nullptr);
    auto huge = box(CGRectMake(-1e12, -1e12, 2e12, 2e12), UIColor::redColor());
    huge->layer().setCornerRadius(1e9);
    root->addSubview(huge);
    EXPECT_EQ(at(50, 50), red);
}

}

TEST_F(ViewRendererTest, PicturesShownMuchSmallerAreAveragedAtEverySizeTheyAreShownAt)
{
    // One-pixel black and white columns: any sampling short of averaging shows stripes or a wrong grey.
    std::vector<uint8_t> bytes(size_t(1600) * 800 * 4);
    for (size_t i = 0; i < bytes.size(); i += 4) {
        uint8_t v = ((i / 4) % 1600) % 2 ? 255 : 0;
        bytes[i] = bytes[i + 1] = bytes[i + 2] = v;
        bytes[i + 3] = 255;
    }
    auto stripes
        = UIImage::make(CGImage::make(1600, 800, 8, 32, 1600 * 4, kCGBitmapInfoNativeOpaque, std::move(bytes)));
    ASSERT_NE(stripes, nullptr);
    auto view = UIImageView::make(CGRectMake(0, 0, 100, 50));
    view->setImage(stripes);
    root->addSubview(view);
    for (CGSize shown :
        { CGSizeMake(100, 50), CGSizeMake(100, 50), CGSizeMake(37, 18.5), CGSizeMake(800, 400), CGSizeMake(100, 50) }) {
        view->setFrame({ CGPointZero, shown });
        rerender();
        for (int x : { 1, int(shown.width / 2), int(shown.width) - 2 }) {
            x = std::min(x, 98);
            CGPixel pixel = at(x, int(std::min(shown.height / 2, 98.0)));
            EXPECT_NEAR(pixel.red, 128, 3) << shown.width << " at " << x;
            EXPECT_EQ(pixel.red, pixel.blue);
        }
    }
}
