#include "browser/IconTitleView.h"

#include "app/App.h"
#include "app/ProgressView.h"
#include "browser/IndicatorView.h"
#include "platform/ui/NSLayoutConstraint.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UIScrollView.h"
#include "tests/support/ui/UIHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

const std::vector<std::string> fourEngines { "google", "bing", "yandex", "tineye" };

// The browser's pieces without the browser: a 395-point pager of `pages` pages, a progress bar at the window's left
// edge, and a title view over them, at the top left of the window.
class IconTitleViewTest : public UIHarnessTest {
protected:
    void build(const std::vector<std::string>& tags)
    {
        pager = UIScrollView::make(CGRectMake(0, 100, 395, 400));
        pager->setPagingEnabled(true);
        pager->setContentSize(CGSizeMake(395 * tags.size(), 400));
        ui->rootView()->addSubview(pager);
        progress = ProgressView::make(CGRectMake(0, 41.5, 375, 2.5));
        ui->rootView()->addSubview(progress);
        title = IconTitleView::make(
            pager, [this](int64_t page) { changes.push_back(page); }, progress, tags);
        ui->rootView()->addSubview(title);
        ui->rootView()->layoutIfNeeded();
    }

    void TearDown() override
    {
        if (title)
            title->invalidate();
        UIHarnessTest::TearDown();
    }

    double indicatorLeft()
    {
        ui->rootView()->layoutIfNeeded();
        return title->indicator()->frame().origin.x + title->indicatorBounds()->frame().origin.x;
    }

    std::shared_ptr<UIScrollView> pager;
    std::shared_ptr<ProgressView> progress;
    std::shared_ptr<IconTitleView> title;
    std::vector<int64_t> changes;
};

}

TEST_F(IconTitleViewTest, FourEnginesMakeA208By44TitleWithTheIndicatorUnderTheFirstIcon)
{
    build(fourEngines);
    EXPECT_EQ(title->bounds().size, CGSizeMake(208, 44));
    ASSERT_EQ(title->icons().size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(title->icons()[i]->frame(), CGRectMake(52.0 * i, 8, 52, 28)) << i;
        EXPECT_TRUE(title->icons()[i]->isUserInteractionEnabled());
    }
    EXPECT_EQ(title->firstIcon(), title->icons().front());
    EXPECT_EQ(title->indicatorBounds()->frame(), CGRectMake(12, 41.5, 184, 2.5));
    EXPECT_TRUE(title->indicatorBounds()->clipsToBounds());
    EXPECT_EQ(title->indicator()->frame(), CGRectMake(0, 0, 28, 2.5));
    EXPECT_EQ(title->indicator()->whiteOverlay()->frame(), CGRectMake(0, 0.5, 28, 1.5));
    EXPECT_EQ(title->indicator()->whiteOverlay()->alpha(), 0);
    EXPECT_EQ(title->indicator()->alpha(), 1);
}

TEST_F(IconTitleViewTest, OneEngineGetsAnIconThatIgnoresTapsAndNoIndicator)
{
    build({ "google" });
    ASSERT_EQ(title->icons().size(), 1u);
    EXPECT_FALSE(title->firstIcon()->isUserInteractionEnabled());
    EXPECT_EQ(title->indicator()->alpha(), 0);
    EXPECT_EQ(title->bounds().size, CGSizeMake(52, 44));
    ui->tap(*title->firstIcon());
    EXPECT_TRUE(changes.empty());
}

TEST_F(IconTitleViewTest, IndicatorFollowsThePagerContinuously)
{
    build(fourEngines);
    struct Case {
        double offset;
        double left;
    };
    // The indicator is centred under icon i at page i: 12 + i x 52; half-way between pages it is half-way between.
    const Case cases[] = { { 0, 12 }, { 197.5, 38 }, { 395, 64 }, { 790, 116 }, { 1185, 168 } };
    for (const auto& test : cases) {
        pager->setContentOffset(CGPointMake(test.offset, 0));
        EXPECT_DOUBLE_EQ(indicatorLeft(), test.left) << test.offset;
        CGRect icon = title->icons()[static_cast<size_t>(test.offset / 395)]->frame();
        if (std::fmod(test.offset, 395) == 0) {
            EXPECT_DOUBLE_EQ(indicatorLeft() + 14, CGRectGetMidX(icon)) << test.offset;
        }
    }

    // A pager without width leaves the indicator where it is.
    pager->setFrame(CGRectMake(0, 100, 0, 400));
    pager->setContentOffset(CGPointMake(10, 0));
    EXPECT_DOUBLE_EQ(indicatorLeft(), 168);
}

