/*
 * Loads albums, saves and deletes photos, asks for access and passes library changes on. The
 * camera roll is cached behind m_lock by its first successful load, and the album list, the last
 * asset and the camera save reuse it. Writes run inside performChanges, and their outcomes are
 * brought to the main queue before callers hear them. Observation of the library starts once
 * access is granted; from then on each change is broadcast as a notification, which the albums
 * built by VDPHAssetCollection::make() apply to themselves.
 */
#include "photos/VDPHAssetManager.h"

#include "app/App.h"
#include "photos/VDPHAsset.h"
#include "photos/VDPHAssetCollection.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/photos/PHAssetChangeRequest.h"
#include "platform/photos/PHAssetCollection.h"
#include "platform/photos/PHAssetCreationRequest.h"
#include "platform/photos/PHFetchResult.h"
#include "platform/photos/PHPhotoLibrary.h"

#include <cinttypes>
#include <cstdio>

namespace {

// Any status other than authorized counts as no access, the undetermined one included.
bool isAuthorized() { return PHPhotoLibrary::authorizationStatus() == PHAuthorizationStatus::authorized; }

// An error with code 3 gives its reason followed by " (3)". The longest 64-bit number takes 20
// characters, so with the space, the parentheses and the terminator 24 of the 32 bytes are used.
std::string failureMessage(const NSError& error)
{
    char code[32];
    std::snprintf(code, sizeof code, " (%" PRId64 ")", error.code);
    return error.localizedFailureReason() + code;
}

}

std::shared_ptr<VDPHAssetManager> VDPHAssetManager::make()
{
    // The constructor is private and so out of reach of make_shared. The object must be owned by a
    // shared_ptr, because other methods call shared_from_this().
    return std::shared_ptr<VDPHAssetManager>(new VDPHAssetManager);
}

std::shared_ptr<VDAssetCollection> VDPHAssetManager::cameraRollAssetCollection() const
{
    std::lock_guard guard(m_lock);
    return m_cameraRollAssetCollection;
}

void VDPHAssetManager::setCameraRollAssetCollection(std::shared_ptr<VDAssetCollection> collection)
{
    std::lock_guard guard(m_lock);
    m_cameraRollAssetCollection = std::move(collection);
}

// Fills the cache ahead of use. Without access nothing is stored, and a later load tries again.
void VDPHAssetManager::warmUp() { loadCameraRollAssetCollectionWithCompletion(nullptr); }

// The completion runs before this returns, on the caller's thread. It is called only with a camera
// roll at hand: without access, or when the library has no such album, it is not called.
void VDPHAssetManager::loadCameraRollAssetCollectionWithCompletion(CollectionCompletion completion)
{
    if (auto loaded = cameraRollAssetCollection()) {
        if (completion)
            completion(loaded);
        return;
    }
    if (!isAuthorized())
        return;
    auto found = PHAssetCollection::fetchAssetCollectionsWithType(
        PHAssetCollectionType::smartAlbum, PHAssetCollectionSubtype::smartAlbumUserLibrary, nullptr);
    auto first = found->firstObject();
    if (!first)
        return;
    // Built outside the lock, since make() fetches the photos and that should not hold up other
    // readers of the cache. An album that loses the race below is dropped, and its destructor
    // removes its observer.
    auto cameraRoll = VDPHAssetCollection::make(first);
    cameraRoll->setLastInGroup(true);
    {
        std::lock_guard guard(m_lock);
        // Two first loads at once keep the one that was stored first.
        if (!m_cameraRollAssetCollection)
            m_cameraRollAssetCollection = cameraRoll;
    }
    // Reads the cache again instead of passing the local album, so that two loads running at once
    // hand out the same object. The lock's scope has to end first: the getter takes the same
    // mutex, which is not recursive.
    if (completion)
        completion(cameraRollAssetCollection());
}

// An empty camera roll answers with null, while one that cannot be loaded gives no answer, as in
// the load it relies on.
void VDPHAssetManager::loadCameraRollLastAssetWithCompletion(AssetCompletion completion)
{
    loadCameraRollAssetCollectionWithCompletion([completion](std::shared_ptr<VDAssetCollection> cameraRoll) {
        if (!completion)
            return;
        auto assets = cameraRoll->nativeAssets();
        if (!assets || assets->count() == 0) {
            completion(nullptr);
            return;
        }
        // The list runs from oldest to newest, so the last object is the newest photo; among 5
        // photos its index is 4.
        completion(VDAsset::assetWithPHAsset(
            assets->lastObject(), assets, assets->count() - 1, cameraRoll->nativeLocalIdentifier()));
    });
}

