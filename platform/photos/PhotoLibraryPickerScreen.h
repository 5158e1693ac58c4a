#pragma once

#include "platform/photos/PHFetchResult.h"
#include "platform/photos/PHImageManager.h"
#include "platform/ui/UICollectionViewDataSource.h"
#include "platform/ui/UICollectionViewDelegate.h"
#include "platform/ui/UIViewController.h"

#include <memory>

class UICollectionView;
class UIImagePickerController;

// The platform's own photo-library source of UIImagePickerController: the library's pictures, oldest first, in a
// grid of squares titled "Photos" with a Cancel item. A tap hands the whole picture to the picker's delegate. A
// library the user cannot read shows why instead. Main thread only.
class PhotoLibraryPickerScreen : public UIViewController,
                                 public UICollectionViewDataSource,
                                 public UICollectionViewDelegate {
public:
    static std::shared_ptr<PhotoLibraryPickerScreen> make(UIImagePickerController&);
    // Makes this screen the picker's photo-library screen, for the whole process.
    static void attachToImagePicker();

    const std::shared_ptr<PHFetchResult<PHAsset>>& assets() const { return m_assets; }
    const std::shared_ptr<UICollectionView>& collectionView() const { return m_collectionView; }

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

    int64_t collectionViewNumberOfItemsInSection(UICollectionView&, int64_t section) override;
    std::shared_ptr<UICollectionViewCell> collectionViewCellForItemAtIndexPath(UICollectionView&, NSIndexPath) override;
    void collectionViewDidSelectItemAtIndexPath(UICollectionView&, NSIndexPath) override;

protected:
    PhotoLibraryPickerScreen() = default;

private:
    void pick(const std::shared_ptr<const PHAsset>&);

    std::weak_ptr<UIImagePickerController> m_picker;
    std::shared_ptr<PHFetchResult<PHAsset>> m_assets;
    std::shared_ptr<UICollectionView> m_collectionView;
    bool m_isPicking { false };
};
