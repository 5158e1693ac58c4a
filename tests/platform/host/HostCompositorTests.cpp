#include "platform/graphics/UIImage.h"
#include "platform/host/HeadlessHost.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIWindow.h"
#include "platform/web/UIWebView.h"
#include "platform/web/UIWebViewScrollView.h"
#include "tests/support/MainRunLoopTest.h"
#include "tests/support/ui/UIHarness.h"

namespace {

const UIColor red { 1, 0, 0, 1 };
const UIColor blue { 0, 0, 1, 1 };
const UIColor green { 0, 1, 0, 1 };

std::shared_ptr<UIView> coloredView(CGRect frame, UIColor color)
{
    auto view = UIView::make(frame);
    view->setBackgroundColor(color);
    return view;
}

bool isColor(const CGPixel& pixel, const UIColor& color)
{
    auto near = [](uint8_t channel, double value) { return std::abs(int(channel) - int(value * 255)) <= 2; };
    return near(pixel.red, color.red) && near(pixel.green, color.green) && near(pixel.blue, color.blue);
}

// A screen with a web view in a clipping container, a view below it and views above.
class HostCompositorTests : public MainRunLoopTest {
protected:
    void SetUp() override
    {
        MainRunLoopTest::SetUp();
        host = std::make_unique<HeadlessHost>();
        window = UIWindow::make(UIScreen::mainScreen()->bounds());
        window->setBackgroundColor(UIColor::whiteColor());
        window->makeKeyAndVisible();
        below = coloredView(CGRectMake(0, 0, 375, 100), blue);
        container = UIView::make(CGRectMake(0, 100, 300, 400));
        container->setClipsToBounds(true);
        webView = UIWebView::make(CGRectMake(-50, 0, 375, 500));
        webView->scrollView()->setContentInset(UIEdgeInsetsMake(20, 0, 10, 0));
        above = coloredView(CGRectMake(100, 300, 100, 100), red);
        window->addSubview(below);
        window->addSubview(container);
        container->addSubview(webView);
        window->addSubview(above);
    }
    void TearDown() override
    {
        window.reset();
        host.reset();
        UIApplication::sharedApplication()->resetForTesting();
        MainRunLoopTest::TearDown();
    }

    std::unique_ptr<HeadlessHost> host;
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UIView> below;
    std::shared_ptr<UIView> container;
    std::shared_ptr<UIWebView> webView;
    std::shared_ptr<UIView> above;
};

}

TEST_F(HostCompositorTests, APageGoesWhereTheWebViewsPageAreaShowsInsideItsClips)
{
    ASSERT_TRUE(host->displayFrame());
    const auto& placements = host->lastFrame()->webViews;
    ASSERT_EQ(placements.size(), 1u);
    EXPECT_EQ(placements[0].webView, webView);
    EXPECT_EQ(placements[0].pageRect, CGRectMake(-50, 120, 375, 470));
    EXPECT_EQ(placements[0].visibleRect, CGRectMake(0, 120, 300, 380));
    EXPECT_EQ(placements[0].alpha, 1);

    container->setAlpha(0.5);
    webView->setAlpha(0.5);
    ASSERT_TRUE(host->displayFrame());
    EXPECT_EQ(host->lastFrame()->webViews[0].alpha, 0.25);

    container->setHidden(true);
    ASSERT_TRUE(host->displayFrame());
    EXPECT_TRUE(host->lastFrame()->webViews.empty());
    EXPECT_FALSE(host->lastFrame()->overlay);
}

TEST_F(HostCompositorTests, TheOverlayHoldsWhatLiesAboveThePagesAndNothingBelow)
{
    auto alertWindow = UIWindow::make(CGRectMake(0, 600, 375, 67));
    alertWindow->setWindowLevel(UIWindowLevelAlert);
    alertWindow->setBackgroundColor(green);
    alertWindow->setHidden(false);
    ASSERT_TRUE(host->displayFrame());
    const auto& frame = *host->lastFrame();
    ASSERT_TRUE(frame.overlay);
    auto overlay = frame.overlay->image();

    EXPECT_TRUE(isColor(UIHarness::pixelAt(*overlay, { 150, 350 }), red));
    EXPECT_TRUE(isColor(UIHarness::pixelAt(*overlay, { 10, 640 }), green));
    EXPECT_EQ(UIHarness::pixelAt(*overlay, { 50, 50 }).alpha, 0);
    EXPECT_EQ(UIHarness::pixelAt(*overlay, { 50, 200 }).alpha, 0);
    auto base = frame.base->image();
    EXPECT_TRUE(isColor(UIHarness::pixelAt(*base, { 50, 50 }), blue));

    auto screen = HostCompositor::flatten(frame, [](CGBitmapContext& context, const WebViewPlacement& placement) {
        context.fillRect(placement.visibleRect, UIColor { 1, 1, 0, 1 });
    });
    EXPECT_TRUE(isColor(UIHarness::pixelAt(*screen, { 50, 200 }), UIColor(1, 1, 0, 1)));
    EXPECT_TRUE(isColor(UIHarness::pixelAt(*screen, { 150, 350 }), red));
    EXPECT_TRUE(isColor(UIHarness::pixelAt(*screen, { 340, 200 }), UIColor::whiteColor()));
}

TEST_F(HostCompositorTests, FramesAreComposedOnlyWhenSomethingShownChanged)
{
    ASSERT_TRUE(host->displayFrame());
    EXPECT_FALSE(host->displayFrame());
    int64_t composed = host->framesComposed();

    auto label = UILabel::make(CGRectMake(0, 0, 200, 40));
    window->addSubview(label);
    EXPECT_TRUE(host->displayFrame());
    EXPECT_FALSE(host->displayFrame());
    label->setText("changed");
    EXPECT_TRUE(host->displayFrame());
    webView->scrollView()->setContentInset(UIEdgeInsetsZero);
    EXPECT_TRUE(host->displayFrame());

    NSRunLoop::main().scheduleAfter(0.5, [&] { above->setBackgroundColor(blue); });
    host->advance(0.4);
    int64_t beforeTimer = host->framesComposed();
    host->advance(0.2);
    EXPECT_EQ(host->framesComposed(), beforeTimer + 1);
    EXPECT_TRUE(isColor(UIHarness::pixelAt(*host->screenshot(), { 150, 350 }), blue));
    EXPECT_EQ(host->framesComposed(), composed + 4);
}
