#pragma once

#include "photos/VDAsset.h"
#include "platform/graphics/CGRect.h"
#include "platform/photos/PHAsset.h"
#include "platform/photos/PHFetchResult.h"
#include "platform/photos/PHImageManager.h"

#include <functional>
#include <optional>
#include <vector>

// A photo of the photo library. Its siblings are the album's fetch result it was taken from, in the album's
// order. All its pictures come through one image manager of its own.
class VDPHAsset final : public VDAsset {
public:
    // The main screen in pixels.
    static CGSize screenSize();
    // The whole photo, synchronously: not on the main thread.
    static std::shared_ptr<UIImage> imageForAsset(const std::shared_ptr<const PHAsset>&);
    static std::shared_ptr<UIImage> imageForAsset(const std::shared_ptr<const PHAsset>&, CGSize targetSize);
    // A square of a quarter of the screen's shorter side.
    static CGSize thumbnailSize();
    // The centred square of the photo's shorter side at 1.25 x thumbnailSize(); every delivery (a degraded one
    // first, possibly) reaches the completion on the main thread. Main thread.
    static PHImageRequestID thumbnailForAsset(
        const std::shared_ptr<const PHAsset>&, bool isLowQuality, PHImageManager::ImageHandler);
    static const std::shared_ptr<PHImageManager>& imageManager();

    // The geometry of the square thumbnail of a photo of that pixel size, for a square of that side. A photo
    // without a size counts as square.
    struct ThumbnailRequest {
        CGRect normalizedCropRect;
        CGSize targetSize;
    };
    static ThumbnailRequest squareThumbnailRequest(CGSize pixelSize, double side);
    // 80 pixels wide, in the photo's aspect ratio (80 x 80 without a size).
    static CGSize quickThumbnailTargetSize(CGSize pixelSize);

    std::shared_ptr<const PHAsset> phAsset() const;
    std::shared_ptr<PHFetchResult<PHAsset>> fetchResult() const;

    // A small picture for quick display, synchronously. Main thread.
    std::shared_ptr<UIImage> thumbnail() override;
    std::shared_ptr<VDAsset> siblingAssetAtIndex(int64_t index) const override;
    void purgeSiblingImageAtIndex(int64_t) override { }
    CGSize dimensions() override;
    // The cached byte count; until it is known, 0, with a fetch started (one at a time) that posts
    // kVDAssetSizeReadyNotification once it succeeds. A failed fetch is not kept: the next call tries again.
    int64_t filesize() const override;
    std::optional<std::string> originalContentType() const override;
    // The data's first byte once known; 0 before (a fetch is then started).
    uint8_t firstByte() const;
    // Reads the photo's data through the image manager and keeps its length and first byte; the completion (may
    // be empty) runs where the manager answers, on the main thread, whether or not the data came.
    void fetchMetadataWithCompletion(std::function<void()>) const;

    std::optional<int64_t> cachedFilesize() const;
    void setCachedFilesize(std::optional<int64_t>);
    std::optional<uint8_t> cachedFirstByte() const;
    void setCachedFirstByte(std::optional<uint8_t>);

protected:
    std::shared_ptr<UIImage> imageForNativeItem(const std::any& item) const override;

private:
    friend class VDAsset;
    using VDAsset::VDAsset;

    void startMetadataFetch(bool postsSizeReady) const;

    mutable std::mutex m_metadataLock;
    mutable std::optional<int64_t> m_cachedFilesize;
    mutable std::optional<uint8_t> m_cachedFirstByte;
    mutable bool m_isFetchingMetadata { false };
    mutable bool m_postsSizeReady { false };
};
