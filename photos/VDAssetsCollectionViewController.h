#pragma once

#include "platform/photos/PHAsset.h"
#include "platform/photos/PHFetchResult.h"
#include "platform/photos/PHImageManager.h"
#include "platform/ui/NSIndexPath.h"
#include "platform/ui/UICollectionViewController.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class Toolbar;
class UIBarButtonItem;
class VDAssetCollection;
class VDAssetsCollectionViewControllerDelegate;
class VDAssetsCollectionViewFlowLayout;
class VDImagePickerController;
struct NSNotification;

// The photo grid of one album, newest photos at the bottom, where it opens. A tap hands the photo to the delegate;
// in the selection mode taps mark photos and the toolbar's trash deletes them from the library. It follows changes
// of its album. Main thread, except changed(), which the library calls on its own thread.
class VDAssetsCollectionViewController : public UICollectionViewController {
public:
    static std::shared_ptr<VDAssetsCollectionViewController> make();
    ~VDAssetsCollectionViewController() override;

    const std::shared_ptr<VDAssetCollection>& assetCollection() const { return m_assetCollection; }
    // Also titles the screen after the album.
    void setAssetCollection(std::shared_ptr<VDAssetCollection>);
    // Weak; the album list below this grid.
    std::shared_ptr<VDImagePickerController> imagePickerController() const { return m_imagePickerController.lock(); }
    void setImagePickerController(const std::shared_ptr<VDImagePickerController>& list)
    {
        m_imagePickerController = list;
    }
    // Weak.
    std::shared_ptr<VDAssetsCollectionViewControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<VDAssetsCollectionViewControllerDelegate>& delegate)
    {
        m_delegate = delegate;
    }
    // Runs once at the next appearance, then is cleared.
    const std::function<void()>& viewDidAppearCompletion() const { return m_viewDidAppearCompletion; }
    void setViewDidAppearCompletion(std::function<void()> completion)
    {
        m_viewDidAppearCompletion = std::move(completion);
    }
    bool allowMultipleSelectionOnViewWillAppear() const { return m_allowMultipleSelectionOnViewWillAppear; }
    void setAllowMultipleSelectionOnViewWillAppear(bool allow) { m_allowMultipleSelectionOnViewWillAppear = allow; }
    // The items of a deletion waiting for the library, sorted; unset otherwise.
    const std::optional<std::vector<NSIndexPath>>& indexPathsToDelete() const { return m_indexPathsToDelete; }
    // Thumbnail requests in flight, by cell.
    const std::map<const void*, PHImageRequestID>& cellRowsToIndexPath() const { return m_cellRowsToIndexPath; }
    bool didScrollToBottom() const { return m_didScrollToBottom; }
    bool didScrollToBottomAfterDidLayoutSubviews() const { return m_didScrollToBottomAfterDidLayoutSubviews; }
    bool didScrollToTheBottomWithPersonalHotspotActive() const
    {
        return m_didScrollToTheBottomWithPersonalHotspotActive;
    }
    const std::shared_ptr<Toolbar>& toolbar() const { return m_toolbar; }
    const std::shared_ptr<UIBarButtonItem>& selectBarButtonItem() const { return m_selectBarButtonItem; }
    const std::shared_ptr<UIBarButtonItem>& cancelBarButtonItem() const { return m_cancelBarButtonItem; }
    const std::shared_ptr<UIBarButtonItem>& deleteBarButtonItem() const { return m_deleteBarButtonItem; }
    bool didAppear() const { return m_didAppear; }
    std::shared_ptr<VDAssetsCollectionViewFlowLayout> flowLayout() const;

    // Once per grid: to the newest photos.
    void scrollToBottom();
    void toggleSelectionEnabled();
    void setAllowsMutipleSelection(bool allows, bool animated);
    void updateBarButtonItemsState();
    void showToolbarAndScrollCollectionViewAnimated(bool animated);
    // The trash: deletes the selected photos from the library, which asks the user first.
    void deleteSelectedAssets();
    void changeFooterText();
    // Album-changed, on the library's thread.
    void changed(const NSNotification&);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void scrollViewDidScroll(UIScrollView&) override;
    // The layout follows the collection view's frame itself.
    void viewWillTransitionToSize(CGSize) override { }

    int64_t collectionViewNumberOfItemsInSection(UICollectionView&, int64_t) override;
    std::shared_ptr<UICollectionViewCell> collectionViewCellForItemAtIndexPath(UICollectionView&, NSIndexPath) override;
    std::shared_ptr<UICollectionReusableView> collectionViewViewForSupplementaryElementOfKind(
        UICollectionView&, const std::string& kind, NSIndexPath) override;
    bool collectionViewShouldSelectItemAtIndexPath(UICollectionView&, NSIndexPath) override;
    void collectionViewDidSelectItemAtIndexPath(UICollectionView&, NSIndexPath) override;
    void collectionViewDidDeselectItemAtIndexPath(UICollectionView&, NSIndexPath) override;

    static constexpr char assetsCellIdentifier[] = "AssetsCell";
    static constexpr char footerViewIdentifier[] = "FooterView";
    static constexpr int64_t footerViewTag = 3204892;
    static constexpr int64_t toolbarSnapshotTag = 123;

protected:
    explicit VDAssetsCollectionViewController(std::shared_ptr<VDAssetsCollectionViewFlowLayout>);

private:
    void keepToolbarInView();
    // Main queue, after a change of the album.
    void updateAfterChange();

    std::shared_ptr<VDAssetCollection> m_assetCollection;
    std::weak_ptr<VDImagePickerController> m_imagePickerController;
    std::weak_ptr<VDAssetsCollectionViewControllerDelegate> m_delegate;
    std::function<void()> m_viewDidAppearCompletion;
    bool m_allowMultipleSelectionOnViewWillAppear { false };
    std::optional<std::vector<NSIndexPath>> m_indexPathsToDelete;
    std::map<const void*, PHImageRequestID> m_cellRowsToIndexPath;
    // The album's photos as the grid last showed them, to tell what a change removed.
    std::shared_ptr<PHFetchResult<PHAsset>> m_shownAssets;
    bool m_didScrollToBottom { false };
    bool m_didScrollToBottomAfterDidLayoutSubviews { false };
    bool m_didScrollToTheBottomWithPersonalHotspotActive { false };
    std::shared_ptr<Toolbar> m_toolbar;
    std::shared_ptr<UIBarButtonItem> m_selectBarButtonItem;
    std::shared_ptr<UIBarButtonItem> m_cancelBarButtonItem;
    std::shared_ptr<UIBarButtonItem> m_deleteBarButtonItem;
    bool m_didAppear { false };
    // The bars' part of the content inset.
    UIEdgeInsets m_barInsets;
    // The grid's update on a change of its album.
    std::recursive_mutex m_lock;
};
