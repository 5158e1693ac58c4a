/*
 * Checks a flow layout that works out its insets, line spacing and square item side from a size,
 * and that chooses a scroll offset when its collection view changes width. The table test calls
 * configureWithSize directly. The grid tests attach the layout to a UICollectionView and then only
 * change the view's frame or content inset, so the layout has to react through what it observes.
 * There makeGrid comes first, and the offset set by scrollTo decides whether the next change of
 * width is handled as top, middle or bottom.
 */
#include "photos/VDAssetsCollectionViewFlowLayout.h"

#include "platform/ui/UICollectionView.h"
#include "platform/ui/UICollectionViewCell.h"
#include "platform/ui/UICollectionViewDataSource.h"
#include "tests/support/ui/UIHarness.h"

#include <gtest/gtest.h>

namespace {

// Items of one section, made as plain cells.
class Items : public UICollectionViewDataSource {
public:
    explicit Items(int64_t count)
        : count(count)
    {
    }
    int64_t collectionViewNumberOfItemsInSection(UICollectionView&, int64_t) override { return count; }
    std::shared_ptr<UICollectionViewCell> collectionViewCellForItemAtIndexPath(
        UICollectionView& view, NSIndexPath path) override
    {
        // The identifier must match the one makeGrid registers, or there is no cell class to
        // dequeue from.
        return view.dequeueReusableCellWithReuseIdentifier("Cell", path);
    }
    int64_t count;
};

struct ColumnCase {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores and
    // must differ from case to case.
    const char* name;
    DeviceProfile device;
    CGSize viewSize;
    UIEdgeInsets inset;
    double lineSpacing;
    double side;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ColumnCase; without it a failing case is printed as raw bytes.
void PrintTo(const ColumnCase& column, std::ostream* stream) { *stream << column.name; }

class ColumnTableTest : public MainRunLoopTest, public ::testing::WithParamInterface<ColumnCase> { };

// A device keeps one screen size for both orientations. Only viewSize is turned in the cases, so
// landscape has to be recognised from the size passed to the layout.
DeviceProfile screen(CGSize size, UIUserInterfaceIdiom idiom = UIUserInterfaceIdiom::Phone)
{
    return { "screen", size, 2, {}, idiom };
}

TEST_P(ColumnTableTest, ConfiguresInsetSpacingAndSquareSide)
{
    const auto& param = GetParam();
    UIHarness ui(param.device);
    auto layout = VDAssetsCollectionViewFlowLayout::make();
    layout->configureWithSize(param.viewSize);
    EXPECT_EQ(layout->sectionInset(), param.inset);
    EXPECT_EQ(layout->minimumLineSpacing(), param.lineSpacing);
    EXPECT_NEAR(layout->itemSize().width, param.side, 0.005);
    EXPECT_EQ(layout->itemSize().width, layout->itemSize().height);
    // The gaps between columns are not asked for here: the flow layout spreads the width left over
    // in a row between its items.
    EXPECT_EQ(layout->minimumInteritemSpacing(), 0);
}

// The side is the width less the insets and the gaps, divided by the columns. Phones have 4
// columns upright and 7 across: (375 - 3 * 1) / 4 = 93 and (667 - 4 - 6 * 2) / 7 = 93. The tablet
// has 5 and 7: (768 - 28 - 4 * 20) / 5 = 132 and (1024 - 30 - 6 * 12) / 7 = 131.714.
INSTANTIATE_TEST_SUITE_P(Devices, ColumnTableTest,
    ::testing::Values(ColumnCase { "PhonePortrait", screen({ 375, 667 }), { 375, 667 }, { 9, 0, 0, 0 }, 1, 93 },
        ColumnCase { "PhoneLandscape", screen({ 375, 667 }), { 667, 375 }, { 9, 2, 0, 2 }, 2, 93 },
        ColumnCase { "SmallPhonePortrait", screen({ 320, 568 }), { 320, 568 }, { 9, 0, 0, 0 }, 2, 78.5 },
        ColumnCase { "SmallPhoneLandscape", screen({ 320, 568 }), { 568, 320 }, { 9, 2, 0, 2 }, 3, 78 },
        ColumnCase {
            "SquareCountsAsLandscape", screen({ 375, 667 }), { 400, 400 }, { 9, 2, 0, 2 }, 2, (400 - 16) / 7.0 },
        ColumnCase { "TabletPortrait", screen({ 768, 1024 }, UIUserInterfaceIdiom::Pad), { 768, 1024 },
            { 22, 14, 0, 14 }, 20, 132 },
        ColumnCase { "TabletLandscape", screen({ 768, 1024 }, UIUserInterfaceIdiom::Pad), { 1024, 768 },
            { 24, 15, 0, 15 }, 12, 131.714 },
        // A view with no width yet gets empty items, never negative ones.
        ColumnCase { "ZeroWidth", screen({ 375, 667 }), { 0, 0 }, { 9, 2, 0, 2 }, 2, 0 }),
    [](const auto& info) { return std::string(info.param.name); });

class FlowLayoutGridTest : public UIHarnessTest {
protected:
    void makeGrid(int64_t count, CGRect frame = CGRectMake(0, 0, 375, 667))
    {
        layout = VDAssetsCollectionViewFlowLayout::make();
        layout->setFooterReferenceSize({ 0, 60 });
        items = std::make_shared<Items>(count);
        view = UICollectionView::make(frame, layout);
        view->registerCellClass<UICollectionViewCell>("Cell");
        view->setDataSource(items);
        ui->rootView()->addSubview(view);
        ui->drain();
    }
    void scrollTo(double y)
    {
        view->setContentOffset({ 0, y });
        ui->drain();
    }
    void resize(CGRect frame)
    {
        view->setFrame(frame);
        ui->drain();
    }
    CGRect frameOf(int64_t item)
    {
        // Frames are in content coordinates, so scrolling alone does not change them.
        return view->layoutAttributesForItemAtIndexPath(NSIndexPath::forItem(item, 0))->frame;
    }

