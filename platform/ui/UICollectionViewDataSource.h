#pragma once

#include "platform/ui/NSIndexPath.h"

#include <cstdint>
#include <memory>
#include <string>

class UICollectionReusableView;
class UICollectionView;
class UICollectionViewCell;

// Where a collection view gets its items from. Main thread.
class UICollectionViewDataSource {
public:
    virtual ~UICollectionViewDataSource() = default;

    virtual int64_t numberOfSectionsInCollectionView(UICollectionView&) { return 1; }
    virtual int64_t collectionViewNumberOfItemsInSection(UICollectionView&, int64_t section) = 0;
    // Usually a cell from dequeueReusableCellWithReuseIdentifier(); null leaves the place empty (with a log line).
    virtual std::shared_ptr<UICollectionViewCell> collectionViewCellForItemAtIndexPath(UICollectionView&, NSIndexPath)
        = 0;
    // Headers and footers; null shows none.
    virtual std::shared_ptr<UICollectionReusableView> collectionViewViewForSupplementaryElementOfKind(
        UICollectionView&, const std::string&, NSIndexPath)
    {
        return nullptr;
    }
};
