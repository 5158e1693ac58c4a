#include "platform/ui/UIActivityViewController.h"

#include "platform/foundation/NSURL.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/AlertPanelView.h"
#include "platform/ui/UIActivityItemSource.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIPasteboard.h"
#include "platform/ui/UIPopoverPresentationController.h"
#include "tests/support/ui/UIHarness.h"

#include <gtest/gtest.h>

namespace {

class SubjectSource : public UIActivityItemSource {
public:
    std::any activityViewControllerPlaceholderItem(UIActivityViewController&) override { return url; }
    std::any activityViewControllerItemForActivityType(UIActivityViewController&, const UIActivityType& type) override
    {
        askedTypes.push_back(type);
        return url;
    }
    std::string activityViewControllerSubjectForActivityType(UIActivityViewController&, const UIActivityType&) override
    {
        return "Zorvanta";
    }

    NSURL url { *NSURL::URLWithString("https://example.com/result?q=1") };
    std::vector<UIActivityType> askedTypes;
};

// Finishes when told to, with the outcome it is told.
class ManualActivity : public UIActivity {
public:
    UIActivityType activityType() const override { return "test.open"; }
    std::string activityTitle() const override { return "Open Outside"; }
    bool canPerformWithActivityItems(const std::vector<std::any>& items) const override
    {
        return std::any_of(
            items.begin(), items.end(), [](const std::any& item) { return std::any_cast<NSURL>(&item); });
    }
    void prepareWithActivityItems(const std::vector<std::any>& items) override { prepared = items.size(); }
    void performActivity() override { ++performed; }

    size_t prepared = 0;
    int performed = 0;
};

class UIActivityViewControllerTest : public UIHarnessTest {
protected:
    void SetUp() override
    {
        UIHarnessTest::SetUp();
        UIPasteboard::generalPasteboard()->resetForTesting();
        presenter = UIViewController::make();
        presenter->view()->setFrame(ui->window().bounds());
        ui->rootView()->addSubview(presenter->view());
        ui->drain();
    }

    std::shared_ptr<UIActivityViewController> present(std::vector<UIActivityType> excluded = {})
    {
        auto sheet = UIActivityViewController::make({ source, std::string("marker") }, { activity });
        sheet->setExcludedActivityTypes(std::move(excluded));
        sheet->setCompletionWithItemsHandler([this](std::optional<UIActivityType> type, bool completed,
                                                 const std::vector<std::any>&, const std::optional<NSError>&) {
            outcomes.push_back(type.value_or("none") + (completed ? " yes" : " no"));
        });
        presenter->presentViewController(sheet, true);
        ui->advance(0.5);
        return sheet;
    }

    std::vector<std::string> titles(const UIActivityViewController& sheet)
    {
        std::vector<std::string> found;
        for (auto& button : sheet.panelView()->buttons())
            found.push_back(button->currentTitle().value_or(""));
        return found;
    }

