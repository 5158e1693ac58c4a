#include "tests/support/ui/UIHarness.h"

#include "platform/ui/UICollectionViewCell.h"
#include "platform/ui/UICollectionViewController.h"
#include "platform/ui/UICollectionViewFlowLayout.h"

#include <gtest/gtest.h>

namespace {

class Grid : public UICollectionViewController {
public:
    static std::shared_ptr<Grid> make(std::shared_ptr<UICollectionViewLayout> layout)
    {
        return std::shared_ptr<Grid>(new Grid(std::move(layout)));
    }

    int64_t collectionViewNumberOfItemsInSection(UICollectionView&, int64_t) override { return 8; }
    std::shared_ptr<UICollectionViewCell> collectionViewCellForItemAtIndexPath(
        UICollectionView& view, NSIndexPath path) override
    {
        return view.dequeueReusableCellWithReuseIdentifier("AssetsCell", path);
    }
    std::optional<CGSize> collectionViewLayoutSizeForItemAtIndexPath(
        UICollectionView&, UICollectionViewLayout&, NSIndexPath path) override
    {
        return path.row == 0 ? std::optional(CGSizeMake(200, 200)) : std::nullopt;
    }

protected:
    using UICollectionViewController::UICollectionViewController;
};

class UICollectionViewControllerTest : public UIHarnessTest { };

TEST_F(UICollectionViewControllerTest, ItsViewIsACollectionWithItsLayoutThatItFeedsAndSizes)
{
    auto layout = UICollectionViewFlowLayout::make();
    auto controller = Grid::make(layout);
    auto collection = controller->collectionView();
    ASSERT_TRUE(collection);
    EXPECT_EQ(collection->collectionViewLayout(), layout);
    collection->registerCellClass<UICollectionViewCell>("AssetsCell");
    ui->rootView()->addSubview(collection);
    ui->drain();

    EXPECT_EQ(collection->visibleCells().size(), 8u);
    EXPECT_EQ(
        collection->layoutAttributesForItemAtIndexPath(NSIndexPath::forItem(0, 0))->frame.size, CGSizeMake(200, 200));

    collection->selectItemAtIndexPath(NSIndexPath::forItem(2, 0), false, UICollectionViewScrollPosition::None);
    controller->beginAppearanceTransition(true, false);
    controller->endAppearanceTransition();
    EXPECT_TRUE(collection->indexPathsForSelectedItems().empty());
}

}
