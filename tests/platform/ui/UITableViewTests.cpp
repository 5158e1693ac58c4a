#include "tests/support/ui/UIHarness.h"

#include "platform/foundation/NSLog.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITableViewCell.h"
#include "platform/ui/UITableViewDataSource.h"
#include "platform/ui/UITableViewDelegate.h"
#include "platform/ui/UITableViewHeaderFooterView.h"

#include <gtest/gtest.h>
#include <utility>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <vector>

namespace {

class Rows : public UITableViewDataSource, public UITableViewDelegate {
public:
    std::vector<std::vector<std::string>> sections { {} };
    std::map<NSIndexPath, double> heights;
    std::map<int64_t, std::string> headerTitles;
    std::vector<NSIndexPath> selected;
    std::optional<NSIndexPath> redirect;
    std::vector<std::string> displayedHeaders;
    std::vector<NSIndexPath> askedPastTheEnd;
    // Run before a cell is made or a row's height is given, as a data source that changes its rows while asked
    // would.
    std::function<void(UITableView&, NSIndexPath)> beforeCell;
    std::function<void(UITableView&, NSIndexPath)> beforeHeight;

    int64_t numberOfSectionsInTableView(UITableView&) override { return int64_t(sections.size()); }
    int64_t tableViewNumberOfRowsInSection(UITableView&, int64_t section) override
    {
        return int64_t(sections[size_t(section)].size());
    }
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView& table, NSIndexPath path) override
    {
        if (beforeCell)
            beforeCell(table, path);
        if (size_t(path.section) >= sections.size() || size_t(path.row) >= sections[size_t(path.section)].size()) {
            askedPastTheEnd.push_back(path);
            return nullptr;
        }
        auto cell = table.dequeueReusableCellWithIdentifier("Row");
        if (!cell)
            cell = UITableViewCell::make(UITableViewCellStyle::Value1, "Row");
        cell->textLabel().setText(sections[size_t(path.section)][size_t(path.row)]);
        return cell;
    }
    std::optional<std::string> tableViewTitleForHeaderInSection(UITableView&, int64_t section) override
    {
        auto title = headerTitles.find(section);
        return title == headerTitles.end() ? std::nullopt : std::optional(title->second);
    }
    std::optional<double> tableViewHeightForRowAtIndexPath(UITableView& table, NSIndexPath path) override
    {
        if (beforeHeight)
            beforeHeight(table, path);
        auto height = heights.find(path);
        return height == heights.end() ? std::nullopt : std::optional(height->second);
    }
    std::optional<NSIndexPath> tableViewWillSelectRowAtIndexPath(UITableView&, NSIndexPath path) override
    {
        return redirect ? redirect : std::optional(path);
    }
    void tableViewDidSelectRowAtIndexPath(UITableView&, NSIndexPath path) override { selected.push_back(path); }
    void tableViewWillDisplayHeaderViewForSection(UITableView&, UIView& view, int64_t) override
    {
        if (auto* header = dynamic_cast<UITableViewHeaderFooterView*>(&view))
            displayedHeaders.push_back(header->textLabel().text());
    }
};

class UITableViewTest : public UIHarnessTest {
protected:
    void SetUp() override
    {
        UIHarnessTest::SetUp();
        NSLogSetObserver([this](const std::string& line) { logged.push_back(line); });
    }

    void TearDown() override
    {
        NSLogSetObserver(nullptr);
        UIHarnessTest::TearDown();
    }

    void show(UITableViewStyle style, std::vector<std::vector<std::string>> sections)
    {
        rows->sections = std::move(sections);
        table = UITableView::make({ 0, 0, 320, 440 }, style);
        table->setDataSource(rows);
        table->setDelegate(rows);
        ui->rootView()->addSubview(table);
        ui->drain();
    }

    std::vector<std::string> visibleTexts()
    {
        std::vector<std::string> texts;
        for (auto& cell : table->visibleCells())
            texts.push_back(cell->textLabel().text());
        return texts;
    }

    static std::vector<std::string> names(int count)
    {
        std::vector<std::string> values;
        for (int i = 0; i < count; ++i)
            values.push_back("row " + std::to_string(i));
        return values;
    }

    std::shared_ptr<Rows> rows { std::make_shared<Rows>() };
    std::shared_ptr<UITableView> table;
    std::vector<std::string> logged;
};

