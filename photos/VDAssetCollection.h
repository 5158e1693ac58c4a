#pragma once

#include "photos/VDAsset.h"
#include "platform/photos/PHAsset.h"
#include "platform/photos/PHAssetCollection.h"
#include "platform/photos/PHFetchResult.h"
#include "platform/photos/PHImageManager.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// One album of the album list. The base has no photos; the photo library's albums are VDPHAssetCollection.
class VDAssetCollection : public std::enable_shared_from_this<VDAssetCollection> {
public:
    virtual ~VDAssetCollection() = default;

    using ThumbnailCompletion = std::function<void(std::shared_ptr<UIImage>, const PHImageInfo&)>;

    // The last album of its group in the list, which draws a full-width separator under it.
    bool isLastInGroup() const { return m_lastInGroup; }
    void setLastInGroup(bool lastInGroup) { m_lastInGroup = lastInGroup; }

    virtual std::string title() const { return "<empty>"; }
    virtual uint64_t count() const { return 0; }
    virtual std::shared_ptr<const PHAssetCollection> nativeAssetCollection() const { return nullptr; }
    virtual std::shared_ptr<PHFetchResult<PHAsset>> nativeAssets() const { return nullptr; }
    virtual std::string nativeLocalIdentifier() const { return {}; }

    // A new photo with the album as siblings; nullptr outside the album.
    virtual std::shared_ptr<VDAsset> assetAtIndex(uint64_t) const { return nullptr; }
    // The grid's square thumbnail of that photo; deliveries on the main thread. 0 when nothing was requested.
    virtual PHImageRequestID requestAssetThumbnailAtIndex(uint64_t, bool /* isLowQuality */, ThumbnailCompletion)
    {
        return PHInvalidImageRequestID;
    }
    virtual void cancelRequestWithID(PHImageRequestID) { }
    // The album's cover: every delivered picture, on the main thread; never called for an empty album.
    virtual void requestThumbnailWithCompletion(std::function<void(std::shared_ptr<UIImage>)>) { }
    // Fetches the photos anew.
    virtual void refresh() { }

protected:
    VDAssetCollection() = default;

private:
    std::atomic<bool> m_lastInGroup { false };
};
