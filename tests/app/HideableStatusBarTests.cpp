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

// The window asks the controller itself; one that does not decide answers from its flag, one that decides keeps
// its own answer.
TEST(HideableStatusBarTest, ControllersThatDoNotDecideAnswerTheWindowFromTheFlag)
{
    struct AlwaysHidden : UIViewController {
        bool prefersStatusBarHidden() const override { return true; }
    };
    auto camera = UIViewController::make();
    auto decided = std::make_shared<AlwaysHidden>();
    HideableStatusBar::setStatusBarHidden(*camera, true);
    HideableStatusBar::setStatusBarHidden(*decided, false);
    EXPECT_TRUE(camera->prefersStatusBarHidden());
    EXPECT_TRUE(decided->prefersStatusBarHidden());
    HideableStatusBar::setStatusBarHidden(*camera, false);
    EXPECT_FALSE(camera->prefersStatusBarHidden());
    EXPECT_FALSE(UIViewController::make()->prefersStatusBarHidden());
}

}
