/*
 * Checks a button that shows the stored upload size as its title and four search engines' switches
 * as a column of dots. The fixture puts the button in a strip, and the tests then change user
 * defaults or the enabled state and read back titles, frames, layer colours and screenshot pixels.
 * Stored settings reach the button when it is built or when refresh() is called, while
 * setEnabled() recolours the dots by itself. One test applies only to the extension, where the
 * dots don't exist.
 */
#include "tests/search/SearchOptionsTest.h"

#include "platform/graphics/UIImage.h"
#include "platform/ui/CALayer.h"
#include "platform/ui/UILabel.h"
#include "search/SearchEngines.h"
#include "search/SizeButton.h"

#include <limits>

namespace {

class SizeButtonTest : public SearchOptionsTest {
protected:
    // In a strip like the editor's toolbar: 44 points high.
    void open()
    {
        // The strip's near-white background matters to the pixel test: it is what shows through an
        // unfilled dot.
        strip = UIView::make({ 0, 300, 375, 44 });
        strip->setBackgroundColor(UIColor::colorWithWhite(0.97));
        root->view()->addSubview(strip);
        button = SizeButton::initWithFrame({ 150, 0, 80, 44 });
        strip->addSubview(button);
        ui->advance(1);
    }

    // Top to bottom, in the same order as engineColors, so one index picks both a dot and its
    // engine's colour. In the extension these pointers are null.
    std::vector<std::shared_ptr<UIView>> dots() const
    {
        return { button->firstCircle(), button->secondCircle(), button->thirdCircle(), button->fourthCircle() };
    }

