#include "platform/ui/UIAlertController.h"

#include "platform/foundation/NSData.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/AlertPanelView.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIPopoverPresentationController.h"
#include "tests/support/ui/UIHarness.h"

#include <gtest/gtest.h>

namespace {

class UIAlertControllerTest : public UIHarnessTest {
protected:
    void SetUp() override
    {
        UIHarnessTest::SetUp();
        presenter = UIViewController::make();
        presenter->view()->setFrame(ui->window().bounds());
        ui->rootView()->addSubview(presenter->view());
        ui->drain();
    }

    std::shared_ptr<UIAlertController> present(UIAlertControllerStyle style, std::vector<std::string> titles,
        std::vector<UIAlertActionStyle> styles, std::optional<std::string> title = "Title")
    {
        auto alert = UIAlertController::make(title, "Message", style);
        for (size_t index = 0; index < titles.size(); ++index) {
            alert->addAction(UIAlertAction::make(
                titles[index], styles[index], [this](UIAlertAction& action) { chosen.push_back(action.title()); }));
        }
        presenter->presentViewController(alert, true);
        ui->advance(0.5);
        return alert;
    }

    CGRect frameOf(const UIAlertController& alert, size_t index)
    {
        auto& button = *alert.panelView()->buttons().at(index);
        return button.convertRectToView(button.bounds(), nullptr);
    }

