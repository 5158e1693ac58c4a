#include "platform/ui/PopupPresentationController.h"

#include "platform/ui/CALayer.h"
#include "platform/ui/UIView.h"
#include "tests/support/ui/UIHarness.h"

#include <gtest/gtest.h>

namespace {

class PopupPresentationControllerTest : public UIHarnessTest {
protected:
    void SetUp() override
    {
        UIHarnessTest::SetUp();
        presenter = UIViewController::make();
        presenter->view()->setFrame(ui->window().bounds());
        ui->rootView()->addSubview(presenter->view());
        content = UIViewController::make();
        popup = PopupPresentationController::make(content);
        popup->setContentViewSize(CGSizeMake(300, 200));
        popup->setDragDismissDirections(PopupDragDirectionUp | PopupDragDirectionDown);
        popup->setDimmingTapHandler([this](CGPoint) {
            ++dimmingTaps;
            popup->fadeOutAndDismiss([this] { ++dismissals; });
        });
        ui->drain();
    }

    void TearDown() override
    {
        PopupPresentationController::appearance() = PopupAppearance {};
        UIHarnessTest::TearDown();
    }

    void show()
    {
        presenter->presentViewController(popup, true);
        ui->advance(1);
    }

    std::shared_ptr<UIViewController> presenter;
    std::shared_ptr<UIViewController> content;
    std::shared_ptr<PopupPresentationController> popup;
    int dimmingTaps = 0;
    int dismissals = 0;
};

TEST_F(PopupPresentationControllerTest, ShowsTheContentInARoundedCardOverTheDimmedScreen)
{
    PopupPresentationController::appearance().contentViewCornerRadius = 8;
    auto fromAppearance = PopupPresentationController::make(UIViewController::make());
    EXPECT_DOUBLE_EQ(fromAppearance->contentViewCornerRadius(), 8);

    popup->setContentViewCornerRadius(16);
    popup->setTransitionStyle(PopupTransitionStyle::Bounce);
    show();
    auto card = popup->contentContainer();
    EXPECT_EQ(card->frame(), CGRectMake(38, 234, 300, 200));
    EXPECT_DOUBLE_EQ(card->layer().cornerRadius(), 16);
    EXPECT_TRUE(card->clipsToBounds());
    EXPECT_EQ(content->view()->superview(), card);
    EXPECT_EQ(content->parentViewController(), popup);
    EXPECT_EQ(popup->dimmingView()->frame(), ui->window().bounds());

    popup->setShouldCenterVertically(false);
    ui->drain();
    EXPECT_LT(popup->contentContainer()->frame().origin.y, 234);
}

TEST_F(PopupPresentationControllerTest, ATapOnTheDimmingRunsTheHandlerWhichFadesThePopupOut)
{
    show();
    ui->tap(CGPointMake(187, 100));
    EXPECT_EQ(dimmingTaps, 1);
    // A tap on the card is not one on the dimming.
    ui->tap(CGPointMake(187, 333));
    EXPECT_EQ(dimmingTaps, 1);
    EXPECT_EQ(presenter->presentedViewController(), popup);
    ui->advance(PopupPresentationController::fadeDuration + 0.1);
    EXPECT_EQ(dismissals, 1);
    EXPECT_EQ(presenter->presentedViewController(), nullptr);
    EXPECT_EQ(popup->view()->window(), nullptr);
}

TEST_F(PopupPresentationControllerTest, DragsDismissOnlyFarEnoughAndInAnAllowedDirection)
{
    struct Case {
        const char* name;
        CGPoint to;
        bool dismisses;
    };
    for (const auto& test : std::vector<Case> {
             { "short drag down", CGPointMake(187, 373), false },
             { "sideways, not allowed", CGPointMake(347, 333), false },
             { "long drag down", CGPointMake(187, 493), true },
             { "long drag up", CGPointMake(187, 173), true },
         }) {
        SCOPED_TRACE(test.name);
        popup = PopupPresentationController::make(UIViewController::make());
        popup->setContentViewSize(CGSizeMake(300, 200));
        popup->setDragDismissDirections(PopupDragDirectionUp | PopupDragDirectionDown);
        show();
        CGRect rest = popup->contentContainer()->frame();
        ui->drag(CGPointMake(187, 333), test.to, 10, 0.6);
        ui->advance(1);
        EXPECT_EQ(presenter->presentedViewController() == nullptr, test.dismisses);
        if (!test.dismisses) {
            EXPECT_EQ(popup->contentContainer()->frame(), rest);
            popup->dismissViewControllerAnimated(false);
        }
    }
}

TEST_F(PopupPresentationControllerTest, APopupFadedOutShowsAgainWhenPresentedAgain)
{
    show();
    popup->fadeOutAndDismiss([this] { ++dismissals; });
    ui->advance(PopupPresentationController::fadeDuration + 0.1);
    ASSERT_EQ(presenter->presentedViewController(), nullptr);
    show();
    EXPECT_EQ(presenter->presentedViewController(), popup);
    EXPECT_DOUBLE_EQ(popup->view()->alpha(), 1);
    EXPECT_DOUBLE_EQ(popup->contentContainer()->alpha(), 1);
    ui->tap(CGPointMake(187, 100));
    ui->advance(PopupPresentationController::fadeDuration + 0.1);
    EXPECT_EQ(dismissals, 2);
}

TEST_F(PopupPresentationControllerTest, AFadeOutAskedWhileLeavingRunsItsCompletionWhenTheExitEnds)
{
    struct Case {
        const char* name;
        std::function<void()> leave;
        // The first exit's completion counts 1, the later call's 10.
        int expected;
    };
    const Case cases[] = {
        { "fading out", [&] { popup->fadeOutAndDismiss([this] { ++dismissals; }); }, 11 },
        { "dragged away", [&] { ui->drag(CGPointMake(187, 333), CGPointMake(187, 493), 10, 0.6); }, 10 },
    };
    for (auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        dismissals = 0;
        show();
        entry.leave();
        popup->fadeOutAndDismiss([this] { dismissals += 10; });
        ui->advance(1);
        EXPECT_EQ(presenter->presentedViewController(), nullptr);
        EXPECT_EQ(dismissals, entry.expected);
    }
}

}
