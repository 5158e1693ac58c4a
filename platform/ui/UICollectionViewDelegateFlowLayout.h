#pragma once

#include "platform/graphics/CGSize.h"
#include "platform/ui/UICollectionViewDelegate.h"

#include <optional>

class UICollectionViewLayout;

// What a flow layout asks of its collection view's delegate when the delegate adopts this; no answer keeps the
// layout's own value.
class UICollectionViewDelegateFlowLayout : public UICollectionViewDelegate {
public:
    virtual std::optional<CGSize> collectionViewLayoutSizeForItemAtIndexPath(
        UICollectionView&, UICollectionViewLayout&, NSIndexPath)
    {
        return std::nullopt;
    }
};
