#pragma once

#include "photos/VDAsset.h"
#include "photos/VDAssetCollection.h"
#include "photos/VDAssetNotifications.h"
#include "platform/foundation/NSData.h"
#include "platform/ui/UIViewController.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// The way every screen reaches the photo library. The base has no library: its operations do nothing, except the
// access alert. The one manager of the process is App::assetManager(), a VDPHAssetManager.
class VDAssetManager : public std::enable_shared_from_this<VDAssetManager> {
public:
    virtual ~VDAssetManager() = default;

    using CollectionsCompletion = std::function<void(std::vector<std::shared_ptr<VDAssetCollection>>)>;
    using CollectionCompletion = std::function<void(std::shared_ptr<VDAssetCollection>)>;
    using AssetCompletion = std::function<void(std::shared_ptr<VDAsset>)>;
    using DeletionCompletion = std::function<void(bool success)>;

    // Loads the camera roll ahead.
    virtual void warmUp() { }
    // The camera roll, then the user's albums, then the smart albums; on the calling thread.
    virtual void loadAssetCollectionsWithCompletion(CollectionsCompletion) { }
    // Without photo access, nothing is called. The completion may be empty.
    virtual void loadCameraRollAssetCollectionWithCompletion(CollectionCompletion) { }
    // The newest photo, or nullptr for an empty camera roll.
    virtual void loadCameraRollLastAssetWithCompletion(AssetCompletion) { }
    // Saves a camera photo and posts the notification of that name once it is in the library.
    virtual void saveCameraImage(const std::shared_ptr<UIImage>&, const std::string& /* notificationName */) { }
    // Saves picture bytes as a new photo; a failure is shown on the controller. The completion (may be empty) hears
    // on the main queue whether the photo was saved, after any failure alert was put up.
    virtual void saveImageData(
        const NSData&, const std::shared_ptr<UIViewController>&, std::function<void(bool saved)> completion = nullptr)
    {
        if (completion)
            completion(false);
    }
    // Checks or requests photo access: accessAllowed, or the access alert whose buttons call failed.
    virtual void photoAccessForController(const std::shared_ptr<UIViewController>&,
        std::function<void()> /* accessAllowed */, std::function<void()> /* failed */)
    {
    }
    // A refused deletion reaches the completion with NO; undeletable is never called.
    virtual void deleteAsset(
        const std::shared_ptr<VDAsset>&, DeletionCompletion, std::function<void()> /* undeletable */)
    {
    }
    virtual void deleteAssets(const std::vector<std::shared_ptr<VDAsset>>&, DeletionCompletion) { }
    // Starts observing library changes when access is granted already.
    virtual void registerChangeEvents() { }
    virtual void refreshCameraRoll() { }

    // The access alert for photos.
    void authorizationDeniedAlert(const std::shared_ptr<UIViewController>&, std::function<void()> completion);
    // "Photos: Access Required" (or "Camera: ..."), with "Cancel" and "Settings", which opens the photo folder in
    // the desktop's file manager; both call the completion. Main thread.
    void authorizationDeniedAlert(
        const std::shared_ptr<UIViewController>&, bool isCamera, std::function<void()> completion);

protected:
    VDAssetManager() = default;
};