    std::shared_ptr<UIViewController> presenter;
    std::vector<std::string> chosen;
};

TEST_F(UIAlertControllerTest, TheTappedActionRunsOnceTheAlertHasGone)
{
    auto alert = present(UIAlertControllerStyle::Alert, { "One", "Cancel", "Two" },
        { UIAlertActionStyle::Default, UIAlertActionStyle::Cancel, UIAlertActionStyle::Destructive });
    ASSERT_EQ(presenter->presentedViewController(), alert);
    ASSERT_EQ(alert->actions().size(), 3u);
    EXPECT_EQ(alert->actions()[2]->title(), "Two");

    ui->tap(*alert->panelView()->buttons()[2]);
    EXPECT_TRUE(chosen.empty());
    ui->advance(0.5);
    EXPECT_EQ(chosen, std::vector<std::string> { "Two" });
    EXPECT_EQ(presenter->presentedViewController(), nullptr);
    EXPECT_EQ(alert->view()->window(), nullptr);
}

TEST_F(UIAlertControllerTest, ASecondTapWhileLeavingRunsNothingMore)
{
    auto alert = present(
        UIAlertControllerStyle::Alert, { "OK", "Other" }, { UIAlertActionStyle::Default, UIAlertActionStyle::Default });
    alert->panelView()->buttons()[0]->sendActionsForControlEvents(UIControlEventTouchUpInside);
    alert->panelView()->buttons()[1]->sendActionsForControlEvents(UIControlEventTouchUpInside);
    ui->advance(0.5);
    EXPECT_EQ(chosen, std::vector<std::string> { "OK" });
}

TEST_F(UIAlertControllerTest, CancelStandsApartFromTheOtherActions)
{
    // Two buttons: side by side, cancel on the left, whatever the order added.
    auto pair = present(
        UIAlertControllerStyle::Alert, { "OK", "Cancel" }, { UIAlertActionStyle::Default, UIAlertActionStyle::Cancel });
    EXPECT_LT(frameOf(*pair, 1).origin.x, frameOf(*pair, 0).origin.x);
    EXPECT_EQ(frameOf(*pair, 1).origin.y, frameOf(*pair, 0).origin.y);
    EXPECT_DOUBLE_EQ(pair->panelView()->panel()->frame().size.width, AlertPanelView::alertWidth);
    pair->dismissViewControllerAnimated(false);

    // More: one column in the order added, cancel last.
    auto column = present(UIAlertControllerStyle::Alert, { "Cancel", "A", "B" },
        { UIAlertActionStyle::Cancel, UIAlertActionStyle::Default, UIAlertActionStyle::Default });
    EXPECT_LT(frameOf(*column, 1).origin.y, frameOf(*column, 2).origin.y);
    EXPECT_LT(frameOf(*column, 2).origin.y, frameOf(*column, 0).origin.y);
    column->dismissViewControllerAnimated(false);

    // A sheet: the cancel button in its own group at the bottom, below the others.
    auto sheet = present(UIAlertControllerStyle::ActionSheet, { "Save Image", "Cancel", "Copy" },
        { UIAlertActionStyle::Default, UIAlertActionStyle::Cancel, UIAlertActionStyle::Default }, "");
    auto cancelGroup = sheet->panelView()->cancelGroup();
    ASSERT_TRUE(cancelGroup);
    EXPECT_EQ(sheet->panelView()->buttons()[1]->superview(), cancelGroup);
    EXPECT_LT(frameOf(*sheet, 0).origin.y, frameOf(*sheet, 2).origin.y);
    EXPECT_GT(cancelGroup->frame().origin.y, CGRectGetMaxY(sheet->panelView()->panel()->frame()));
    EXPECT_GT(CGRectGetMaxY(cancelGroup->frame()), ui->window().bounds().size.height - 20);
    // An empty title shows no title line, only the message.
    auto texts = ui->visibleTexts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Message"), texts.end());
    EXPECT_EQ(std::find(texts.begin(), texts.end(), ""), texts.end());
}

TEST_F(UIAlertControllerTest, ASecondCancelActionAndDisabledActionsAreRefused)
{
    auto alert = UIAlertController::make("T", std::nullopt, UIAlertControllerStyle::Alert);
    alert->addAction(UIAlertAction::make("Cancel", UIAlertActionStyle::Cancel));
    alert->addAction(UIAlertAction::make("Also cancel", UIAlertActionStyle::Cancel));
    auto disabled
        = UIAlertAction::make("Off", UIAlertActionStyle::Default, [this](UIAlertAction&) { chosen.push_back("Off"); });
    disabled->setEnabled(false);
    alert->addAction(disabled);
    ASSERT_EQ(alert->actions().size(), 2u);
    presenter->presentViewController(alert, false);
    ui->tap(*alert->panelView()->buttons()[1]);
    ui->advance(0.5);
    EXPECT_TRUE(chosen.empty());
    EXPECT_EQ(presenter->presentedViewController(), alert);
}

TEST_F(UIAlertControllerTest, AnAlertOverAScreenLooksRight)
{
    auto bar = UIView::make(CGRectMake(0, 0, 375, 64));
    bar->setBackgroundColor(UIColor::colorWithRGB255(247, 247, 247));
    presenter->view()->addSubview(bar);
    presenter->view()->setBackgroundColor(UIColor::whiteColor());
    auto heading = UILabel::make(CGRectMake(16, 100, 343, 30));
    heading->setText("Zorvanta");
    presenter->view()->addSubview(heading);
    present(UIAlertControllerStyle::Alert, { "OK" }, { UIAlertActionStyle::Cancel }, "Connection Error");

    std::string path = std::string(ZORVANTA_SCREENSHOT_DIR) + "/alert-over-screen.png";
    ASSERT_TRUE(ui->writeScreenshot(path));
    auto data = NSData::contentsOfFile(path);
    ASSERT_TRUE(data);
    auto shot = UIImage::imageWithData(*data, 2);
    ASSERT_TRUE(shot);
    // The screen is dimmed around the panel, and the panel itself is light.
    auto corner = UIHarness::pixelAt(*shot, CGPointMake(5, 300));
    EXPECT_LT(corner.red, 200);
    auto middle = UIHarness::pixelAt(*shot, CGPointMake(58, 333));
    EXPECT_GT(middle.red, 230);
}

class UIAlertControllerOnTabletTest : public UIAlertControllerTest {
protected:
    DeviceProfile device() const override { return DeviceProfile::tablet(); }
};

TEST_F(UIAlertControllerOnTabletTest, ASheetIsAPopoverAtItsAnchorAndATapOutsideCancels)
{
    auto alert = UIAlertController::make("", "image.png", UIAlertControllerStyle::ActionSheet);
    alert->addAction(UIAlertAction::make("Open", UIAlertActionStyle::Default));
    alert->addAction(
        UIAlertAction::make("Cancel", UIAlertActionStyle::Cancel, [this](UIAlertAction&) { chosen.push_back("x"); }));
    alert->popoverPresentationController()->setSourceView(presenter->view());
    alert->popoverPresentationController()->setSourceRect(CGRectMake(400, 300, 1, 1));
    presenter->presentViewController(alert, false);
    ui->drain();

    auto panel = alert->panelView()->panel();
    EXPECT_EQ(alert->panelView()->style(), AlertPanelStyle::Popover);
    EXPECT_DOUBLE_EQ(CGRectGetMidX(panel->frame()), 400.5);
    EXPECT_GT(panel->frame().origin.y, 300);
    EXPECT_TRUE(alert->panelView()->buttons()[1]->isHidden());

    ui->tap(CGPointMake(50, 900));
    ui->advance(0.5);
    EXPECT_EQ(chosen, std::vector<std::string> { "x" });
    EXPECT_EQ(presenter->presentedViewController(), nullptr);
}

}