// The result holds the camera roll, then the albums, then the smart albums. The camera roll comes
// from the cache alone, so it is missing from the list until a load has stored it.
void VDPHAssetManager::loadAssetCollectionsWithCompletion(CollectionsCompletion completion)
{
    std::vector<std::shared_ptr<VDAssetCollection>> result;
    if (auto cameraRoll = cameraRollAssetCollection())
        result.push_back(cameraRoll);
    const PHAssetCollectionType types[] = { PHAssetCollectionType::album, PHAssetCollectionType::smartAlbum };
    for (auto type : types) {
        auto fetched
            = PHAssetCollection::fetchAssetCollectionsWithType(type, PHAssetCollectionSubtype::albumRegular, nullptr);
        std::vector<std::shared_ptr<VDAssetCollection>> kept;
        for (const auto& collection : fetched->objects()) {
            const auto& title = collection->localizedTitle();
            if (title == "Camera Roll" || title == "All Photos" || title == "Recents")
                continue;
            auto album = VDPHAssetCollection::make(collection);
            // make() has already fetched the photos, so the count is known here. An empty album is
            // released at the end of this pass, and its observer goes with it.
            if (album->count() > 0)
                kept.push_back(std::move(album));
        }
        // Marks where one group ends and the next begins. If albums A, B and C are found and C is
        // empty, B gets the mark. The final type gets none, and the check for an empty group comes
        // before back(), which needs an element.
        if (type != types[std::size(types) - 1] && !kept.empty())
            kept.back()->setLastInGroup(true);
        result.insert(result.end(), kept.begin(), kept.end());
    }
    if (completion)
        completion(std::move(result));
}

void VDPHAssetManager::saveCameraImage(const std::shared_ptr<UIImage>& image, const std::string& notificationName)
{
    // Shared by the two blocks below: the first writes the placeholder while the change is made,
    // the second reads it afterwards. It stays empty if the first block does not get that far.
    auto placeholder = std::make_shared<std::optional<PHObjectPlaceholder>>();
    std::weak_ptr<VDPHAssetManager> weakThis = std::static_pointer_cast<VDPHAssetManager>(shared_from_this());
    PHPhotoLibrary::sharedPhotoLibrary()->performChanges(
        [image, placeholder] {
            auto request = PHAssetChangeRequest::creationRequestForAssetFromImage(image);
            *placeholder = request->placeholderForCreatedAsset();
        },
        [weakThis, image, placeholder, notificationName](bool success, const std::optional<NSError>& error) {
            // Stays null when the save fails, when there is no placeholder or when the new photo
            // cannot be fetched; all three lead to the alert below.
            std::shared_ptr<VDAsset> saved;
            if (success && *placeholder) {
                auto fetched = PHAsset::fetchAssetsWithLocalIdentifiers({ (*placeholder)->localIdentifier }, nullptr);
                if (auto asset = fetched->firstObject()) {
                    // The manager is needed only for the album's identifier. If it is gone, the
                    // photo still counts as saved and its album is left unset.
                    auto manager = weakThis.lock();
                    auto cameraRoll = manager ? manager->cameraRollAssetCollection() : nullptr;
                    std::optional<std::string> album;
                    if (cameraRoll)
                        album = cameraRoll->nativeLocalIdentifier();
                    saved = VDAsset::assetWithPHAsset(asset, fetched, 0, album);
                }
            }
            // Posted on the main queue: the camera photo's asset registers for it in the same main-thread turn as
            // the save, so even a save that finishes at once cannot come before that registration.
            App::runInMainQueue([image, saved, notificationName, error] {
                if (!saved) {
                    // A save that succeeded but whose photo was not found brings no error, so the
                    // general message stands in.
                    NSError shown = error.value_or(App::errorWithMessage("The photo could not be saved."));
                    if (auto top = App::topViewController())
                        App::showAlertForController(*top, shown.localizedDescription(), failureMessage(shown));
                    return;
                }
                // The image travels as the notification's object, which lets an observer tell this
                // save from another under the same name.
                NSNotificationCenter::defaultCenter().postNotificationName(
                    notificationName, std::const_pointer_cast<UIImage>(image), { { "asset", saved } });
            });
        });
}

// Hands the bytes to the library as they are, where saveCameraImage() starts from a decoded image.
// The controller is held weakly: if it has gone by the end of a failed save, the alert is skipped,
// but the completion still hears false.
void VDPHAssetManager::saveImageData(
    const NSData& data, const std::shared_ptr<UIViewController>& controller, std::function<void(bool saved)> completion)
{
    std::weak_ptr<UIViewController> weakController = controller;
    PHPhotoLibrary::sharedPhotoLibrary()->performChanges(
        [data] {
            PHAssetCreationRequest::creationRequestForAsset()->addResourceWithType(
                PHAssetResourceType::photo, data, nullptr);
        },
        [weakController, completion](bool success, const std::optional<NSError>& error) {
            if (success) {
                if (completion)
                    App::runInMainQueue([completion] { completion(true); });
                return;
            }
            NSError shown = error.value_or(App::errorWithMessage("The photo could not be saved."));
            App::runInMainQueue([weakController, shown, completion] {
                if (auto controller = weakController.lock())
                    App::showAlertForController(*controller, shown.localizedDescription(), failureMessage(shown));
                if (completion)
                    completion(false);
            });
        });
}