    std::shared_ptr<UIViewController> presenter;
    std::shared_ptr<SubjectSource> source { std::make_shared<SubjectSource>() };
    std::shared_ptr<ManualActivity> activity { std::make_shared<ManualActivity>() };
    std::vector<std::string> outcomes;
};

TEST_F(UIActivityViewControllerTest, OffersTheApplicationActivitiesFirstAndLeavesOutExcludedOnes)
{
    auto sheet = present();
    EXPECT_EQ(titles(*sheet), (std::vector<std::string> { "Open Outside", "Copy", "Cancel" }));
    EXPECT_EQ(sheet->subjectForActivityType(UIActivityTypeMail), "Zorvanta");
    sheet->dismissViewControllerAnimated(false);

    auto without = present({ UIActivityTypeCopyToPasteboard });
    EXPECT_EQ(titles(*without), (std::vector<std::string> { "Open Outside", "Cancel" }));
}

TEST_F(UIActivityViewControllerTest, TheCompletionHearsEveryOutcomeOnce)
{
    struct Case {
        const char* name;
        size_t button;
        std::optional<bool> activityFinishes;
        std::string outcome;
    };
    for (const auto& test : std::vector<Case> {
             { "cancelled", 2, std::nullopt, "none no" },
             { "completed", 0, true, "test.open yes" },
             { "activity gave up", 0, false, "test.open no" },
             { "built-in copy", 1, std::nullopt, UIActivityTypeCopyToPasteboard + " yes" },
         }) {
        SCOPED_TRACE(test.name);
        outcomes.clear();
        activity->performed = 0;
        auto sheet = present();
        ui->tap(*sheet->panelView()->buttons()[test.button]);
        ui->advance(0.5);
        EXPECT_EQ(presenter->presentedViewController(), nullptr);
        if (test.activityFinishes) {
            EXPECT_EQ(activity->performed, 1);
            EXPECT_EQ(activity->prepared, 2u);
            EXPECT_TRUE(outcomes.empty());
            activity->activityDidFinish(*test.activityFinishes);
            activity->activityDidFinish(true);
        }
        EXPECT_EQ(outcomes, std::vector<std::string> { test.outcome });
    }
    EXPECT_EQ(
        source->askedTypes, (std::vector<UIActivityType> { "test.open", "test.open", UIActivityTypeCopyToPasteboard }));
    // Copy took the items made for it: the URL of the source, then the string.
    EXPECT_EQ(UIPasteboard::generalPasteboard()->string(), "marker");
}

// Presenters let go of a sheet once it is dismissed, and a caller need not keep one: an activity that finishes later
// (opening a URL does) is still heard, once, and nothing keeps the sheet after that.
TEST_F(UIActivityViewControllerTest, ASheetNobodyKeepsStillHearsAnActivityThatFinishesLater)
{
    std::weak_ptr<UIActivityViewController> weakSheet;
    {
        auto sheet = present();
        weakSheet = sheet;
        ui->tap(*sheet->panelView()->buttons()[0]);
    }
    ui->advance(0.5);
    ASSERT_EQ(activity->performed, 1);
    EXPECT_TRUE(outcomes.empty());
    activity->activityDidFinish(true);
    activity->activityDidFinish(false);
    EXPECT_EQ(outcomes, std::vector<std::string> { "test.open yes" });
    EXPECT_TRUE(weakSheet.expired());
}

// The desktop's mail program gets the texts of the items under the sheet's subject; a sheet of pictures only, or a
// desktop without a mail program, offers no Mail.
TEST_F(UIActivityViewControllerTest, MailGoesToTheDesktopsMailProgramWithTheSubjectLine)
{
    std::vector<std::string> opened;
    bool hasMailProgram = true;
    UIApplication::sharedApplication()->setURLOpener(
        [&](const NSURL& url) {
            opened.push_back(url.absoluteString());
            return true;
        },
        [&](const NSURL& url) { return url.scheme() != "mailto" || hasMailProgram; });
    auto sheet = present();
    ASSERT_EQ(titles(*sheet), (std::vector<std::string> { "Open Outside", "Copy", "Mail", "Cancel" }));
    ui->tap(*sheet->panelView()->buttons()[2]);
    ui->advance(0.5);
    EXPECT_EQ(opened,
        std::vector<std::string> {
            "mailto:?subject=Zorvanta&body=https%3A%2F%2Fexample.com%2Fresult%3Fq%3D1%0D%0Amarker" });
    EXPECT_EQ(outcomes, std::vector<std::string> { UIActivityTypeMail + " yes" });

    hasMailProgram = false;
    auto without = present();
    EXPECT_EQ(titles(*without), (std::vector<std::string> { "Open Outside", "Copy", "Cancel" }));
    without->dismissViewControllerAnimated(false);

    hasMailProgram = true;
    auto pictures = UIActivityViewController::make({ UIImage::make(nullptr) });
    for (auto& offered : pictures->availableActivities())
        EXPECT_NE(offered->activityType(), UIActivityTypeMail);
    UIApplication::sharedApplication()->resetForTesting();
}

class UIActivityViewControllerOnTabletTest : public UIActivityViewControllerTest {
protected:
    DeviceProfile device() const override { return DeviceProfile::tablet(); }
};

TEST_F(UIActivityViewControllerOnTabletTest, ShowsAsAPopoverAndATapOutsideCancels)
{
    auto sheet = UIActivityViewController::make({ source });
    sheet->popoverPresentationController()->setSourceView(presenter->view());
    sheet->popoverPresentationController()->setSourceRect(CGRectMake(700, 980, 40, 40));
    int cancels = 0;
    sheet->setCompletionWithItemsHandler(
        [&](std::optional<UIActivityType> type, bool completed, const std::vector<std::any>&,
            const std::optional<NSError>&) { cancels += !type && !completed; });
    presenter->presentViewController(sheet, false);
    ui->drain();
    auto panel = sheet->panelView()->panel()->frame();
    EXPECT_EQ(sheet->panelView()->style(), AlertPanelStyle::Popover);
    // No room below the anchor: above it, inside the screen.
    EXPECT_LT(CGRectGetMaxY(panel), 980);
    EXPECT_LE(CGRectGetMaxX(panel), 768);
    ui->tap(CGPointMake(100, 100));
    ui->advance(0.5);
    EXPECT_EQ(cancels, 1);
}

}
