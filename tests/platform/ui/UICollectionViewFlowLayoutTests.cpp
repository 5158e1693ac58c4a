#include "tests/support/ui/UIHarness.h"

#include "platform/ui/UICollectionView.h"
#include "platform/ui/UICollectionViewCell.h"
#include "platform/ui/UICollectionViewDataSource.h"
#include "platform/ui/UICollectionViewDelegateFlowLayout.h"
#include "platform/ui/UICollectionViewFlowLayout.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

class Counts : public UICollectionViewDelegateFlowLayout, public UICollectionViewDataSource {
public:
    std::vector<int64_t> items;
    std::map<NSIndexPath, CGSize> sizes;

    int64_t numberOfSectionsInCollectionView(UICollectionView&) override { return int64_t(items.size()); }
    int64_t collectionViewNumberOfItemsInSection(UICollectionView&, int64_t section) override
    {
        return items[size_t(section)];
    }
    std::shared_ptr<UICollectionViewCell> collectionViewCellForItemAtIndexPath(
        UICollectionView& view, NSIndexPath path) override
    {
        return view.dequeueReusableCellWithReuseIdentifier("Cell", path);
    }
    std::optional<CGSize> collectionViewLayoutSizeForItemAtIndexPath(
        UICollectionView&, UICollectionViewLayout&, NSIndexPath path) override
    {
        auto size = sizes.find(path);
        return size == sizes.end() ? std::nullopt : std::optional(size->second);
    }
};

class UICollectionViewFlowLayoutTest : public UIHarnessTest {
protected:
    void SetUp() override
    {
        UIHarnessTest::SetUp();
        layout = UICollectionViewFlowLayout::make();
        view = UICollectionView::make({ 0, 0, 375, 600 }, layout);
        view->registerCellClass<UICollectionViewCell>("Cell");
        view->setDataSource(source);
        view->setDelegate(source);
    }

    CGRect frameOf(int64_t item, int64_t section = 0)
    {
        return view->layoutAttributesForItemAtIndexPath(NSIndexPath::forItem(item, section))
            .value_or(UICollectionViewLayoutAttributes {})
            .frame;
    }

    std::shared_ptr<Counts> source { std::make_shared<Counts>() };
    std::shared_ptr<UICollectionViewFlowLayout> layout;
    std::shared_ptr<UICollectionView> view;
};

TEST_F(UICollectionViewFlowLayoutTest, FullRowsShareTheLeftoverWidthAndTheLastRowKeepsTheMinimumSpacing)
{
    // The photo grid on a phone: four columns of 93 with one point between them.
    source->items = { 6 };
    layout->setSectionInset({ 9, 0, 0, 0 });
    layout->setMinimumLineSpacing(1);
    layout->setMinimumInteritemSpacing(0);
    layout->setItemSize({ 93, 93 });

    EXPECT_EQ(frameOf(0), CGRectMake(0, 9, 93, 93));
    EXPECT_EQ(frameOf(1), CGRectMake(94, 9, 93, 93));
    EXPECT_EQ(frameOf(3), CGRectMake(282, 9, 93, 93));
    EXPECT_EQ(frameOf(4), CGRectMake(0, 103, 93, 93));
    EXPECT_EQ(frameOf(5), CGRectMake(93, 103, 93, 93));
    EXPECT_EQ(layout->collectionViewContentSize(), CGSizeMake(375, 196));
}

TEST_F(UICollectionViewFlowLayoutTest, SectionsStackHeaderInsetRowsInsetFooter)
{
    source->items = { 3, 1 };
    layout->setSectionInset({ 10, 20, 30, 20 });
    layout->setItemSize({ 100, 50 });
    layout->setMinimumInteritemSpacing(10);
    layout->setMinimumLineSpacing(5);
    layout->setHeaderReferenceSize({ 0, 40 });
    layout->setFooterReferenceSize({ 0, 60 });

    // 335 points of room: three items of 100 with two gaps of 10 fit in one row.
    EXPECT_EQ(frameOf(2), CGRectMake(240, 50, 100, 50));
    auto footer = layout->layoutAttributesForSupplementaryViewOfKind(
        UICollectionElementKindSectionFooter, NSIndexPath::forItem(0, 0));
    ASSERT_TRUE(footer);
    EXPECT_EQ(footer->frame, CGRectMake(0, 130, 375, 60));
    auto header = layout->layoutAttributesForSupplementaryViewOfKind(
        UICollectionElementKindSectionHeader, NSIndexPath::forItem(0, 1));
    ASSERT_TRUE(header);
    EXPECT_EQ(header->frame, CGRectMake(0, 190, 375, 40));
    EXPECT_EQ(frameOf(0, 1), CGRectMake(20, 240, 100, 50));
    EXPECT_EQ(layout->collectionViewContentSize().height, 240 + 50 + 30 + 60);
}

TEST_F(UICollectionViewFlowLayoutTest, DelegateSizesMakeRowsAsTallAsTheirTallestItem)
{
    source->items = { 3 };
    source->sizes[NSIndexPath::forItem(1, 0)] = { 100, 80 };
    layout->setItemSize({ 100, 40 });
    layout->setMinimumLineSpacing(0);

    EXPECT_EQ(frameOf(0), CGRectMake(0, 20, 100, 40));
    EXPECT_EQ(frameOf(1).size, CGSizeMake(100, 80));
    EXPECT_EQ(layout->collectionViewContentSize().height, 80);
}

TEST_F(UICollectionViewFlowLayoutTest, ElementsInRectAreThoseThatMeetIt)
{
    source->items = { 40 };
    layout->setItemSize({ 93, 93 });
    layout->setMinimumInteritemSpacing(0);
    layout->setMinimumLineSpacing(1);
    layout->setFooterReferenceSize({ 0, 60 });
    view->layoutIfNeeded();

    auto found = layout->layoutAttributesForElementsInRect({ 0, 94, 375, 94 });
    ASSERT_EQ(found.size(), 4u);
    EXPECT_EQ(found.front().indexPath, NSIndexPath::forItem(4, 0));
    auto atEnd
        = layout->layoutAttributesForElementsInRect({ 0, layout->collectionViewContentSize().height - 1, 375, 1 });
    ASSERT_EQ(atEnd.size(), 1u);
    EXPECT_EQ(atEnd.front().kind, UICollectionElementKindSectionFooter);
}

TEST_F(UICollectionViewFlowLayoutTest, ChangesInvalidateTheLayout)
{
    source->items = { 2 };
    view->layoutIfNeeded();
    EXPECT_TRUE(layout->isValid());
    layout->setItemSize({ 10, 10 });
    EXPECT_FALSE(layout->isValid());
    EXPECT_EQ(frameOf(1).size, CGSizeMake(10, 10));

    // A new width lays out again; a new height alone does not.
    view->layoutIfNeeded();
    view->setFrame({ 0, 0, 375, 300 });
    EXPECT_TRUE(layout->isValid());
    view->setFrame({ 0, 0, 600, 300 });
    EXPECT_FALSE(layout->isValid());
}

}
