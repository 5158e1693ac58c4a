#include "platform/ui/ProgressHUD.h"

#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "tests/support/ui/UIHarness.h"

#include <gtest/gtest.h>

namespace {

using ProgressHUDTest = UIHarnessTest;

TEST_F(ProgressHUDTest, ShowsOverTheViewWithASpinnerAndALabel)
{
    auto hud = ProgressHUD::showHUDAddedTo(ui->rootView(), true);
    hud->setLabelText("Searching...");
    ui->advance(ProgressHUD::fadeDuration);
    EXPECT_EQ(ProgressHUD::HUDForView(ui->rootView()), hud);
    EXPECT_EQ(hud->frame(), ui->rootView()->bounds());
    EXPECT_DOUBLE_EQ(hud->alpha(), 1);
    EXPECT_TRUE(hud->indicator()->isAnimating());
    auto texts = ui->visibleTexts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Searching..."), texts.end());
    // The box sits in the middle, the spinner above the label.
    EXPECT_DOUBLE_EQ(CGRectGetMidX(hud->box()->frame()), CGRectGetMidX(ui->rootView()->bounds()));
    EXPECT_LT(hud->indicator()->frame().origin.y, hud->label()->frame().origin.y);
}

TEST_F(ProgressHUDTest, ADelayedHideFollowsTheRunLoopClockAndRemovesTheHUD)
{
    auto hud = ProgressHUD::showHUDAddedTo(ui->rootView(), false);
    auto check = UIImageView::make(CGRectMake(0, 0, 37, 37));
    hud->setCustomView(check);
    hud->setMode(ProgressHUDMode::CustomView);
    hud->setLabelText("Cleared");
    int completions = 0;
    hud->setCompletionBlock([&] { ++completions; });
    hud->hide(true, 1.0);
    EXPECT_EQ(check->superview(), hud->box());
    EXPECT_FALSE(hud->indicator()->isAnimating());

    ui->advance(0.9);
    EXPECT_EQ(hud->superview(), ui->rootView());
    ui->advance(0.1);
    // Fading now.
    EXPECT_EQ(completions, 0);
    ui->advance(ProgressHUD::fadeDuration);
    EXPECT_EQ(hud->superview(), nullptr);
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(ProgressHUD::hideHUDForView(ui->rootView(), false));
}

TEST_F(ProgressHUDTest, ATapHidesItAtOnceWhenAskedAndCancelsTheDelayedHide)
{
    auto hud = ProgressHUD::showHUDAddedTo(ui->rootView(), false);
    int completions = 0;
    hud->setCompletionBlock([&] { ++completions; });
    hud->hide(true, 1.0);
    ui->tap(CGPointMake(30, 600));
    EXPECT_EQ(hud->superview(), ui->rootView());

    hud->setHidesWhenTapped(true);
    ui->tap(CGPointMake(30, 600));
    EXPECT_EQ(hud->superview(), nullptr);
    ui->advance(2);
    EXPECT_EQ(completions, 1);
}

TEST_F(ProgressHUDTest, ShowingAgainDuringTheFadeKeepsItShown)
{
    auto hud = ProgressHUD::make(ui->rootView());
    ui->rootView()->addSubview(hud);
    EXPECT_FALSE(hud->isShown());
    hud->show(false);
    hud->hide(true);
    ui->advance(0.1);
    hud->show(true);
    ui->advance(1);
    EXPECT_TRUE(hud->isShown());
    EXPECT_FALSE(hud->isHidden());
    EXPECT_DOUBLE_EQ(hud->alpha(), 1);
    EXPECT_TRUE(ProgressHUD::hideHUDForView(ui->rootView(), false));
    EXPECT_EQ(hud->superview(), nullptr);
}

}
