#include "photos/VDPHAsset.h"

#include "photos/PHFetchResultSiblings.h"
#include "photos/VDAssetNotifications.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/ui/UIScreen.h"

#include <algorithm>
#include <utility>

namespace {

std::shared_ptr<const PHAsset> assetIn(const std::any& item)
{
    auto asset = std::any_cast<std::shared_ptr<const PHAsset>>(&item);
    return asset ? *asset : nullptr;
}

}

std::shared_ptr<VDPHAsset> VDAsset::assetWithPHAsset(std::shared_ptr<const PHAsset> asset,
    std::shared_ptr<PHFetchResult<PHAsset>> siblings, int64_t index, std::optional<std::string> albumIdentifier)
{
    std::any item = asset ? std::any(std::move(asset)) : std::any();
    return std::shared_ptr<VDPHAsset>(new VDPHAsset(
        std::move(item), PHFetchResultSiblings::make(std::move(siblings)), index, std::move(albumIdentifier)));
}

CGSize VDPHAsset::screenSize()
{
    auto screen = UIScreen::mainScreen();
    CGSize points = screen->bounds().size;
    return CGSizeMake(points.width * screen->scale(), points.height * screen->scale());
}

std::shared_ptr<UIImage> VDPHAsset::imageForAsset(const std::shared_ptr<const PHAsset>& asset)
{
    return imageForAsset(asset, PHImageManagerMaximumSize);
}

std::shared_ptr<UIImage> VDPHAsset::imageForAsset(const std::shared_ptr<const PHAsset>& asset, CGSize targetSize)
{
    if (!asset)
        return nullptr;
    PHImageRequestOptions options;
    options.isSynchronous = true;
    options.resizeMode = PHImageRequestOptionsResizeMode::fast;
    std::shared_ptr<UIImage> result;
    imageManager()->requestImageForAsset(asset, targetSize, PHImageContentMode::aspectFit, &options,
        [&result](std::shared_ptr<UIImage> image, const PHImageInfo&) { result = std::move(image); });
    return result;
}

CGSize VDPHAsset::thumbnailSize()
{
    CGSize screen = screenSize();
    double side = 0.25 * std::min(screen.width, screen.height);
    return CGSizeMake(side, side);
}

VDPHAsset::ThumbnailRequest VDPHAsset::squareThumbnailRequest(CGSize pixelSize, double t)
{
    // A photo without a size counts as square, so nothing is divided by zero.
    double a = pixelSize.width > 0 && pixelSize.height > 0 ? pixelSize.width / pixelSize.height : 1;
    if (a <= 1) {
        double tall = t / a;
        return { CGRectMake(0, (tall - t) * 0.5 / tall, 1, t / tall), CGSizeMake(1.25 * t, 1.25 * tall) };
    }
    double wide = t * a;
    return { CGRectMake((wide - t) * 0.5 / wide, 0, t / wide, 1), CGSizeMake(1.25 * wide, 1.25 * t) };
}

CGSize VDPHAsset::quickThumbnailTargetSize(CGSize pixelSize)
{
    if (pixelSize.width <= 0 || pixelSize.height <= 0)
        return CGSizeMake(80, 80);
    return CGSizeMake(80, 80 * pixelSize.height / pixelSize.width);
}

PHImageRequestID VDPHAsset::thumbnailForAsset(
    const std::shared_ptr<const PHAsset>& asset, bool isLowQuality, PHImageManager::ImageHandler completion)
{
    PHImageRequestOptions options;
    options.isSynchronous = false;
    if (isLowQuality)
        options.deliveryMode = PHImageRequestOptionsDeliveryMode::fastFormat;
    options.resizeMode = PHImageRequestOptionsResizeMode::exact;
    CGSize pixels = asset ? CGSizeMake(double(asset->pixelWidth()), double(asset->pixelHeight())) : CGSizeZero;
    auto request = squareThumbnailRequest(pixels, thumbnailSize().width);
    options.normalizedCropRect = request.normalizedCropRect;
    return imageManager()->requestImageForAsset(
        asset, request.targetSize, PHImageContentMode::aspectFit, &options, std::move(completion));
}

const std::shared_ptr<PHImageManager>& VDPHAsset::imageManager()
{
    static const std::shared_ptr<PHImageManager> manager = PHImageManager::make();
    return manager;
}

std::shared_ptr<const PHAsset> VDPHAsset::phAsset() const { return assetIn(asset()); }

std::shared_ptr<PHFetchResult<PHAsset>> VDPHAsset::fetchResult() const
{
    auto siblings = std::dynamic_pointer_cast<PHFetchResultSiblings>(array());
    return siblings ? siblings->fetchResult() : nullptr;
}

