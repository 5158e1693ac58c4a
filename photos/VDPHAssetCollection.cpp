/*
 * Holds one album's fetch result behind a lock and replaces it as a whole; readers copy the shared
 * pointer and then work without the lock. make() does the first fetch and subscribes to library
 * changes. A change arrives in assetCollectionChanged(), crosses to the main queue and reaches
 * applyChange(), which compares it with the held fetch result, stores the successor and then tells
 * the app. Counts, single assets and thumbnails all start from such a copied pointer.
 */
#include "photos/VDPHAssetCollection.h"

#include "photos/VDAssetNotifications.h"
#include "photos/VDPHAsset.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/photos/PHChange.h"
#include "platform/photos/PHFetchOptions.h"

namespace {

PHFetchOptions imagesOldestFirst()
{
    PHFetchOptions options;
    options.mediaType = PHAssetMediaType::image;
    options.sortDescriptors = { { "creationDate", true } };
    return options;
}

}

// The observer needs a weak pointer to the album, which exists only once a shared_ptr owns it, so
// subscribing happens here and not in the constructor. A strong capture would let the notification
// centre keep the album alive, and the destructor that removes the observer would never run.
std::shared_ptr<VDPHAssetCollection> VDPHAssetCollection::make(std::shared_ptr<const PHAssetCollection> collection)
{
    auto album = std::shared_ptr<VDPHAssetCollection>(new VDPHAssetCollection(std::move(collection)));
    // Fetched before subscribing, so that the first change already has a fetch result to be
    // compared with.
    album->refresh();
    std::weak_ptr<VDPHAssetCollection> weakAlbum = album;
    NSNotificationCenter::defaultCenter().addObserver(
        album.get(), kVDAssetLibraryChangedNotification, nullptr, [weakAlbum](const NSNotification& notification) {
            if (auto album = weakAlbum.lock())
                album->assetCollectionChanged(notification);
        });
    return album;
}

VDPHAssetCollection::VDPHAssetCollection(std::shared_ptr<const PHAssetCollection> collection)
    : m_assetCollection(std::move(collection))
{
}

VDPHAssetCollection::~VDPHAssetCollection() { NSNotificationCenter::defaultCenter().removeObserver(this); }

std::shared_ptr<PHFetchResult<PHAsset>> VDPHAssetCollection::assets() const
{
    std::lock_guard guard(m_lock);
    return m_assets;
}

void VDPHAssetCollection::setAssets(std::shared_ptr<PHFetchResult<PHAsset>> assets)
{
    std::lock_guard guard(m_lock);
    m_assets = std::move(assets);
}

std::string VDPHAssetCollection::title() const
{
    return m_assetCollection ? m_assetCollection->localizedTitle() : std::string();
}

uint64_t VDPHAssetCollection::count() const
{
    auto current = assets();
    return current ? uint64_t(current->count()) : 0;
}

std::string VDPHAssetCollection::nativeLocalIdentifier() const
{
    return m_assetCollection ? m_assetCollection->localIdentifier() : std::string();
}

// The bounds check and the read use the same snapshot; calling count() and then assets() could see
// two different results. The asset also receives that snapshot, so its index stays true to the
// list it came from.
std::shared_ptr<VDAsset> VDPHAssetCollection::assetAtIndex(uint64_t index) const
{
    auto current = assets();
    if (!current || index >= uint64_t(current->count()))
        return nullptr;
    return VDAsset::assetWithPHAsset(
        current->objectAtIndex(int64_t(index)), current, int64_t(index), nativeLocalIdentifier());
}

PHImageRequestID VDPHAssetCollection::requestAssetThumbnailAtIndex(
    uint64_t index, bool isLowQuality, ThumbnailCompletion completion)
{
    auto current = assets();
    auto asset = current ? current->objectAtIndex(int64_t(index)) : nullptr;
    // No fetch result or no object ends here, and the completion is not called.
    if (!asset)
        return PHInvalidImageRequestID;
    return VDPHAsset::thumbnailForAsset(asset, isLowQuality, std::move(completion));
}

void VDPHAssetCollection::cancelRequestWithID(PHImageRequestID identifier)
{
    VDPHAsset::imageManager()->cancelImageRequest(identifier);
}

// An album without photos returns without calling the completion.
void VDPHAssetCollection::requestThumbnailWithCompletion(std::function<void(std::shared_ptr<UIImage>)> completion)
{
    auto current = assets();
    if (!current || current->count() == 0)
        return;
    bool isUserLibrary = m_assetCollection
        && m_assetCollection->assetCollectionSubtype() == PHAssetCollectionSubtype::smartAlbumUserLibrary;
    // With the oldest first, photos from January, February and March give the March one as cover
    // of the user library and the January one for other albums.
    auto cover = isUserLibrary ? current->lastObject() : current->firstObject();
    VDPHAsset::thumbnailForAsset(cover, false, [completion](std::shared_ptr<UIImage> image, const PHImageInfo&) {
        if (completion)
            completion(std::move(image));
    });
}

// Without a collection the held fetch result stays, so one given through setAssets() survives.
// Nothing is posted from here.
void VDPHAssetCollection::refresh()
{
    if (!m_assetCollection)
        return;
    auto options = imagesOldestFirst();
    setAssets(PHAsset::fetchAssetsInAssetCollection(*m_assetCollection, &options));
}

void VDPHAssetCollection::assetCollectionChanged(const NSNotification& notification)
{
    auto entry = notification.userInfo.find("change");
    if (entry == notification.userInfo.end())
        return;
    // The pointer form of any_cast gives null on another type instead of throwing. The match is
    // exact, so the sender must store a std::shared_ptr<PHChange>.
    auto change = std::any_cast<std::shared_ptr<PHChange>>(&entry->second);
    if (!change || !*change)
        return;
    // The grid reads the fetch result on the main thread: it is replaced there, between two of its reads.
    std::weak_ptr<VDPHAssetCollection> weakThis = std::static_pointer_cast<VDPHAssetCollection>(shared_from_this());
    // The change is copied into the block because the pointer found above leads into the
    // notification, which may be gone when the block runs.
    DispatchQueue::main()->async([weakThis, change = *change] {
        if (auto album = weakThis.lock())
            album->applyChange(change);
    });
}

void VDPHAssetCollection::applyChange(const std::shared_ptr<PHChange>& change)
{
    // Null details mean that the change does not touch this fetch result.
    auto details = change->changeDetailsForFetchResult(assets());
    if (!details)
        return;
    bool inserted = !details->insertedIndexes().empty();
    bool removed = !details->removedIndexes().empty();
    if (!inserted && !removed)
        return;
    // Stored before anything is posted, so an observer that asks for count() in its handler gets
    // the new number.
    setAssets(details->fetchResultAfterChanges());
    // Cast to the base type because the dictionary keeps the exact type: whoever reads
    // "assetCollection" must ask for a shared_ptr to VDAssetCollection.
    auto self = std::static_pointer_cast<VDAssetCollection>(shared_from_this());
    auto& center = NSNotificationCenter::defaultCenter();
    center.postNotificationName(kVDAssetCollectionChangedNotification, nullptr, { { "assetCollection", self } });
    if (inserted)
        center.postNotificationName(
            kVDNewAssetSavedNotification, nullptr, { { "albumIdentifier", nativeLocalIdentifier() } });
    if (removed) {
        // One notification goes out per change and carries the first removed photo, even when
        // three were removed.
        center.postNotificationName(kVDAssetDeletedNotification, nullptr,
            { { "deletedAsset", details->removedObjects().front() }, { "assetCollection", self } });
    }
}
