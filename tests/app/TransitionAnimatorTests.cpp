#include "app/TransitionAnimator.h"

#include "platform/ui/CALayer.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIView.h"
#include "platform/ui/UIViewController.h"
#include "platform/ui/UIWindow.h"
#include "tests/support/ui/UIHarness.h"

#include <gtest/gtest.h>

namespace {

class TransitionAnimatorTest : public NavigationStackTest {
protected:
    void SetUp() override
    {
        NavigationStackTest::SetUp();
        navigation->pushViewController(searching, false);
        ui->drain();
    }

    std::shared_ptr<UIViewController> searching { UIViewController::make() };
    std::shared_ptr<UIViewController> editor { UIViewController::make() };
};

TEST_F(TransitionAnimatorTest, ReplaceTakesTheOldControllerOutOfTheStackWithOrWithoutAnimation)
{
    for (bool animated : { false, true }) {
        navigation->setViewControllers({ root, searching });
        ui->drain();
        TransitionAnimator::replaceController(searching, editor, animated);
        EXPECT_EQ(navigation->viewControllers(), (std::vector<std::shared_ptr<UIViewController>> { root, editor }));
        EXPECT_EQ(navigation->isInTransition(), animated);
        ui->advance(0.25);
        EXPECT_FALSE(navigation->isInTransition());
        EXPECT_EQ(navigation->delegate(), nullptr);
        EXPECT_EQ(editor->view()->window(), ui->windowPointer());
        EXPECT_EQ(searching->viewIfLoaded()->window(), nullptr);
        for (auto& subview : navigation->view()->subviews())
            EXPECT_EQ(dynamic_cast<UIImageView*>(subview.get()), nullptr) << animated;

        navigation->popViewControllerAnimated(false);
        EXPECT_EQ(navigation->topViewController(), root);
        navigation->setViewControllers({ root });
    }
}

TEST_F(TransitionAnimatorTest, TheOldBarDissolvesOverTheLiveOneForTheDuration)
{
    auto animator = TransitionAnimator::make(searching);
    EXPECT_DOUBLE_EQ(animator->duration(), 0.2);
    auto snapshot = animator->navigationBarSnapshot();
    ASSERT_NE(snapshot, nullptr);
    ASSERT_NE(snapshot->image(), nullptr);
    double band = CGRectGetMaxY(navigation->navigationBar()->frame()) + 0.5;
    EXPECT_EQ(snapshot->frame(), CGRectMake(0, 0, ui->window().bounds().size.width, band));

    EXPECT_EQ(animator->navigationControllerAnimationControllerForOperation(
                  *navigation, UINavigationControllerOperation::Pop, *searching, *root),
        nullptr);
    EXPECT_EQ(snapshot->superview(), nullptr);

    navigation->setDelegate(animator);
    navigation->pushViewController(editor, true);
    EXPECT_EQ(snapshot->superview(), navigation->view());
    EXPECT_EQ(navigation->view()->subviews().back(), snapshot);
    ui->advance(0.1);
    double shownAlpha = snapshot->layer().presentationState().opacity;
    EXPECT_GT(shownAlpha, 0);
    EXPECT_LT(shownAlpha, 1);
    EXPECT_TRUE(navigation->isInTransition());
    ui->advance(0.15);
    EXPECT_EQ(snapshot->superview(), nullptr);
    EXPECT_FALSE(navigation->isInTransition());
    EXPECT_EQ(navigation->delegate(), nullptr);
}

}
