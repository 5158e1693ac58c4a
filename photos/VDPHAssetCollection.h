#pragma once

#include "photos/VDAssetCollection.h"
#include "platform/foundation/NSNotificationCenter.h"

#include <mutex>

// An album of the photo library: its photos are images only, oldest first. It follows library changes from its
// creation to its end: on the main thread it takes the changed fetch result and posts
// kVDAssetCollectionChangedNotification, then kVDNewAssetSavedNotification when photos came and
// kVDAssetDeletedNotification when photos went (an edit alone posts nothing). The fetch result is only ever
// replaced on the main thread, so what the grid reads there stays consistent; other threads read a snapshot.
class VDPHAssetCollection final : public VDAssetCollection {
public:
    static std::shared_ptr<VDPHAssetCollection> make(std::shared_ptr<const PHAssetCollection>);
    ~VDPHAssetCollection() override;

    const std::shared_ptr<const PHAssetCollection>& assetCollection() const { return m_assetCollection; }
    std::shared_ptr<PHFetchResult<PHAsset>> assets() const;
    void setAssets(std::shared_ptr<PHFetchResult<PHAsset>>);

    std::string title() const override;
    uint64_t count() const override;
    std::shared_ptr<const PHAssetCollection> nativeAssetCollection() const override { return m_assetCollection; }
    std::shared_ptr<PHFetchResult<PHAsset>> nativeAssets() const override { return assets(); }
    std::string nativeLocalIdentifier() const override;
    std::shared_ptr<VDAsset> assetAtIndex(uint64_t) const override;
    PHImageRequestID requestAssetThumbnailAtIndex(uint64_t, bool isLowQuality, ThumbnailCompletion) override;
    void cancelRequestWithID(PHImageRequestID) override;
    void requestThumbnailWithCompletion(std::function<void(std::shared_ptr<UIImage>)>) override;
    void refresh() override;

    // The handler of kVDAssetLibraryChangedNotification; any thread, the work is done on the main thread.
    void assetCollectionChanged(const NSNotification&);

private:
    explicit VDPHAssetCollection(std::shared_ptr<const PHAssetCollection>);
    void applyChange(const std::shared_ptr<PHChange>&);

    const std::shared_ptr<const PHAssetCollection> m_assetCollection;
    mutable std::mutex m_lock;
    std::shared_ptr<PHFetchResult<PHAsset>> m_assets;
};
