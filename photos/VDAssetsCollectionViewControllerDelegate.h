#pragma once

#include <memory>
#include <vector>

class VDAsset;
class VDAssetsCollectionViewController;

// What the photo grid tells the screen that opened it. Main thread.
class VDAssetsCollectionViewControllerDelegate {
public:
    virtual ~VDAssetsCollectionViewControllerDelegate() = default;

    // A photo was tapped outside the selection mode: a photo-library asset with the album as its siblings.
    virtual void assetsCollectionViewControllerDidSelectAsset(
        VDAssetsCollectionViewController&, const std::shared_ptr<VDAsset>&)
        = 0;
    // For a search of several photos; never sent yet.
    virtual void assetsCollectionViewControllerDidSelectAssets(
        VDAssetsCollectionViewController&, const std::vector<std::shared_ptr<VDAsset>>&)
        = 0;
    // The grid appeared for the first time.
    virtual void didAppearAssetsCollectionViewController(VDAssetsCollectionViewController&) = 0;
};
