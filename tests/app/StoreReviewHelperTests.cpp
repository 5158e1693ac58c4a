#include "app/App.h"
#include "app/StoreReviewHelper.h"

#include "platform/foundation/NSUserDefaults.h"
#include "platform/ui/SKStoreReviewController.h"
#include "platform/ui/UIButton.h"
#include "tests/support/ScratchDirectory.h"
#include "tests/support/ui/UIHarness.h"

#include <gtest/gtest.h>

namespace {

constexpr double day = 24 * 3600.0;

// A fresh store and review record for each case, on a phone window, with a date the case moves itself.
class StoreReviewTest : public UIHarnessTest {
protected:
    void SetUp() override
    {
        App::resetUserDefaultsForTesting();
        UIHarnessTest::SetUp();
        SKStoreReviewController::setDateSource([this] { return now; });
    }

    void TearDown() override
    {
        if (auto panel = SKStoreReviewController::presentedPanel())
            panel->removeFromSuperview();
        SKStoreReviewController::setDateSource(nullptr);
        UIHarnessTest::TearDown();
        App::resetUserDefaultsForTesting();
    }

    // Counts one appearance of the browser the way the browser does, and answers whether a panel came up.
    bool browserAppears()
    {
        StoreReviewHelper::incrementCounter();
        StoreReviewHelper::checkAndAskForReview();
        auto panel = SKStoreReviewController::presentedPanel();
        if (!panel)
            return false;
        ui->tap(*ui->viewWithAccessibilityIdentifier("StoreReviewNotNow"));
        EXPECT_FALSE(SKStoreReviewController::presentedPanel());
        return true;
    }

    ScratchDirectory scratch;
    double now { 1.8e9 };
};

}

TEST_F(StoreReviewTest, CounterStartsAtZeroAndAsksAtTheSixthAndEveryThirtiethCount)
{
    EXPECT_EQ(App::userDefaults()->integerForKey(StoreReviewHelper::counterKey), 0);
    std::vector<int64_t> asked;
    for (int64_t count = 1; count <= 90; ++count) {
        now += 200 * day; // far enough apart that the platform never declines
        if (browserAppears())
            asked.push_back(count);
    }
    EXPECT_EQ(asked, (std::vector<int64_t> { 6, 30, 60, 90 }));
    EXPECT_EQ(App::userDefaults()->integerForKey(StoreReviewHelper::counterKey), 90);
}

TEST_F(StoreReviewTest, PlatformShowsThePromptAtMostThreeTimesInAYear)
{
    std::vector<bool> shown;
    for (int request = 0; request < 5; ++request) {
        now += 10 * day;
        StoreReviewHelper::requestReview();
        shown.push_back(SKStoreReviewController::presentedPanel() != nullptr);
        if (auto panel = SKStoreReviewController::presentedPanel())
            ui->tap(*ui->viewWithAccessibilityIdentifier("StoreReviewNotNow"));
    }
    EXPECT_EQ(shown, (std::vector<bool> { true, true, true, false, false }));

    // A year after the first prompt one place is free again, and the rule holds across processes.
    now += 336 * day;
    SKStoreReviewController::requestReview();
    EXPECT_TRUE(SKStoreReviewController::presentedPanel());
    auto dates = NSUserDefaults::make(SKStoreReviewController::recordSuiteName)
                     ->arrayForKey(SKStoreReviewController::promptDatesKey);
    ASSERT_TRUE(dates);
    EXPECT_EQ(dates->size(), 2u) << "the two dates older than a year are forgotten";
}

TEST_F(StoreReviewTest, PanelNeverBlocksTheScreenBelowAndKeepsTheRating)
{
    int taps = 0;
    auto below = UIButton::make(CGRectMake(0, 100, 375, 100));
    below->addTarget([&](UIControl&, UIEvent*) { ++taps; }, UIControlEventTouchUpInside);
    ui->rootView()->addSubview(below);

    SKStoreReviewController::requestReview();
    auto panel = SKStoreReviewController::presentedPanel();
    ASSERT_TRUE(panel);
    SKStoreReviewController::requestReview();
    EXPECT_EQ(SKStoreReviewController::presentedPanel(), panel) << "one panel at a time";
    ui->tap(CGPointMake(180, 150));
    EXPECT_EQ(taps, 1);
    EXPECT_TRUE(SKStoreReviewController::presentedPanel());

    ui->tap(*ui->viewWithAccessibilityIdentifier("StoreReviewStar4"));
    EXPECT_FALSE(SKStoreReviewController::presentedPanel());
    EXPECT_EQ(NSUserDefaults::make(SKStoreReviewController::recordSuiteName)
                  ->integerForKey(SKStoreReviewController::lastRatingKey),
        4);

    now += 100 * day;
    SKStoreReviewController::requestReview();
    ASSERT_TRUE(SKStoreReviewController::presentedPanel());
    ui->advance(SKStoreReviewController::panelLifetime + 1);
    EXPECT_FALSE(SKStoreReviewController::presentedPanel()) << "an unanswered panel leaves by itself";
}
