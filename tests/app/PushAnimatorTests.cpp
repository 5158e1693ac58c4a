#include "app/PushAnimator.h"

#include "app/PushAnimatorToViewController.h"
#include "platform/graphics/UIColor.h"
#include "platform/ui/CALayer.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIView.h"
#include "platform/ui/UIViewController.h"
#include "platform/ui/UIWindow.h"
#include "tests/support/ui/UIHarness.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

class SearchingScreen : public UIViewController, public PushAnimatorToViewController {
public:
    static std::shared_ptr<SearchingScreen> make() { return std::shared_ptr<SearchingScreen>(new SearchingScreen); }
    void touched() override { ++touches; }
    void didStartPushAnimations(double seconds) override { startedWith.push_back(seconds); }

    int touches { 0 };
    std::vector<double> startedWith;
};

class PushAnimatorTest : public NavigationStackTest {
protected:
    // The class operation's steps, keeping the animator to read its state.
    std::shared_ptr<PushAnimator> pushKeepingAnimator()
    {
        auto animator = PushAnimator::make();
        navigation->setDelegate(animator);
        navigation->pushViewController(screen, true);
        navigation->setDelegate(nullptr);
        return animator;
    }

    std::shared_ptr<UIView> wrapper() const { return ui->window().viewWithTag(123); }

    std::shared_ptr<SearchingScreen> screen { SearchingScreen::make() };
};

TEST_F(PushAnimatorTest, OnlyAnAnimatedPushOfAnAdoptingControllerUsesTheAnimator)
{
    struct Case {
        bool adopts;
        bool animated;
        bool expectsAnimator;
    };
    for (const Case& c : { Case { true, false, false }, Case { false, true, false }, Case { true, true, true } }) {
        std::shared_ptr<UIViewController> pushed
            = c.adopts ? std::shared_ptr<UIViewController>(SearchingScreen::make()) : UIViewController::make();
        PushAnimator::pushViewController(pushed, navigation, c.animated);
        EXPECT_EQ(navigation->delegate(), nullptr);
        EXPECT_EQ(navigation->topViewController(), pushed);
        EXPECT_EQ(navigation->isInTransition(), c.animated);
        EXPECT_EQ(wrapper() != nullptr, c.expectsAnimator) << c.adopts << c.animated;
        ui->advance(1);
        EXPECT_FALSE(navigation->isInTransition());
        EXPECT_EQ(pushed->view()->window(), ui->windowPointer());
        navigation->setViewControllers({ root });
        ui->drain();
    }
}

TEST_F(PushAnimatorTest, ProgressEndsAtTheTransitionDurationAndThePushAtTheAnimationDuration)
{
    auto animator = pushKeepingAnimator();
    EXPECT_DOUBLE_EQ(animator->duration(), 0.5);
    EXPECT_DOUBLE_EQ(animator->transitionDuration(), 0.35);
    EXPECT_EQ(screen->startedWith, std::vector<double> { 0.5 });
    auto container = screen->view()->superview()->superview();
    ASSERT_EQ(screen->view()->superview(), wrapper());
    auto below = root->view();
    auto& order = container->subviews();
    auto rootAt = std::find(order.begin(), order.end(), below);
    ASSERT_NE(rootAt, order.end());
    ASSERT_GE(order.end() - rootAt, 3);
    EXPECT_EQ(*(rootAt + 2), wrapper());
    EXPECT_EQ(ui->window().gestureRecognizers().size(), 1u);

    ui->advance(0.2);
    auto context = animator->context();
    ASSERT_NE(context, nullptr);
    EXPECT_GT(context->percentComplete(), 0.4);
    EXPECT_LT(context->percentComplete(), 1);
    EXPECT_FALSE(animator->finishedInteractiveTransition());
    EXPECT_TRUE(animator->fixedBackButtonAnimation());

    ui->advance(0.17);
    EXPECT_TRUE(animator->finishedInteractiveTransition());
    EXPECT_TRUE(navigation->isInTransition());

    ui->advance(0.15);
    EXPECT_FALSE(navigation->isInTransition());
    EXPECT_EQ(screen->view()->superview(), container);
    EXPECT_EQ(wrapper(), nullptr);
    EXPECT_TRUE(ui->window().gestureRecognizers().empty());
    EXPECT_EQ(screen->view()->frame(), container->bounds());
    EXPECT_EQ(screen->touches, 0);

    // The screen below comes back where it belongs, not where the push left it.
    navigation->popViewControllerAnimated(true);
    ui->advance(1);
    EXPECT_EQ(root->view()->frame(), container->bounds());
}

TEST_F(PushAnimatorTest, MidPushTheOldScreenIsVeiledAndTheNewOneCastsAShadow)
{
    root->view()->setBackgroundColor(UIColor::whiteColor());
    screen->view()->setBackgroundColor(UIColor::whiteColor());
    pushKeepingAnimator();
    ui->advance(0.05);
    double edge = wrapper()->layer().presentationState().frame().origin.x;
    ASSERT_GT(edge, 60);
    ASSERT_LT(edge, ui->window().bounds().size.width - 20);
    auto shot = ui->screenshot();
    ASSERT_NE(shot, nullptr);
    double y = 400;
    auto newScreen = UIHarness::pixelAt(*shot, CGPointMake(edge + 10, y));
    auto veiled = UIHarness::pixelAt(*shot, CGPointMake(edge - 40, y));
    auto shadowed = UIHarness::pixelAt(*shot, CGPointMake(edge - 1, y));
    EXPECT_EQ(newScreen.red, 255);
    EXPECT_LT(veiled.red, newScreen.red);
    EXPECT_LT(shadowed.red, veiled.red);

    // The old screen slides as a bitmap, and is itself again once the push is over.
    EXPECT_TRUE(root->view()->layer().shouldRasterize());
    ui->advance(1);
    EXPECT_FALSE(root->view()->layer().shouldRasterize());
}

TEST_F(PushAnimatorTest, TapOnTheNewScreenEndsThePushAndTellsItOnce)
{
    auto animator = pushKeepingAnimator();
    ui->advance(0.15);
    ui->tap(CGPointMake(ui->window().bounds().size.width - 10, 300));
    ui->advance(0.11);
    EXPECT_FALSE(navigation->isInTransition());
    EXPECT_EQ(screen->touches, 1);
    EXPECT_EQ(navigation->topViewController(), screen);
    EXPECT_EQ(wrapper(), nullptr);

    // The veil animation's end, or anyone else, running the finish steps again changes nothing.
    animator->finishBlock()();
    ui->advance(1);
    EXPECT_EQ(screen->touches, 1);
    EXPECT_EQ(navigation->topViewController(), screen);
    EXPECT_EQ(screen->view()->window(), ui->windowPointer());
    EXPECT_EQ(navigation->delegate(), nullptr);
}

TEST_F(PushAnimatorTest, TapBesideTheNewScreenLetsThePushRun)
{
    PushAnimator::pushViewController(screen, navigation, true);
    ui->advance(1.0 / 60);
    ui->tap(CGPointMake(5, 300));
    ui->advance(0.15);
    EXPECT_TRUE(navigation->isInTransition());
    ui->advance(0.5);
    EXPECT_FALSE(navigation->isInTransition());
    EXPECT_EQ(screen->touches, 0);
}

}
