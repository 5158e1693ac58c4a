#include "tests/support/ui/UIHarness.h"

#include "platform/ui/UITableViewController.h"

#include <gtest/gtest.h>

namespace {

class Settings : public UITableViewController {
public:
    static std::shared_ptr<Settings> make() { return std::shared_ptr<Settings>(new Settings); }

    int64_t numberOfSectionsInTableView(UITableView&) override { return 2; }
    int64_t tableViewNumberOfRowsInSection(UITableView&, int64_t) override { return 3; }
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView& table, NSIndexPath) override
    {
        return table.dequeueReusableCellWithIdentifier("Cell", {});
    }

protected:
    Settings()
        : UITableViewController(UITableViewStyle::Grouped)
    {
    }
};

class UITableViewControllerTest : public UIHarnessTest { };

TEST_F(UITableViewControllerTest, ItsViewIsATableItFeedsAndSelectionClearsOnAppear)
{
    auto controller = Settings::make();
    auto table = controller->tableView();
    ASSERT_TRUE(table);
    EXPECT_EQ(table->style(), UITableViewStyle::Grouped);
    EXPECT_EQ(table->numberOfSections(), 2);
    ui->rootView()->addSubview(table);
    ui->drain();

    table->selectRowAtIndexPath(NSIndexPath::forRow(1, 1), false, UITableViewScrollPosition::None);
    controller->setClearsSelectionOnViewWillAppear(false);
    controller->beginAppearanceTransition(true, false);
    controller->endAppearanceTransition();
    EXPECT_EQ(table->indexPathForSelectedRow(), NSIndexPath::forRow(1, 1));

    controller->beginAppearanceTransition(false, false);
    controller->endAppearanceTransition();
    controller->setClearsSelectionOnViewWillAppear(true);
    controller->beginAppearanceTransition(true, true);
    controller->endAppearanceTransition();
    EXPECT_EQ(table->indexPathForSelectedRow(), std::nullopt);
}

TEST_F(UITableViewControllerTest, BaseControllerHasNoRows)
{
    auto controller = UITableViewController::make();
    EXPECT_EQ(controller->tableView()->numberOfSections(), 1);
    EXPECT_EQ(controller->tableView()->numberOfRowsInSection(0), 0);
}

}
