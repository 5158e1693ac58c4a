#pragma once

#include "platform/ui/NSIndexPath.h"
#include "platform/ui/UIScrollViewDelegate.h"

class UICollectionView;
class UICollectionViewCell;

// What a collection view tells its delegate besides scrolling. Main thread.
class UICollectionViewDelegate : public UIScrollViewDelegate {
public:
    virtual bool collectionViewShouldSelectItemAtIndexPath(UICollectionView&, NSIndexPath) { return true; }
    virtual void collectionViewDidSelectItemAtIndexPath(UICollectionView&, NSIndexPath) { }
    virtual bool collectionViewShouldDeselectItemAtIndexPath(UICollectionView&, NSIndexPath) { return true; }
    virtual void collectionViewDidDeselectItemAtIndexPath(UICollectionView&, NSIndexPath) { }
    virtual void collectionViewWillDisplayCellForItemAtIndexPath(UICollectionView&, UICollectionViewCell&, NSIndexPath)
    {
    }
};
