#include "widget/TodayViewController.h"

#include "platform/foundation/NSURL.h"
#include "platform/graphics/UIImage.h"
#include "platform/services/NCWidgetExtensionContext.h"
#include "platform/ui/CALayer.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIVibrancyEffect.h"
#include "platform/ui/UIVisualEffectView.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ui/UIHarness.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// The row a widget gets in the Today view, as wide as the given screen.
DeviceProfile widgetRow(double width, UIUserInterfaceIdiom idiom)
{
    return { idiom == UIUserInterfaceIdiom::Pad ? "ipad widget" : "phone widget", { width, 110 }, 2, {}, idiom };
}

// A widget in the harness's window, with the widget host's context and an opener that keeps what it is handed.
class TodayWidget {
public:
    explicit TodayWidget(DeviceProfile profile)
        : ui(std::move(profile))
    {
        UIApplication::sharedApplication()->setURLOpener([this](const NSURL& url) {
            opened.push_back(url.absoluteString());
            return true;
        });
        widget->setExtensionContext(NCWidgetExtensionContext::make());
        ui.window().setRootViewController(widget);
        ui.drain();
    }
    ~TodayWidget()
    {
        ui.window().setRootViewController(nullptr);
        UIApplication::sharedApplication()->setURLOpener(nullptr);
    }

    UIHarness ui;
    std::shared_ptr<TodayViewController> widget { TodayViewController::make() };
    std::vector<std::string> opened;
};

class TodayViewControllerTests : public MainRunLoopTest { };

TEST_F(TodayViewControllerTests, TilesSpreadEvenlyOverTheWidthAtTheRowsMiddleWithTheIdiomsSize)
{
    struct Case {
        DeviceProfile profile;
        double side;
        double fontSize;
        std::vector<double> xs;
        double y;
    };
    const std::vector<Case> cases {
        { widgetRow(320, UIUserInterfaceIdiom::Phone), 60, 13, { 16, 92, 168, 244 }, 25 },
        { widgetRow(400, UIUserInterfaceIdiom::Pad), 76, 14, { 19.2, 114.4, 209.6, 304.8 }, 17 },
        // Too narrow for the row: the gap goes negative and the tiles overlap, nothing is clamped.
        { widgetRow(200, UIUserInterfaceIdiom::Phone), 60, 13, { -8, 44, 96, 148 }, 25 },
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.profile.name + " " + std::to_string(item.profile.size.width));
        TodayWidget today(item.profile);
        auto& widget = *today.widget;
        EXPECT_EQ(widget.iconWidth(), item.side);
        EXPECT_EQ(widget.fontSize(), item.fontSize);
        EXPECT_EQ(widget.preferredContentSize(), (CGSize { 0, item.side + 16 }));
        ASSERT_EQ(widget.buttonViews().size(), 4u);
        for (size_t index = 0; index < 4; ++index) {
            CGRect frame = widget.buttonViews()[index]->frame();
            EXPECT_NEAR(frame.origin.x, item.xs[index], 1e-9) << index;
            EXPECT_EQ(frame.origin.y, item.y);
            EXPECT_EQ(frame.size, (CGSize { item.side, item.side }));
        }
    }
}

TEST_F(TodayViewControllerTests, ANewSizeLaysTheTilesOutAgainAndTheRowHeightStaysFixed)
{
    TodayWidget today(widgetRow(320, UIUserInterfaceIdiom::Phone));
    today.widget->viewWillTransitionToSize({ 480, 300 });
    std::vector<double> xs;
    for (auto& tile : today.widget->buttonViews()) {
        xs.push_back(tile->frame().origin.x);
        EXPECT_EQ(tile->frame().origin.y, 25);
    }
    EXPECT_EQ(xs, (std::vector<double> { 48, 156, 264, 372 }));
}

TEST_F(TodayViewControllerTests, EachTileIsARoundedClippedVibrantButtonUnderItsCaption)
{
    TodayWidget today(widgetRow(320, UIUserInterfaceIdiom::Phone));
    auto& widget = *today.widget;
    EXPECT_EQ(widget.titles(), (std::vector<std::string> { "cam", "photos", "paste", "last" }));
    EXPECT_EQ(widget.commands(), (std::vector<std::string> { "camera", "cameraroll", "paste", "last" }));
    EXPECT_EQ(widget.view()->tintColor(), UIColor::clearColor());
    ASSERT_EQ(widget.buttons().size(), 4u);

    for (size_t index = 0; index < 4; ++index) {
        SCOPED_TRACE(index);
        auto& tile = widget.buttonViews()[index];
        EXPECT_EQ(tile->superview(), widget.view());
        EXPECT_EQ(tile->layer().cornerRadius(), 13);
        EXPECT_TRUE(tile->clipsToBounds());
        ASSERT_EQ(tile->subviews().size(), 2u);

        auto effectView = std::dynamic_pointer_cast<UIVisualEffectView>(tile->subviews()[0]);
        ASSERT_TRUE(effectView);
        EXPECT_EQ(effectView->frame(), CGRectMake(0, 0, 60, 60));
        auto vibrancy = std::dynamic_pointer_cast<UIVibrancyEffect>(effectView->effect());
        ASSERT_TRUE(vibrancy);
        EXPECT_TRUE(vibrancy->isWidgetEffect());

        auto& button = widget.buttons()[index];
        EXPECT_EQ(button->superview(), effectView->contentView());
        EXPECT_EQ(button->frame(), CGRectMake(0, 0, 60, 60));
        EXPECT_EQ(button->backgroundColor(), UIColor::colorWithWhite(0.925, 1));
        EXPECT_TRUE(button->backgroundImageForState(UIControlStateHighlighted));
        EXPECT_FALSE(button->backgroundImageForState(UIControlStateNormal));

        auto label = std::dynamic_pointer_cast<UILabel>(tile->subviews()[1]);
        ASSERT_TRUE(label);
        EXPECT_EQ(label->text(), widget.titles()[index]);
        EXPECT_EQ(label->textAlignment(), NSTextAlignment::Center);
        EXPECT_EQ(label->font(), UIFont::boldSystemFontOfSize(13));
        EXPECT_FALSE(label->isUserInteractionEnabled());
    }
}