TEST_F(UITableViewTest, SectionsStackHeadersRowsAndFootersWithCustomHeights)
{
    rows->headerTitles[1] = "Second";
    rows->heights[NSIndexPath::forRow(1, 0)] = 100;
    show(UITableViewStyle::Plain, { { "a", "b" }, { "c" } });

    EXPECT_EQ(table->rectForRowAtIndexPath(NSIndexPath::forRow(0, 0)), CGRectMake(0, 0, 320, 44));
    EXPECT_EQ(table->rectForRowAtIndexPath(NSIndexPath::forRow(1, 0)), CGRectMake(0, 44, 320, 100));
    EXPECT_EQ(table->rectForHeaderInSection(1), CGRectMake(0, 144, 320, 28));
    EXPECT_EQ(table->rectForRowAtIndexPath(NSIndexPath::forRow(0, 1)), CGRectMake(0, 172, 320, 44));
    EXPECT_EQ(table->contentSize().height, 216);
    auto shown = ui->visibleTexts();
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, (std::vector<std::string> { "Second", "a", "b", "c" }));
    EXPECT_EQ(rows->displayedHeaders, (std::vector<std::string> { "Second" }));

    EXPECT_EQ(table->indexPathForRowAtPoint({ 10, 150 }), std::nullopt);
    EXPECT_EQ(table->indexPathForRowAtPoint({ 10, 143 }), NSIndexPath::forRow(1, 0));
    EXPECT_EQ(table->indexPathForRowAtPoint({ 10, 300 }), std::nullopt);
}

TEST_F(UITableViewTest, GroupedSectionsAreSpacedWithoutTitles)
{
    show(UITableViewStyle::Grouped, { { "a" }, { "b" } });
    EXPECT_EQ(table->rectForRowAtIndexPath(NSIndexPath::forRow(0, 0)).origin.y, 18);
    EXPECT_EQ(table->rectForRowAtIndexPath(NSIndexPath::forRow(0, 1)).origin.y, 18 + 44 + 18 + 18);
}

// A hairline between two rows of a section, none below a section's last row, none at all without a colour.
TEST_F(UITableViewTest, SeparatorsStandBetweenTheRowsOfASection)
{
    show(UITableViewStyle::Plain, { { "a", "b" }, { "c" } });
    ui->rootView()->setBackgroundColor(UIColor::whiteColor());
    const CGPixel white { 255, 255, 255, 255 };
    const CGPixel red { 255, 0, 0, 255 };
    auto lineUnder = [&](double rowBottom, double x) {
        return UIHarness::pixelAt(*ui->screenshot(), { x, rowBottom - 0.25 });
    };
    EXPECT_EQ(lineUnder(44, 100), white);

    table->setSeparatorColor(UIColor::redColor());
    ui->drain();
    EXPECT_EQ(lineUnder(44, 100), red);
    // From the text's left edge.
    EXPECT_EQ(lineUnder(44, 5), white);
    EXPECT_EQ(lineUnder(88, 100), white);
    EXPECT_EQ(lineUnder(132, 100), white);

    // Rows that come back from the pool show the line where they stand now.
    rows->sections = { { "a" }, { "b", "c" } };
    table->reloadData();
    ui->drain();
    EXPECT_EQ(lineUnder(44, 100), white);
    EXPECT_EQ(lineUnder(88, 100), red);

    table->setSeparatorColor(std::nullopt);
    ui->drain();
    EXPECT_EQ(lineUnder(88, 100), white);
}

TEST_F(UITableViewTest, ScrolledOutCellsComeBackFromThePool)
{
    show(UITableViewStyle::Plain, { names(100) });
    auto first = table->cellForRowAtIndexPath(NSIndexPath::forRow(0, 0));
    ASSERT_TRUE(first);
    EXPECT_EQ(table->visibleCells().size(), 10u);

    table->scrollToRowAtIndexPath(NSIndexPath::forRow(50, 0), UITableViewScrollPosition::Top, false);
    EXPECT_EQ(table->contentOffset().y, 50 * 44);
    EXPECT_EQ(table->indexPathsForVisibleRows().front(), NSIndexPath::forRow(50, 0));
    EXPECT_EQ(visibleTexts().front(), "row 50");
    EXPECT_EQ(table->indexPathForCell(*first).value_or(NSIndexPath {}).row >= 50, true);
    EXPECT_EQ(table->cellForRowAtIndexPath(NSIndexPath::forRow(0, 0)), nullptr);
}

TEST_F(UITableViewTest, TapSelectsAndAnimatedDeselectFadesTheSelection)
{
    show(UITableViewStyle::Plain, { names(5) });
    ui->tap({ 100, 44 * 2 + 10 });
    EXPECT_EQ(rows->selected, (std::vector<NSIndexPath> { NSIndexPath::forRow(2, 0) }));
    EXPECT_EQ(table->indexPathForSelectedRow(), NSIndexPath::forRow(2, 0));
    auto cell = table->cellForRowAtIndexPath(NSIndexPath::forRow(2, 0));
    EXPECT_TRUE(cell->isSelected());
    EXPECT_EQ(cell->selectedBackgroundView()->alpha(), 1);

    table->deselectRowAtIndexPath(NSIndexPath::forRow(2, 0), true);
    EXPECT_FALSE(cell->isSelected());
    EXPECT_EQ(table->indexPathForSelectedRow(), std::nullopt);
    ui->advance(0.5);
    EXPECT_EQ(cell->selectedBackgroundView()->alpha(), 0);

    // The delegate may select another row instead, or none.
    rows->redirect = NSIndexPath::forRow(4, 0);
    ui->tap({ 100, 10 });
    EXPECT_EQ(table->indexPathForSelectedRow(), NSIndexPath::forRow(4, 0));
}