    std::shared_ptr<UIView> strip;
    std::shared_ptr<SizeButton> button;
};

const UIColor engineColors[] = { SearchEngines::googleColor(), SearchEngines::bingColor(), SearchEngines::yandexColor(),
    SearchEngines::tineyeColor() };

TEST(SearchEngines, ColoursAreTheEnginesOwnOpaqueColours)
{
    EXPECT_EQ(SearchEngines::googleColor(), UIColor::colorWithRed(66 / 255.0, 133 / 255.0, 246 / 255.0, 1));
    EXPECT_EQ(SearchEngines::bingColor(), UIColor::colorWithRed(1.0, 185 / 255.0, 0, 1));
    EXPECT_EQ(SearchEngines::yandexColor(), UIColor::colorWithRed(220 / 255.0, 22 / 255.0, 0, 1));
    EXPECT_EQ(SearchEngines::tineyeColor(), UIColor::colorWithRed(0.2, 110 / 255.0, 162 / 255.0, 1));
    // The literals pin the quotients as doubles: 66 / 255 for Google's red and 110 / 255 for
    // TinEye's green.
    EXPECT_DOUBLE_EQ(SearchEngines::googleColor().red, 0.25882352941176473);
    EXPECT_DOUBLE_EQ(SearchEngines::tineyeColor().green, 0.43137254901960786);
}

TEST_F(SizeButtonTest, TheTitleIsTheStoredUploadSize)
{
    open();
    EXPECT_EQ(button->titleForState(UIControlStateNormal), "320px");
    EXPECT_EQ(button->titleColorForState(UIControlStateNormal), App::tintColor());
    EXPECT_EQ(button->titleColorForState(UIControlStateDisabled), UIColor::grayColor());
    EXPECT_EQ(button->contentHorizontalAlignment(), UIControlContentHorizontalAlignment::Left);
    EXPECT_EQ(button->contentEdgeInsets(), (UIEdgeInsets { 0, 0, 0, 12 }));

    struct Case {
        int64_t stored;
        std::string title;
    };
    // The sign is dropped from the title (-60 gives "60px"), and a size the picker has no row for,
    // such as 777, is shown unrounded. The smallest 32-bit integer falls back to the default's
    // text.
    const Case cases[] = { { 999999, "Don't shrink" }, { 640, "640px" }, { -60, "60px" }, { 0, "0px" },
        { std::numeric_limits<int32_t>::min(), "320px" }, { 777, "777px" } };
    for (const Case& c : cases) {
        App::userDefaults()->setInteger("ShrinkImageMaximumSideSize", c.stored);
        // The title changes only when the button is told to look again.
        button->refresh();
        EXPECT_EQ(button->titleForState(UIControlStateNormal), c.title) << c.stored;
    }
}

TEST_F(SizeButtonTest, DotsStandInAColumnAtTheRightEdge)
{
    open();
    CGRect bounds = button->bounds();
    // Never compared: the first dot has no neighbour above it, so the gap check starts at index 1.
    double previousBottom = -1;
    for (size_t index = 0; index < 4; ++index) {
        CGRect frame = dots()[index]->frame();
        EXPECT_EQ(frame.size, CGSizeMake(6, 6)) << index;
        EXPECT_EQ(frame.origin.x + 6, bounds.size.width) << index;
        if (index > 0) {
            EXPECT_EQ(frame.origin.y - previousBottom, 3) << index;
        }
        previousBottom = frame.origin.y + frame.size.height;
        EXPECT_EQ(dots()[index]->layer().cornerRadius(), 3);
        EXPECT_EQ(dots()[index]->layer().borderWidth(), 1);
        EXPECT_FALSE(dots()[index]->isUserInteractionEnabled());
    }
    // Dots repeat every 6 + 3 = 9 points. In a 44-point button the second centre is at 22 - 5 =
    // 17, so the dots' tops are at 5, 14, 23 and 32 and the column ends at 38.
    EXPECT_EQ(dots()[1]->center().y, bounds.size.height / 2 - 5);
    // The title keeps clear of the dots.
    CGRect title = button->titleLabel()->frame();
    // The 12 is the right content inset: in an 80-point button the title ends by 68 and the dots
    // start at 74.
    EXPECT_LE(title.origin.x + title.size.width, bounds.size.width - 12);
}

// Each dot follows its engine's switch: filled while on, an empty ring while off; disabled, all rings go grey.
TEST_F(SizeButtonTest, DotsFollowTheEnginesAndTheEnabledState)
{
    // Written before open(), so the button must pick up the switch while being built, without a
    // refresh.
    App::userDefaults()->setBool(kZTBingEnabled, false);
    open();
    auto expectDots = [&](const std::vector<bool>& filled, bool enabled) {
        for (size_t index = 0; index < 4; ++index) {
            UIColor ring = enabled ? engineColors[index] : UIColor::grayColor();
            EXPECT_EQ(dots()[index]->layer().borderColor(), ring) << index;
            EXPECT_EQ(dots()[index]->backgroundColor(), filled[index] ? ring : UIColor::clearColor()) << index;
        }
    };
    expectDots({ true, false, true, true }, true);

    button->setEnabled(false);
    expectDots({ true, false, true, true }, false);
    // Still disabled, a refresh keeps the grey.
    App::userDefaults()->setBool(kZTGoogleEnabled, false);
    button->refresh();
    expectDots({ false, false, true, true }, false);

    // Google was switched off while the button was grey; enabling must bring back the colours with
    // that newer state, with no further refresh.
    button->setEnabled(true);
    expectDots({ false, false, true, true }, true);
    App::userDefaults()->setBool(kZTGoogleEnabled, true);
    App::userDefaults()->setBool(kZTBingEnabled, true);
    button->refresh();
    expectDots({ true, true, true, true }, true);
}

TEST_F(SizeButtonTest, TheButtonDrawsAsPNG)
{
    App::userDefaults()->setBool(kZTBingEnabled, false);
    open();
    ASSERT_TRUE(ui->writeScreenshot(screenshotPath("size-button")));
    auto image = ui->screenshot();
    // A null target view converts to window coordinates. The dots' centres are relative to the
    // button, so its origin is added before sampling the screenshot.
    CGPoint origin = button->convertPointToView(CGPointZero, nullptr);
    auto pixelOfDot = [&](size_t index) {
        return UIHarness::pixelAt(
            *image, { origin.x + dots()[index]->center().x, origin.y + dots()[index]->center().y });
    };
    // Google's dot is filled blue; Bing's middle shows the strip behind it.
    CGPixel google = pixelOfDot(0);
    EXPECT_GT(google.blue, 200);
    EXPECT_LT(google.red, 120);
    CGPixel bing = pixelOfDot(1);
    // Blue tells the two states apart: Bing's own colour has no blue, whereas the strip is about
    // 247 in every channel. Red is high in both.
    EXPECT_GT(bing.blue, 200);
    EXPECT_GT(bing.red, 200);
}

// The extension searches Google alone: no dots and no room kept for them.
TEST_F(SizeButtonTest, InTheExtensionTheButtonHasNoDots)
{
    if (!App::isExtension()) {
        // The string repeats this test's suite and name, so a rename has to change both. Returning
        // here keeps the checks below from running in the app, where the dots exist.
        expectToPassAsTheExtension("SizeButtonTest.InTheExtensionTheButtonHasNoDots", 1);
        return;
    }
    open();
    EXPECT_FALSE(button->firstCircle());
    EXPECT_FALSE(button->fourthCircle());
    EXPECT_EQ(button->subviews().size(), 3u);
    EXPECT_EQ(button->contentEdgeInsets(), UIEdgeInsets {});
    // Both calls normally recolour the dots, so here they must cope with having none.
    button->setEnabled(false);
    button->refresh();
    EXPECT_EQ(button->titleForState(UIControlStateNormal), "320px");
}

}
