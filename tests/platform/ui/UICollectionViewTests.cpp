#include "tests/support/ui/UIHarness.h"

#include "platform/foundation/NSLog.h"
#include "platform/ui/UICollectionView.h"
#include "platform/ui/UICollectionViewCell.h"
#include "platform/ui/UICollectionViewDataSource.h"
#include "platform/ui/UICollectionViewDelegate.h"
#include "platform/ui/UICollectionViewFlowLayout.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

namespace {

// Items are numbers; each cell is tagged with the number it shows.
class Numbers : public UICollectionViewDataSource, public UICollectionViewDelegate {
public:
    std::vector<std::vector<int64_t>> sections { {} };
    std::vector<NSIndexPath> selected;
    std::vector<NSIndexPath> deselected;
    int cellsAsked { 0 };
    std::vector<NSIndexPath> askedPastTheEnd;
    // Runs before a cell is made, as a data source that changes its items while asked would.
    std::function<void(UICollectionView&, NSIndexPath)> beforeCell;

    int64_t numberOfSectionsInCollectionView(UICollectionView&) override { return int64_t(sections.size()); }
    int64_t collectionViewNumberOfItemsInSection(UICollectionView&, int64_t section) override
    {
        return int64_t(sections[size_t(section)].size());
    }
    std::shared_ptr<UICollectionViewCell> collectionViewCellForItemAtIndexPath(
        UICollectionView& view, NSIndexPath path) override
    {
        ++cellsAsked;
        if (beforeCell)
            beforeCell(view, path);
        if (size_t(path.section) >= sections.size() || size_t(path.row) >= sections[size_t(path.section)].size()) {
            askedPastTheEnd.push_back(path);
            return nullptr;
        }
        auto cell = view.dequeueReusableCellWithReuseIdentifier("Cell", path);
        cell->setTag(sections[size_t(path.section)][size_t(path.row)]);
        return cell;
    }
    std::shared_ptr<UICollectionReusableView> collectionViewViewForSupplementaryElementOfKind(
        UICollectionView& view, const std::string& kind, NSIndexPath path) override
    {
        if (kind != UICollectionElementKindSectionFooter)
            return nullptr;
        auto footer = view.dequeueReusableSupplementaryViewOfKind(kind, "Footer", path);
        footer->setTag(3204892);
        return footer;
    }
    void collectionViewDidSelectItemAtIndexPath(UICollectionView&, NSIndexPath path) override
    {
        selected.push_back(path);
    }
    void collectionViewDidDeselectItemAtIndexPath(UICollectionView&, NSIndexPath path) override
    {
        deselected.push_back(path);
    }
};

class UICollectionViewTest : public UIHarnessTest {
protected:
    void SetUp() override
    {
        UIHarnessTest::SetUp();
        NSLogSetObserver([this](const std::string& line) { logged.push_back(line); });
        layout = UICollectionViewFlowLayout::make();
        layout->setItemSize({ 100, 100 });
        layout->setMinimumInteritemSpacing(0);
        layout->setMinimumLineSpacing(0);
        layout->setFooterReferenceSize({ 0, 60 });
        // Three columns of 100 in 300 points, four rows in view.
        view = UICollectionView::make({ 0, 0, 300, 400 }, layout);
        view->registerCellClass<UICollectionViewCell>("Cell");
        view->registerSupplementaryViewClass<UICollectionReusableView>(UICollectionElementKindSectionFooter, "Footer");
        ui->rootView()->addSubview(view);
    }

    void TearDown() override
    {
        NSLogSetObserver(nullptr);
        UIHarnessTest::TearDown();
    }

    void show(std::vector<std::vector<int64_t>> sections)
    {
        numbers->sections = std::move(sections);
        view->setDataSource(numbers);
        view->setDelegate(numbers);
        ui->drain();
    }

    std::vector<int64_t> visibleTags()
    {
        std::vector<int64_t> tags;
        for (auto& cell : view->visibleCells())
            tags.push_back(cell->tag());
        return tags;
    }