std::shared_ptr<UIImage> VDPHAsset::imageForNativeItem(const std::any& item) const
{
    return imageForAsset(assetIn(item));
}

std::shared_ptr<UIImage> VDPHAsset::thumbnail()
{
    auto asset = phAsset();
    if (!asset)
        return nullptr;
    PHImageRequestOptions options;
    options.isSynchronous = true;
    options.resizeMode = PHImageRequestOptionsResizeMode::fast;
    options.deliveryMode = PHImageRequestOptionsDeliveryMode::fastFormat;
    CGSize target = quickThumbnailTargetSize(dimensions());
    std::shared_ptr<UIImage> result;
    imageManager()->requestImageForAsset(asset, target, PHImageContentMode::aspectFit, &options,
        [&result](std::shared_ptr<UIImage> image, const PHImageInfo&) { result = std::move(image); });
    return result;
}

std::shared_ptr<VDAsset> VDPHAsset::siblingAssetAtIndex(int64_t index) const
{
    auto result = fetchResult();
    return assetWithPHAsset(result ? result->objectAtIndex(index) : nullptr, result, index, albumIdentifier());
}

CGSize VDPHAsset::dimensions()
{
    auto asset = phAsset();
    return asset ? CGSizeMake(double(asset->pixelWidth()), double(asset->pixelHeight())) : CGSizeZero;
}

int64_t VDPHAsset::filesize() const
{
    if (auto size = cachedFilesize())
        return *size;
    startMetadataFetch(true);
    return 0;
}

uint8_t VDPHAsset::firstByte() const
{
    if (auto byte = cachedFirstByte())
        return *byte;
    startMetadataFetch(false);
    return 0;
}

std::optional<std::string> VDPHAsset::originalContentType() const
{
    if (!cachedFirstByte()) {
        firstByte();
        return std::nullopt;
    }
    return contentTypeForByte(*cachedFirstByte());
}

void VDPHAsset::startMetadataFetch(bool postsSizeReady) const
{
    {
        std::lock_guard guard(m_metadataLock);
        m_postsSizeReady = m_postsSizeReady || postsSizeReady;
        // One fetch at a time: a call made while one runs is answered by it.
        if (m_isFetchingMetadata)
            return;
        m_isFetchingMetadata = true;
    }
    auto self = std::static_pointer_cast<const VDPHAsset>(shared_from_this());
    fetchMetadataWithCompletion([self] {
        bool posts = false;
        {
            std::lock_guard guard(self->m_metadataLock);
            posts = std::exchange(self->m_postsSizeReady, false) && self->m_cachedFilesize.has_value();
        }
        if (posts) {
            NSNotificationCenter::defaultCenter().postNotificationName(kVDAssetSizeReadyNotification, nullptr,
                { { "asset", std::static_pointer_cast<VDAsset>(std::const_pointer_cast<VDPHAsset>(self)) } });
        }
    });
}

void VDPHAsset::fetchMetadataWithCompletion(std::function<void()> completion) const
{
    auto asset = phAsset();
    auto self = std::static_pointer_cast<const VDPHAsset>(shared_from_this());
    auto finish = [self, completion](const std::optional<NSData>& data) {
        {
            std::lock_guard guard(self->m_metadataLock);
            // A failed fetch is not kept as 0: the next call asks again.
            if (data) {
                self->m_cachedFilesize = int64_t(data->length());
                self->m_cachedFirstByte = data->isEmpty() ? uint8_t(0) : data->bytes()[0];
            }
            self->m_isFetchingMetadata = false;
        }
        if (completion)
            completion();
    };
    if (!asset) {
        DispatchQueue::main()->async([finish] { finish(std::nullopt); });
        return;
    }
    PHImageRequestOptions options;
    options.resizeMode = PHImageRequestOptionsResizeMode::none;
    options.isSynchronous = false;
    imageManager()->requestImageDataForAsset(asset, &options,
        [finish](
            std::optional<NSData> data, const std::string&, UIImageOrientation, const PHImageInfo&) { finish(data); });
}

std::optional<int64_t> VDPHAsset::cachedFilesize() const
{
    std::lock_guard guard(m_metadataLock);
    return m_cachedFilesize;
}

void VDPHAsset::setCachedFilesize(std::optional<int64_t> size)
{
    std::lock_guard guard(m_metadataLock);
    m_cachedFilesize = size;
}

std::optional<uint8_t> VDPHAsset::cachedFirstByte() const
{
    std::lock_guard guard(m_metadataLock);
    return m_cachedFirstByte;
}

void VDPHAsset::setCachedFirstByte(std::optional<uint8_t> byte)
{
    std::lock_guard guard(m_metadataLock);
    m_cachedFirstByte = byte;
}