TEST_F(IconTitleViewTest, PagerMovedBeforeTheTitlesFirstLayoutStillPlacesTheIndicator)
{
    pager = UIScrollView::make(CGRectMake(0, 100, 395, 400));
    pager->setContentSize(CGSizeMake(395 * 4, 400));
    title = IconTitleView::make(pager, nullptr, nullptr, fourEngines);
    pager->setContentOffset(CGPointMake(790, 0));
    ui->rootView()->addSubview(title);
    EXPECT_DOUBLE_EQ(indicatorLeft(), 116);
}

TEST_F(IconTitleViewTest, TapOnAnIconChangesThePageAndScrollsThereAndTheCurrentOneScrollsNowhere)
{
    build(fourEngines);
    ui->tap(*title->icons()[2]);
    EXPECT_EQ(changes, (std::vector<int64_t> { 2 }));
    ui->advance(1);
    EXPECT_EQ(pager->contentOffset(), CGPointMake(790, 0));
    EXPECT_DOUBLE_EQ(indicatorLeft(), 116);

    ui->tap(*title->icons()[2]);
    ui->advance(1);
    EXPECT_EQ(changes, (std::vector<int64_t> { 2, 2 }));
    EXPECT_EQ(pager->contentOffset(), CGPointMake(790, 0));
}

TEST_F(IconTitleViewTest, WhiteLineShowsWhileTheProgressBarReachesUnderTheIndicator)
{
    build(fourEngines);
    const auto& line = title->indicator()->whiteOverlay();
    // The indicator starts 12 points from the window's left edge: a bar of 10 of 375 points stops short of it.
    progress->setProgress(10.0f / 375);
    ui->advance(0.1);
    EXPECT_EQ(line->alpha(), 0) << "short of the indicator";
    progress->setProgress(0.2f);
    ui->advance(0.1);
    EXPECT_EQ(line->alpha(), 1) << "grown past its left edge";
    progress->setProgress(0.0f);
    ui->advance(0.1);
    EXPECT_EQ(line->alpha(), 0) << "a load that started again";
    progress->setProgress(0.2f);
    ui->advance(0.1);
    progress->setProgress(5.0f / 375);
    ui->advance(0.1);
    EXPECT_EQ(line->alpha(), 0) << "shrunk back short of the indicator";

    progress->setProgress(0.5f);
    ui->advance(0.1);
    ASSERT_EQ(line->alpha(), 1);
    progress->setProgress(1.0f);
    ui->advance(2);
    EXPECT_EQ(line->alpha(), 0) << "the bar faded out";

    title->invalidate();
    progress->setProgress(0.5f);
    ui->advance(0.1);
    EXPECT_EQ(line->alpha(), 0) << "no longer watching";
}

class IconTitleViewScreenshotTest : public NavigationStackTest { };

TEST_F(IconTitleViewScreenshotTest, TitleInTheNavigationBarShowsTheFourEnginesWithTheIndicatorUnderTheSecond)
{
    auto pager = UIScrollView::make(CGRectMake(0, 0, 395, 400));
    pager->setPagingEnabled(true);
    pager->setContentSize(CGSizeMake(395 * 4, 400));
    root->view()->addSubview(pager);
    auto progress = App::progressBarForNavigationController(*navigation);
    auto title = IconTitleView::make(pager, nullptr, progress, fourEngines);
    root->navigationItem()->setTitleView(title);
    pager->setContentOffset(CGPointMake(395, 0));
    progress->setProgress(0.5f);
    ui->advance(1);

    auto shot = ui->screenshot();
    ASSERT_TRUE(shot);
    CGRect indicator = title->indicator()->convertRectToView(title->indicator()->bounds(), nullptr);
    CGRect firstIcon = title->firstIcon()->convertRectToView(title->firstIcon()->bounds(), nullptr);
    EXPECT_EQ(indicator.size, CGSizeMake(28, 2.5));
    EXPECT_DOUBLE_EQ(CGRectGetMidX(indicator), CGRectGetMidX(firstIcon) + 52);
    // The indicator is the tint colour, with the white line through it while the bar runs under it.
    CGPixel edge = UIHarness::pixelAt(*shot, CGPointMake(indicator.origin.x + 14, indicator.origin.y + 0.25));
    CGPixel middle = UIHarness::pixelAt(*shot, CGPointMake(indicator.origin.x + 14, indicator.origin.y + 1.5));
    EXPECT_LT(edge.red, 60);
    EXPECT_GT(edge.blue, 200);
    EXPECT_GT(middle.red, 230);
    ASSERT_TRUE(ui->writeScreenshot(std::string(ZORVANTA_SCREENSHOT_DIR) + "/browser-title-view.png"));
    title->invalidate();
}
