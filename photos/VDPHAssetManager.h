#pragma once

#include "photos/VDAssetManager.h"
#include "platform/photos/PHAsset.h"
#include "platform/photos/PHPhotoLibraryChangeObserver.h"

#include <mutex>

// The asset manager over the photo library.
class VDPHAssetManager final : public VDAssetManager, public PHPhotoLibraryChangeObserver {
public:
    static std::shared_ptr<VDPHAssetManager> make();

    std::shared_ptr<VDAssetCollection> cameraRollAssetCollection() const;
    void setCameraRollAssetCollection(std::shared_ptr<VDAssetCollection>);

    void warmUp() override;
    void loadAssetCollectionsWithCompletion(CollectionsCompletion) override;
    void loadCameraRollAssetCollectionWithCompletion(CollectionCompletion) override;
    void loadCameraRollLastAssetWithCompletion(AssetCompletion) override;
    // The notification is posted on the main queue, so that whoever registers in the same main-thread turn as
    // the save hears it; a failure is shown on the top screen.
    void saveCameraImage(const std::shared_ptr<UIImage>&, const std::string& notificationName) override;
    void saveImageData(const NSData&, const std::shared_ptr<UIViewController>&,
        std::function<void(bool saved)> completion = nullptr) override;
    void photoAccessForController(const std::shared_ptr<UIViewController>&, std::function<void()> accessAllowed,
        std::function<void()> failed) override;
    void deleteAsset(const std::shared_ptr<VDAsset>&, DeletionCompletion, std::function<void()> undeletable) override;
    void deleteAssets(const std::vector<std::shared_ptr<VDAsset>>&, DeletionCompletion) override;
    void registerChangeEvents() override;
    void refreshCameraRoll() override;

    // Posts kVDAssetLibraryChangedNotification, on the library's queue.
    void photoLibraryDidChange(const std::shared_ptr<PHChange>&) override;

    // Deletes library photos; the completion (may be empty) hears the outcome on the main queue.
    static void deleteAssets(const std::vector<std::shared_ptr<const PHAsset>>&, DeletionCompletion);

private:
    VDPHAssetManager() = default;

    void registerAsChangeObserver();

    mutable std::mutex m_lock;
    std::shared_ptr<VDAssetCollection> m_cameraRollAssetCollection;
    bool m_isObservingChanges { false };
};