    std::shared_ptr<VDAssetsCollectionViewFlowLayout> layout;
    std::shared_ptr<Items> items;
    std::shared_ptr<UICollectionView> view;
};

TEST_F(FlowLayoutGridTest, AttachingConfiguresForTheViewAndNamesTheObservedPaths)
{
    makeGrid(10);
    EXPECT_EQ(layout->observersPaths(),
        (std::vector<std::string> { "collectionView", "collectionView.contentInset", "collectionView.frame" }));
    EXPECT_EQ(layout->itemSize(), (CGSize { 93, 93 }));
    EXPECT_EQ(layout->position(), 0);
    // Four columns: the fifth item starts the second row one point lower.
    EXPECT_EQ(frameOf(4).origin, (CGPoint { 0, 9 + 93 + 1 }));
    // Four items take 372 of 375 points, and the 3 left over make three gaps of 1, which puts the
    // last item flush with the right edge.
    EXPECT_EQ(frameOf(3).origin.x, 375 - 93);
}

TEST_F(FlowLayoutGridTest, RotatingAtTheBottomKeepsTheLastRowAndFooterAtTheBottomEdge)
{
    makeGrid(200);
    // 50 rows make 9 + 50 * 93 + 49 + 60 = 4768 points, so the offset is 4101. After the turn 29
    // rows make 9 + 29 * 93 + 28 * 2 + 60 = 2822, and the bottom lies at 2822 - 375 = 2447.
    scrollTo(view->contentSize().height - 667);
    resize(CGRectMake(0, 0, 667, 375));
    EXPECT_EQ(layout->position(), VDAssetsCollectionViewFlowLayout::PositionBottom);
    EXPECT_EQ(layout->targetIndexPath(), NSIndexPath::forItem(199, 0));
    EXPECT_EQ(layout->itemSize(), (CGSize { 93, 93 }));
    CGRect last = frameOf(199);
    EXPECT_DOUBLE_EQ(view->contentOffset().y, last.origin.y + last.size.height + 60 - 375);
    EXPECT_DOUBLE_EQ(view->contentOffset().y + 375, view->contentSize().height);
}

TEST_F(FlowLayoutGridTest, RotatingWithTheFirstRowVisibleKeepsTheTop)
{
    makeGrid(200);
    // The first row spans 9 to 102, so at 40 it is still partly visible, which is enough to count
    // as the top.
    scrollTo(40);
    resize(CGRectMake(0, 0, 667, 375));
    EXPECT_EQ(layout->position(), VDAssetsCollectionViewFlowLayout::PositionTop);
    EXPECT_FALSE(layout->targetIndexPath());
    EXPECT_EQ(view->contentOffset().y, 40);
}

TEST_F(FlowLayoutGridTest, RotatingInTheMiddleCentresTheMiddleVisibleItem)
{
    makeGrid(400);
    scrollTo(3000);
    auto visible = view->indexPathsForVisibleItems();
    // The view returns visible paths in no set order, so the middle one is only meaningful after
    // sorting. At 3000 rows 31 to 38 are visible, items 124 to 155, which makes item 140 the
    // middle.
    std::sort(visible.begin(), visible.end());
    NSIndexPath middle = visible[visible.size() / 2];
    resize(CGRectMake(0, 0, 667, 375));
    EXPECT_EQ(layout->position(), VDAssetsCollectionViewFlowLayout::PositionMiddle);
    EXPECT_EQ(layout->targetIndexPath(), middle);
    CGRect target = frameOf(middle.item());
    EXPECT_DOUBLE_EQ(view->contentOffset().y + 375 / 2.0, target.origin.y + target.size.height / 2);
}

TEST_F(FlowLayoutGridTest, HeightOnlyChangeKeepsTheColumns)
{
    makeGrid(200);
    scrollTo(500);
    resize(CGRectMake(0, 0, 375, 300));
    // Position 0 means that no change of width has been handled: the height alone must not start
    // the repositioning.
    EXPECT_EQ(layout->position(), 0);
    EXPECT_EQ(layout->itemSize(), (CGSize { 93, 93 }));
    EXPECT_EQ(layout->sectionInset().left, 0);
    EXPECT_EQ(view->contentOffset().y, 500);
}

TEST_F(FlowLayoutGridTest, EmptyGridRotatesWithoutATarget)
{
    makeGrid(0);
    resize(CGRectMake(0, 0, 667, 375));
    EXPECT_EQ(layout->position(), VDAssetsCollectionViewFlowLayout::PositionMiddle);
    // With nothing visible the layout still names item 0, which does not exist, so the offset has
    // to stay at zero without a frame to follow.
    EXPECT_EQ(layout->targetIndexPath(), NSIndexPath::forItem(0, 0));
    EXPECT_EQ(view->contentOffset(), CGPointZero);
    resize(CGRectMake(0, 0, 375, 667));
    EXPECT_EQ(view->contentOffset(), CGPointZero);
}

TEST_F(FlowLayoutGridTest, TopInsetChangeAfterARotationAtTheBottomKeepsTheBottom)
{
    makeGrid(200);
    scrollTo(view->contentSize().height - 667);
    resize(CGRectMake(0, 0, 667, 375));
    double before = view->contentOffset().y;
    view->setContentInset({ 44, 0, 0, 0 });
    // The offset moves inside setContentInset, with no drain in between. It follows the difference
    // between insets: 44 up from 0, then 24 back to 20, so the moves do not add up.
    EXPECT_EQ(view->contentOffset().y, before + 44);
    view->setContentInset({ 20, 0, 0, 0 });
    EXPECT_EQ(view->contentOffset().y, before + 20);
}

TEST_F(FlowLayoutGridTest, TopInsetChangeOutsideTheBottomPositionLeavesTheOffset)
{
    makeGrid(200);
    scrollTo(500);
    view->setContentInset({ 44, 0, 0, 0 });
    EXPECT_EQ(view->contentOffset().y, 500);
}

TEST_F(FlowLayoutGridTest, AfterRemovingObserversWidthChangesAreNotFollowed)
{
    makeGrid(200);
    layout->removeObservers();
    EXPECT_TRUE(layout->didRemoveObservers());
    resize(CGRectMake(0, 0, 667, 375));
    EXPECT_EQ(layout->position(), 0);
    // A followed turn would have set the landscape inset of 2.
    EXPECT_EQ(layout->sectionInset().left, 0);
}

}
