#pragma once

#include "platform/ui/UITableViewController.h"

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class VDAssetCollection;
class VDAssetManager;
class VDAssetsCollectionViewControllerDelegate;
struct NSNotification;

// The album list of the application's photo picker: the camera roll, the user's albums, the smart albums, each row
// opening the album's photo grid. It starts with what it is given (the camera roll) and fills itself in the
// background with loadAssetCollections(); rows reload as their albums change.
class VDImagePickerController : public UITableViewController {
public:
    // The style is ignored: the list is a plain table.
    static std::shared_ptr<VDImagePickerController> make(UITableViewStyle = UITableViewStyle::Plain);
    ~VDImagePickerController() override;

    // Any thread. Setting it on the main thread shows it at the next reload.
    std::vector<std::shared_ptr<VDAssetCollection>> assetCollections() const;
    void setAssetCollections(std::vector<std::shared_ptr<VDAssetCollection>>);
    const std::shared_ptr<VDAssetManager>& assetManager() const { return m_assetManager; }
    void setAssetManager(std::shared_ptr<VDAssetManager> manager) { m_assetManager = std::move(manager); }
    // Weak; handed to every grid the list opens.
    std::shared_ptr<VDAssetsCollectionViewControllerDelegate> collectionDelegate() const
    {
        return m_collectionDelegate.lock();
    }
    void setCollectionDelegate(const std::shared_ptr<VDAssetsCollectionViewControllerDelegate>& delegate)
    {
        m_collectionDelegate = delegate;
    }

    // Loads the album list through the asset manager, on the calling (background) thread; the rows change on the
    // main queue. The completion runs on the loading thread once the list is stored, without waiting for the rows.
    void loadAssetCollections(std::function<void()> completion = nullptr);

    // Album-changed: that album's row reloads on the main queue.
    void changed(const NSNotification&);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

    int64_t tableViewNumberOfRowsInSection(UITableView&, int64_t) override;
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView&, NSIndexPath) override;
    std::optional<double> tableViewHeightForRowAtIndexPath(UITableView&, NSIndexPath) override { return 86; }
    std::optional<NSIndexPath> tableViewWillSelectRowAtIndexPath(UITableView&, NSIndexPath) override;
    void tableViewDidSelectRowAtIndexPath(UITableView&, NSIndexPath) override;

    static constexpr char groupCellIdentifier[] = "GroupCell";

protected:
    VDImagePickerController();
    void initWithStyle();

private:
    // Main thread: shows the stored list.
    void showAssetCollections(bool animated);

    mutable std::mutex m_lock;
    // Written under the lock on any thread.
    std::vector<std::shared_ptr<VDAssetCollection>> m_assetCollections;
    // What the table shows; main thread only.
    std::vector<std::shared_ptr<VDAssetCollection>> m_rows;
    std::shared_ptr<VDAssetManager> m_assetManager;
    std::weak_ptr<VDAssetsCollectionViewControllerDelegate> m_collectionDelegate;
    // The bars' part of the content inset.
    UIEdgeInsets m_barInsets;
};
