#include "app/HideableStatusBar.h"

#include "platform/ui/UIViewController.h"

#include <gtest/gtest.h>

namespace {

TEST(HideableStatusBarTest, FlagBelongsToOneControllerAndStartsVisible)
{
    auto camera = UIViewController::make();
    auto other = UIViewController::make();
    EXPECT_FALSE(HideableStatusBar::prefersStatusBarHidden(*camera));

    HideableStatusBar::setStatusBarHidden(*camera, true);
    EXPECT_TRUE(HideableStatusBar::statusBarHidden(*camera));
    EXPECT_TRUE(HideableStatusBar::prefersStatusBarHidden(*camera));
    EXPECT_FALSE(HideableStatusBar::prefersStatusBarHidden(*other));

    camera.reset();
    auto later = UIViewController::make();
    EXPECT_FALSE(HideableStatusBar::statusBarHidden(*later));
    HideableStatusBar::setStatusBarHidden(*other, false);
    EXPECT_FALSE(HideableStatusBar::statusBarHidden(*other));
}

}