TEST_F(TodayViewControllerTests, ATapOnATileOpensTheSchemesLinkForItsCommand)
{
    for (auto idiom : { UIUserInterfaceIdiom::Phone, UIUserInterfaceIdiom::Pad }) {
        TodayWidget today(widgetRow(idiom == UIUserInterfaceIdiom::Pad ? 768 : 375, idiom));
        // Taps land on the caption in the middle of the tile: it lets them through to the button.
        for (size_t index : { 2, 1, 0, 3 })
            today.ui.tap(*today.widget->buttonViews()[index]);
        today.ui.drain();
        EXPECT_EQ(today.opened,
            (std::vector<std::string> {
                "zorvanta://paste", "zorvanta://cameraroll", "zorvanta://camera", "zorvanta://last" }));
    }
}

TEST_F(TodayViewControllerTests, WithoutAContextATapOpensNothing)
{
    TodayWidget today(widgetRow(375, UIUserInterfaceIdiom::Phone));
    today.widget->setExtensionContext(nullptr);
    LogCapture log;
    today.ui.tap(*today.widget->buttonViews()[0]);
    today.ui.drain();
    EXPECT_TRUE(today.opened.empty());
    EXPECT_NE(log.text().find("zorvanta://camera"), std::string::npos) << log.text();
}

TEST_F(TodayViewControllerTests, AnUpdateAlwaysReportsNewDataAndAnyProposedMarginBecomesZero)
{
    TodayWidget today(widgetRow(375, UIUserInterfaceIdiom::Phone));
    std::vector<NCUpdateResult> results;
    for (int request = 0; request < 2; ++request)
        today.widget->widgetPerformUpdateWithCompletionHandler(
            [&](NCUpdateResult result) { results.push_back(result); });
    EXPECT_EQ(results, (std::vector<NCUpdateResult> { NCUpdateResult::NewData, NCUpdateResult::NewData }));

    for (UIEdgeInsets proposed : { UIEdgeInsetsZero, UIEdgeInsetsMake(0, 16, 0, 16), UIEdgeInsetsMake(8, 44, 39, 0),
             UIEdgeInsetsMake(-5, -5, -5, -5) })
        EXPECT_EQ(today.widget->widgetMarginInsetsForProposedMarginInsets(proposed), UIEdgeInsetsZero);
}

TEST_F(TodayViewControllerTests, TheScreenshotShowsFourLightRoundedTilesThatDarkenWhilePressed)
{
    TodayWidget today(widgetRow(375, UIUserInterfaceIdiom::Phone));
    today.ui.window().setBackgroundColor(UIColor::colorWithWhite(0.5, 1));
    auto shot = today.ui.screenshot();
    ASSERT_TRUE(shot);
    std::filesystem::create_directories(ZORVANTA_SCREENSHOT_DIR);
    today.ui.writeScreenshot(std::string(ZORVANTA_SCREENSHOT_DIR) + "/widget-phone.png");

    // The gap is (375 - 4 x 60) / 5 = 27: tiles at x 27, 114, 201, 288, y 25.
    const CGPixel background { 128, 128, 128, 255 };
    const CGPixel tile { 236, 236, 236, 255 };
    for (double x : { 27, 114, 201, 288 }) {
        SCOPED_TRACE(x);
        EXPECT_EQ(UIHarness::pixelAt(*shot, { x + 30, 30 }), tile);
        EXPECT_EQ(UIHarness::pixelAt(*shot, { x + 5, 80 }), tile);
        // Outside the rounded corner, and in the gap before the tile.
        EXPECT_EQ(UIHarness::pixelAt(*shot, { x + 1, 26 }), background);
        EXPECT_EQ(UIHarness::pixelAt(*shot, { x - 5, 55 }), background);
        // The caption's ink across the middle.
        bool hasInk = false;
        for (double dx = 0; dx < 60 && !hasInk; dx += 0.5)
            hasInk = UIHarness::pixelAt(*shot, { x + dx, 55 }).red < 100;
        EXPECT_TRUE(hasInk);
    }
    EXPECT_EQ(UIHarness::pixelAt(*shot, { 187, 5 }), background);
    EXPECT_EQ(UIHarness::pixelAt(*shot, { 187, 105 }), background);

    CGPoint pressed = CGPointMake(114 + 30, 30);
    today.ui.touchDown(1, pressed);
    auto pressedShot = today.ui.screenshot();
    today.ui.touchCancel(1);
    ASSERT_TRUE(pressedShot);
    CGPixel shade = UIHarness::pixelAt(*pressedShot, pressed);
    EXPECT_LT(shade.red, tile.red - 10);
    EXPECT_GT(shade.red, 180);
    EXPECT_EQ(UIHarness::pixelAt(*pressedShot, { 27 + 30, 30 }), tile);
    today.ui.drain();
    EXPECT_TRUE(today.opened.empty());
}

}