// With access already granted, accessAllowed runs at once on the caller's thread; after a question
// to the user it runs later on the main queue. The system is asked only while the status is
// undetermined, and any other status without access goes straight to the alert.
void VDPHAssetManager::photoAccessForController(const std::shared_ptr<UIViewController>& controller,
    std::function<void()> accessAllowed, std::function<void()> failed)
{
    auto status = PHPhotoLibrary::authorizationStatus();
    if (status == PHAuthorizationStatus::authorized) {
        if (accessAllowed)
            accessAllowed();
        return;
    }
    if (status != PHAuthorizationStatus::notDetermined) {
        authorizationDeniedAlert(controller, std::move(failed));
        return;
    }
    // A strong reference, so the manager lives until the user has answered.
    auto self = std::static_pointer_cast<VDPHAssetManager>(shared_from_this());
    std::weak_ptr<UIViewController> weakController = controller;
    PHPhotoLibrary::requestAuthorization([self, weakController, accessAllowed, failed](PHAuthorizationStatus answer) {
        if (answer == PHAuthorizationStatus::denied) {
            App::runInMainQueue(
                [self, weakController, failed] { self->authorizationDeniedAlert(weakController.lock(), failed); });
        } else if (answer == PHAuthorizationStatus::authorized) {
            // registerChangeEvents() does nothing while access is missing, so a manager that gains
            // it here has to start observing now.
            self->registerAsChangeObserver();
            App::runInMainQueue([accessAllowed] {
                if (accessAllowed)
                    accessAllowed();
            });
        }
    });
}

void VDPHAssetManager::deleteAsset(
    const std::shared_ptr<VDAsset>& asset, DeletionCompletion completion, std::function<void()>)
{
    deleteAssets(std::vector<std::shared_ptr<VDAsset>> { asset }, std::move(completion));
}

void VDPHAssetManager::deleteAssets(const std::vector<std::shared_ptr<VDAsset>>& assets, DeletionCompletion completion)
{
    std::vector<std::shared_ptr<const PHAsset>> photos;
    for (const auto& asset : assets) {
        // Assets that are not from the library, or have no photo behind them, are left out
        // silently. Given three assets of which one is left out, the outcome reported is that of
        // the other two.
        if (auto photo = std::dynamic_pointer_cast<VDPHAsset>(asset); photo && photo->phAsset())
            photos.push_back(photo->phAsset());
    }
    deleteAssets(photos, std::move(completion));
}

// The list is captured by value because the change block can run after the caller's vector is
// gone.
void VDPHAssetManager::deleteAssets(
    const std::vector<std::shared_ptr<const PHAsset>>& assets, DeletionCompletion completion)
{
    PHPhotoLibrary::sharedPhotoLibrary()->performChanges([assets] { PHAssetChangeRequest::deleteAssets(assets); },
        [completion](bool success, const std::optional<NSError>&) {
            App::runInMainQueue([completion, success] {
                if (completion)
                    completion(success);
            });
        });
}

void VDPHAssetManager::registerChangeEvents()
{
    if (isAuthorized())
        registerAsChangeObserver();
}

// The flag is set under the lock and before registering, so two callers at once register a single
// time. The lock is released before the library is called, which keeps foreign code from running
// while it is held.
void VDPHAssetManager::registerAsChangeObserver()
{
    {
        std::lock_guard guard(m_lock);
        if (m_isObservingChanges)
            return;
        m_isObservingChanges = true;
    }
    PHPhotoLibrary::sharedPhotoLibrary()->registerChangeObserver(
        std::static_pointer_cast<VDPHAssetManager>(shared_from_this()));
}

// Refetches the cached camera roll in place, so holders of that object see the new photos. Nothing
// is loaded if none is cached.
void VDPHAssetManager::refreshCameraRoll()
{
    if (auto cameraRoll = cameraRollAssetCollection())
        cameraRoll->refresh();
}

void VDPHAssetManager::photoLibraryDidChange(const std::shared_ptr<PHChange>& change)
{
    // The entry must hold exactly this pointer type under "change", or
    // VDPHAssetCollection::assetCollectionChanged() ignores it.
    NSNotificationCenter::defaultCenter().postNotificationName(
        kVDAssetLibraryChangedNotification, nullptr, { { "change", change } });
}