    static std::vector<int64_t> range(int64_t count)
    {
        std::vector<int64_t> values;
        for (int64_t i = 0; i < count; ++i)
            values.push_back(i);
        return values;
    }

    std::shared_ptr<Numbers> numbers { std::make_shared<Numbers>() };
    std::shared_ptr<UICollectionViewFlowLayout> layout;
    std::shared_ptr<UICollectionView> view;
    std::vector<std::string> logged;
};

TEST_F(UICollectionViewTest, OnlyItemsInViewHaveCellsAndScrolledOutCellsAreReused)
{
    show({ range(60) });
    EXPECT_EQ(view->indexPathsForVisibleItems().size(), 12u);
    EXPECT_EQ(view->contentSize(), CGSizeMake(300, 20 * 100 + 60));
    std::set<UICollectionViewCell*> firstCells;
    for (auto& cell : view->visibleCells())
        firstCells.insert(cell.get());

    view->setContentOffset({ 0, 1000 });
    auto paths = view->indexPathsForVisibleItems();
    ASSERT_FALSE(paths.empty());
    EXPECT_EQ(paths.front(), NSIndexPath::forItem(30, 0));
    size_t reused = 0;
    for (auto& cell : view->visibleCells())
        reused += firstCells.count(cell.get());
    EXPECT_EQ(reused, 12u);
    EXPECT_EQ(view->cellForItemAtIndexPath(NSIndexPath::forItem(0, 0)), nullptr);

    view->setContentOffset({ 0, view->contentSize().height - 400 });
    auto footer
        = view->supplementaryViewForElementKind(UICollectionElementKindSectionFooter, NSIndexPath::forItem(0, 0));
    ASSERT_TRUE(footer);
    EXPECT_EQ(footer->tag(), 3204892);
    EXPECT_EQ(footer->frame(), CGRectMake(0, 2000, 300, 60));
}

TEST_F(UICollectionViewTest, EmptyCollectionAskedForItsLastItemAnswersNothing)
{
    show({ {} });
    EXPECT_EQ(view->numberOfSections(), 1);
    EXPECT_EQ(view->numberOfItemsInSection(0), 0);
    EXPECT_EQ(view->numberOfItemsInSection(7), 0);
    NSIndexPath last = NSIndexPath::forItem(view->numberOfItemsInSection(0) - 1, 0);
    EXPECT_FALSE(view->layoutAttributesForItemAtIndexPath(last));
    EXPECT_EQ(view->cellForItemAtIndexPath(last), nullptr);
    view->scrollToItemAtIndexPath(last, UICollectionViewScrollPosition::Bottom, false);
    view->selectItemAtIndexPath(last, false, UICollectionViewScrollPosition::None);
    EXPECT_EQ(view->contentOffset(), CGPointZero);
    EXPECT_TRUE(view->indexPathsForSelectedItems().empty());
    EXPECT_EQ(logged.size(), 2u);
}

TEST_F(UICollectionViewTest, BatchUpdatesMoveCellsAndSelectionToTheirNewPlaces)
{
    show({ { 10, 11, 12, 13, 14 } });
    view->selectItemAtIndexPath(NSIndexPath::forItem(3, 0), false, UICollectionViewScrollPosition::None);
    auto cellOf13 = view->cellForItemAtIndexPath(NSIndexPath::forItem(3, 0));
    bool finished = false;

    view->performBatchUpdates(
        [&] {
            numbers->sections[0] = { 20, 10, 12, 13, 14, 21 };
            view->deleteItemsAtIndexPaths({ NSIndexPath::forItem(1, 0) });
            view->insertItemsAtIndexPaths({ NSIndexPath::forItem(0, 0), NSIndexPath::forItem(5, 0) });
        },
        [&](bool done) { finished = done; });
    ui->drain();

    EXPECT_TRUE(finished);
    EXPECT_EQ(visibleTags(), (std::vector<int64_t> { 20, 10, 12, 13, 14, 21 }));
    EXPECT_EQ(view->indexPathsForSelectedItems(), (std::vector<NSIndexPath> { NSIndexPath::forItem(3, 0) }));
    EXPECT_EQ(view->cellForItemAtIndexPath(NSIndexPath::forItem(3, 0)), cellOf13);
    EXPECT_TRUE(cellOf13->isSelected());
    EXPECT_TRUE(logged.empty());
}

TEST_F(UICollectionViewTest, SectionUpdatesAndReloads)
{
    show({ { 1, 2 }, { 3 } });
    view->performBatchUpdates([&] {
        numbers->sections = { { 0 }, { 1, 2 }, { 30, 31 } };
        view->insertSections({ 0 });
        view->reloadSections({ 1 });
    });
    EXPECT_EQ(visibleTags(), (std::vector<int64_t> { 0, 1, 2, 30, 31 }));

    numbers->sections[2][0] = 99;
    view->reloadItemsAtIndexPaths({ NSIndexPath::forItem(0, 2) });
    EXPECT_EQ(view->cellForItemAtIndexPath(NSIndexPath::forItem(0, 2))->tag(), 99);

    numbers->sections.erase(numbers->sections.begin());
    view->deleteSections({ 0 });
    EXPECT_EQ(visibleTags(), (std::vector<int64_t> { 1, 2, 99, 31 }));
    EXPECT_TRUE(logged.empty());
}

TEST_F(UICollectionViewTest, UpdatesFromACellCallbackStartTheItemsOver)
{
    show({ range(6) });
    numbers->beforeCell = [this](UICollectionView& asked, NSIndexPath) {
        numbers->beforeCell = nullptr;
        numbers->sections[0].pop_back();
        asked.deleteItemsAtIndexPaths({ NSIndexPath::forItem(5, 0) });
    };
    view->reloadData();
    view->layoutIfNeeded();

    EXPECT_TRUE(numbers->askedPastTheEnd.empty());
    EXPECT_EQ(visibleTags(), (std::vector<int64_t> { 0, 1, 2, 3, 4 }));
    size_t inView = 0;
    for (auto& subview : view->subviews())
        inView += dynamic_cast<UICollectionViewCell*>(subview.get()) != nullptr;
    EXPECT_EQ(inView, 5u);
    EXPECT_TRUE(logged.empty());
}

TEST_F(UICollectionViewTest, NestedBatchesCompleteWithTheOuterOne)
{
    show({ { 1, 2 } });
    std::optional<bool> inner, outer;
    view->performBatchUpdates(
        [&] {
            numbers->sections[0].push_back(3);
            view->performBatchUpdates([&] { view->insertItemsAtIndexPaths({ NSIndexPath::forItem(2, 0) }); },
                [&](bool finished) { inner = finished; });
        },
        [&](bool finished) { outer = finished; });
    ui->drain();

    EXPECT_EQ(inner, true);
    EXPECT_EQ(outer, true);
    EXPECT_EQ(visibleTags(), (std::vector<int64_t> { 1, 2, 3 }));
}

struct BadBatch {
    const char* name;
    std::vector<int64_t> after;
    std::vector<NSIndexPath> inserted;
    std::vector<NSIndexPath> deleted;
};

class UICollectionViewBadBatchTest : public UICollectionViewTest, public ::testing::WithParamInterface<BadBatch> { };

TEST_P(UICollectionViewBadBatchTest, IsRefusedWithALogLineAndTheCollectionReloads)
{
    show({ { 1, 2, 3 } });
    view->selectItemAtIndexPath(NSIndexPath::forItem(0, 0), false, UICollectionViewScrollPosition::None);
    std::optional<bool> finished;
    view->performBatchUpdates(
        [&] {
            numbers->sections[0] = GetParam().after;
            view->insertItemsAtIndexPaths(GetParam().inserted);
            view->deleteItemsAtIndexPaths(GetParam().deleted);
        },
        [&](bool done) { finished = done; });
    ui->drain();

    EXPECT_EQ(finished, false);
    ASSERT_FALSE(logged.empty());
    EXPECT_NE(logged.front().find("refused"), std::string::npos);
    EXPECT_EQ(visibleTags(), GetParam().after);
    EXPECT_TRUE(view->indexPathsForSelectedItems().empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, UICollectionViewBadBatchTest,
    ::testing::Values(BadBatch { "DeletePastTheEnd", { 1, 2, 3 }, {}, { NSIndexPath::forItem(3, 0) } },
        BadBatch { "InsertPastTheNewEnd", { 1, 2, 3, 4 }, { NSIndexPath::forItem(9, 0) }, {} },
        BadBatch { "SectionPastTheEnd", { 1, 2, 3, 4 }, { NSIndexPath::forItem(0, 4) }, {} },
        BadBatch { "CountDisagrees", { 1, 2 }, { NSIndexPath::forItem(0, 0) }, {} }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UICollectionViewTest, TapsSelectOneItemOrToggleSeveral)
{
    show({ range(9) });
    ui->tap({ 50, 50 });
    ui->tap({ 150, 150 });
    EXPECT_EQ(view->indexPathsForSelectedItems(), (std::vector<NSIndexPath> { NSIndexPath::forItem(4, 0) }));
    EXPECT_EQ(numbers->selected, (std::vector<NSIndexPath> { NSIndexPath::forItem(0, 0), NSIndexPath::forItem(4, 0) }));
    EXPECT_EQ(numbers->deselected, (std::vector<NSIndexPath> { NSIndexPath::forItem(0, 0) }));

    view->setAllowsMultipleSelection(true);
    ui->tap({ 250, 250 });
    ui->tap({ 150, 150 });
    EXPECT_EQ(view->indexPathsForSelectedItems(), (std::vector<NSIndexPath> { NSIndexPath::forItem(8, 0) }));
    EXPECT_TRUE(view->cellForItemAtIndexPath(NSIndexPath::forItem(8, 0))->isSelected());
    EXPECT_FALSE(view->cellForItemAtIndexPath(NSIndexPath::forItem(4, 0))->isSelected());
}

TEST_F(UICollectionViewTest, TurningMultipleSelectionOffKeepsTheMostRecentOne)
{
    show({ range(9) });
    view->setAllowsMultipleSelection(true);
    ui->tap({ 250, 250 });
    ui->tap({ 50, 50 });
    view->selectItemAtIndexPath(NSIndexPath::forItem(4, 0), false, UICollectionViewScrollPosition::None);
    ui->tap({ 250, 50 });

    view->setAllowsMultipleSelection(false);
    EXPECT_EQ(view->indexPathsForSelectedItems(), (std::vector<NSIndexPath> { NSIndexPath::forItem(2, 0) }));
    EXPECT_TRUE(view->cellForItemAtIndexPath(NSIndexPath::forItem(2, 0))->isSelected());
    EXPECT_FALSE(view->cellForItemAtIndexPath(NSIndexPath::forItem(8, 0))->isSelected());
}

TEST_F(UICollectionViewTest, ScrollToItemAndItemAtPoint)
{
    show({ range(60) });
    view->scrollToItemAtIndexPath(NSIndexPath::forItem(59, 0), UICollectionViewScrollPosition::Bottom, false);
    EXPECT_EQ(view->contentOffset(), CGPointMake(0, 1600));
    view->scrollToItemAtIndexPath(
        NSIndexPath::forItem(30, 0), UICollectionViewScrollPosition::CenteredVertically, false);
    EXPECT_EQ(view->contentOffset(), CGPointMake(0, 850));
    EXPECT_EQ(view->indexPathForItemAtPoint({ 250, 1050 }), NSIndexPath::forItem(32, 0));
    EXPECT_FALSE(view->indexPathForItemAtPoint({ 150, 2010 }));
}

}
