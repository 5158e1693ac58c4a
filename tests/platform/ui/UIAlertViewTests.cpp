#include "platform/ui/UIAlertView.h"

#include "platform/ui/AlertPanelView.h"
#include "platform/ui/UIAlertViewDelegate.h"
#include "platform/ui/UIButton.h"
#include "tests/support/ui/UIHarness.h"

#include <gtest/gtest.h>

namespace {

class RecordingDelegate : public UIAlertViewDelegate {
public:
    void alertViewClickedButtonAtIndex(UIAlertView&, int64_t index) override
    {
        calls.push_back("clicked " + std::to_string(index));
    }
    void alertViewWillDismissWithButtonIndex(UIAlertView&, int64_t index) override
    {
        calls.push_back("will " + std::to_string(index));
    }
    void alertViewDidDismissWithButtonIndex(UIAlertView& alert, int64_t index) override
    {
        calls.push_back("did " + std::to_string(index) + (alert.isVisible() ? " visible" : ""));
    }

    std::vector<std::string> calls;
};

class UIAlertViewTest : public UIHarnessTest {
protected:
    void SetUp() override
    {
        UIHarnessTest::SetUp();
        ui->window().makeKeyAndVisible();
    }

    std::shared_ptr<RecordingDelegate> delegate { std::make_shared<RecordingDelegate>() };
};

TEST_F(UIAlertViewTest, ATapTellsTheDelegateInOrderAndTheAlertLeavesTheWindow)
{
    auto alert = UIAlertView::make("No pictures in the Camera Roll!", std::nullopt, delegate, "OK", { "Retry" });
    EXPECT_EQ(alert->numberOfButtons(), 2);
    EXPECT_EQ(alert->cancelButtonIndex(), 0);
    EXPECT_EQ(alert->buttonTitleAtIndex(1), "Retry");
    EXPECT_EQ(alert->buttonTitleAtIndex(2), std::nullopt);
    alert->show();
    ui->advance(0.3);
    EXPECT_TRUE(alert->isVisible());
    EXPECT_EQ(alert->window().get(), &ui->window());

    ui->tap(*alert->panelView()->buttons()[1]);
    EXPECT_EQ(delegate->calls, (std::vector<std::string> { "clicked 1", "will 1" }));
    ui->advance(0.3);
    EXPECT_EQ(delegate->calls, (std::vector<std::string> { "clicked 1", "will 1", "did 1" }));
    EXPECT_EQ(alert->superview(), nullptr);
    EXPECT_FALSE(alert->isVisible());
}

TEST_F(UIAlertViewTest, ButtonIndexesFollowTheCancelButton)
{
    struct Case {
        std::optional<std::string> cancel;
        std::vector<std::string> others;
        int64_t cancelIndex;
        int64_t indexOfAdded;
    };
    for (const auto& test :
        std::vector<Case> { { "OK", {}, 0, 1 }, { std::nullopt, { "A", "B" }, -1, 2 }, { "Cancel", { "A" }, 0, 2 } }) {
        auto alert = UIAlertView::make("T", "M", delegate, test.cancel, test.others);
        EXPECT_EQ(alert->cancelButtonIndex(), test.cancelIndex);
        EXPECT_EQ(alert->addButtonWithTitle("Added"), test.indexOfAdded);
    }
}

TEST_F(UIAlertViewTest, DismissingInCodeSkipsTheClickAndAnAlertOutlivesItsDelegate)
{
    auto alert = UIAlertView::make("T", "M", delegate, "OK");
    alert->show();
    alert->show();
    EXPECT_EQ(ui->viewsOfType<UIAlertView>().size(), 1u);
    alert->dismissWithClickedButtonIndex(0, false);
    EXPECT_EQ(delegate->calls, (std::vector<std::string> { "will 0", "did 0" }));

    auto orphan = UIAlertView::make("T", std::nullopt, delegate, "OK");
    orphan->show();
    delegate.reset();
    std::weak_ptr<UIAlertView> weakOrphan = orphan;
    orphan.reset();
    ui->advance(0.3);
    ASSERT_FALSE(weakOrphan.expired());
    ui->tap(*weakOrphan.lock()->panelView()->buttons()[0]);
    ui->advance(1);
    EXPECT_TRUE(weakOrphan.expired());
}

}