TEST_F(UITableViewTest, ReloadsAskForTheChangedRowsAgain)
{
    show(UITableViewStyle::Plain, { { "a", "b" }, { "c" } });
    rows->sections[0][1] = "B";
    table->reloadRowsAtIndexPaths(
        { NSIndexPath::forRow(1, 0), NSIndexPath::forRow(9, 0) }, UITableViewRowAnimation::None);
    EXPECT_EQ(visibleTexts(), (std::vector<std::string> { "a", "B", "c" }));
    EXPECT_EQ(logged.size(), 1u);

    rows->sections[1] = { "x", "y" };
    table->reloadSections({ 1 }, UITableViewRowAnimation::Fade);
    EXPECT_EQ(visibleTexts(), (std::vector<std::string> { "a", "B", "x", "y" }));

    rows->sections[0].clear();
    rows->sections[1] = { "z" };
    table->reloadSections({ 1 }, UITableViewRowAnimation::Fade);
    EXPECT_EQ(visibleTexts(), (std::vector<std::string> { "z" }));
    EXPECT_EQ(logged.size(), 2u);
}

TEST_F(UITableViewTest, EmptyTableAskedForItsLastRowAnswersNothing)
{
    show(UITableViewStyle::Plain, { {} });
    NSIndexPath last = NSIndexPath::forRow(table->numberOfRowsInSection(0) - 1, 0);
    EXPECT_EQ(table->rectForRowAtIndexPath(last), CGRectZero);
    EXPECT_EQ(table->cellForRowAtIndexPath(last), nullptr);
    table->scrollToRowAtIndexPath(last, UITableViewScrollPosition::Bottom, true);
    table->selectRowAtIndexPath(last, false, UITableViewScrollPosition::None);
    ui->advance(1);
    EXPECT_EQ(table->contentOffset(), CGPointZero);
    EXPECT_EQ(table->indexPathForSelectedRow(), std::nullopt);
    EXPECT_EQ(logged.size(), 2u);
}

TEST_F(UITableViewTest, DefaultCellsPlaceImageTextDetailAndAccessory)
{
    auto cell = UITableViewCell::make(UITableViewCellStyle::Value1);
    cell->setFrame({ 0, 0, 320, 44 });
    cell->textLabel().setText("Size");
    cell->detailTextLabel()->setText("Large");
    cell->setAccessoryType(UITableViewCellAccessoryType::DisclosureIndicator);
    cell->layoutIfNeeded();

    CGRect text = cell->textLabel().frame();
    CGRect detail = cell->detailTextLabel()->frame();
    EXPECT_EQ(text.origin.x, 15);
    EXPECT_GT(detail.origin.x, text.origin.x);
    EXPECT_LE(detail.origin.x + detail.size.width, 320 - 15 - 20);
    EXPECT_EQ(UITableViewCell::make(UITableViewCellStyle::Default)->detailTextLabel(), nullptr);
}

TEST_F(UITableViewTest, ReloadFromARowCallbackStartsTheRowsOver)
{
    for (bool fromHeight : { false, true }) {
        SCOPED_TRACE(fromHeight ? "from the height" : "from the cell");
        if (table)
            table->removeFromSuperview();
        show(UITableViewStyle::Plain, { names(3) });
        bool hasReloaded = false;
        auto reloadOnce = [this, &hasReloaded](UITableView& asked, NSIndexPath) {
            if (std::exchange(hasReloaded, true))
                return;
            rows->sections = { { "only" } };
            asked.reloadData();
        };
        (fromHeight ? rows->beforeHeight : rows->beforeCell) = reloadOnce;
        table->reloadData();
        ui->drain();
        rows->beforeHeight = nullptr;
        rows->beforeCell = nullptr;

        EXPECT_TRUE(hasReloaded);
        EXPECT_TRUE(rows->askedPastTheEnd.empty());
        EXPECT_EQ(visibleTexts(), (std::vector<std::string> { "only" }));
        size_t inTable = 0;
        for (auto& subview : table->subviews())
            inTable += dynamic_cast<UITableViewCell*>(subview.get()) != nullptr;
        EXPECT_EQ(inTable, 1u);
        EXPECT_EQ(table->contentSize().height, table->rectForRowAtIndexPath(NSIndexPath::forRow(0, 0)).size.height);
    }
}

TEST_F(UITableViewTest, PointsThatAreNotFiniteHitNoRow)
{
    show(UITableViewStyle::Plain, { names(3) });
    double nan = std::nan("");
    for (CGPoint point : { CGPoint { 10, nan }, CGPoint { nan, 10 }, CGPoint { 10, INFINITY } })
        EXPECT_EQ(table->indexPathForRowAtPoint(point), std::nullopt);
}

}
