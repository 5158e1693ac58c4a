#include "photos/VDAsset.h"

#include "browser/ImageDownload.h"
#include "imaging/ImageHelper.h"
#include "photos/ImageDownloadList.h"
#include "photos/VDFileAsset.h"
#include "photos/VDImageAsset.h"
#include "photos/VDPHAsset.h"
#include "platform/graphics/CGImageSource.h"

#include <algorithm>
#include <cmath>

VDAsset::VDAsset(
    std::any asset, std::shared_ptr<VDAssetSiblings> array, int64_t index, std::optional<std::string> albumIdentifier)
    : m_asset(std::move(asset))
    , m_array(std::move(array))
    , m_index(index)
    , m_albumIdentifier(std::move(albumIdentifier))
{
}

std::shared_ptr<VDFileAsset> VDAsset::assetWithFileURL(const NSURL& url)
{
    if (url.scheme() != "file")
        return nullptr;
    auto record = std::make_shared<FileAsset>();
    CGSize size = CGSizeZero;
    if (auto data = NSData::contentsOfFile(url.path())) {
        record->originalFilesize = static_cast<int64_t>(data->length());
        // A JPEG over the limit is decoded at the fewest eighths of its size that still hold the kept picture, so
        // the shrink below starts from less than the whole.
        record->image = CGImageSource::imageWithData(*data, VDFileAsset::maximumPixelCount, &size);
    }
    if (record->image) {
        record->originalSize = size;
        auto pixelCount = static_cast<int64_t>(size.width * size.height);
        if (pixelCount >= VDFileAsset::maximumPixelCount) {
            double factor = std::sqrt(
                1.0 / (static_cast<double>(VDFileAsset::maximumPixelCount) / static_cast<double>(pixelCount)));
            // A side never rounds away to nothing, however narrow the picture.
            CGSize reduced = CGSizeMake(std::max(1.0, size.width / factor), std::max(1.0, size.height / factor));
            record->image = ImageHelper::resizeImage(record->image, reduced);
        }
    }
    return std::shared_ptr<VDFileAsset>(new VDFileAsset(record, nullptr, 0));
}

std::shared_ptr<VDImageAsset> VDAsset::assetWithImage(const std::shared_ptr<UIImage>& image)
{
    auto download = ImageDownload::make();
    download->setImage(image && image->scale() != 1 ? ImageHelper::descaleImage(image) : image);
    return assetWithDownload(std::move(download));
}

std::shared_ptr<VDImageAsset> VDAsset::assetWithData(const NSData& data)
{
    auto download = ImageDownload::make();
    download->setImage(UIImage::imageWithData(data));
    download->setData(data);
    return assetWithDownload(std::move(download));
}

std::shared_ptr<VDImageAsset> VDAsset::assetWithDownload(std::shared_ptr<ImageDownload> download)
{
    auto list = ImageDownloadList::make({ download });
    return assetWithDownload(std::move(download), std::move(list), 0);
}

std::shared_ptr<VDImageAsset> VDAsset::assetWithDownload(
    std::shared_ptr<ImageDownload> download, std::shared_ptr<VDAssetSiblings> siblings, int64_t index)
{
    std::any item = download ? std::any(std::move(download)) : std::any();
    return std::shared_ptr<VDImageAsset>(new VDImageAsset(std::move(item), std::move(siblings), index));
}

std::optional<std::string> VDAsset::contentTypeForByte(uint8_t byte)
{
    switch (byte) {
    case 0x89:
        return "PNG";
    case 0xFF:
        return "JPG";
    case 0x47:
        return "GIF";
    case 0x49:
    case 0x4D:
        return "TIFF";
    default:
        return std::nullopt;
    }
}

std::shared_ptr<VDAsset> VDAsset::savedAsset() const
{
    std::lock_guard guard(m_lock);
    return m_savedAsset;
}

void VDAsset::setSavedAsset(std::shared_ptr<VDAsset> asset)
{
    std::lock_guard guard(m_lock);
    m_savedAsset = std::move(asset);
}

std::shared_ptr<UIImage> VDAsset::cachedImage() const
{
    std::lock_guard guard(m_lock);
    return m_cachedImage;
}

std::shared_ptr<UIImage> VDAsset::image()
{
    if (auto cached = cachedImage())
        return cached;
    auto loaded = imageForNativeItem(m_asset);
    if (loaded) {
        std::lock_guard guard(m_lock);
        m_cachedImage = loaded;
    }
    return loaded;
}

std::shared_ptr<UIImage> VDAsset::siblingImageAtIndex(int64_t index) const
{
    if (!m_array)
        return nullptr;
    return imageForNativeItem(m_array->objectAtIndex(index));
}

int64_t VDAsset::siblingsCount() const { return m_array ? m_array->count() : 0; }

void VDAsset::assetSaved(const NSNotification& notification)
{
    auto entry = notification.userInfo.find("asset");
    if (entry == notification.userInfo.end()) {
        setSavedAsset(nullptr);
        return;
    }
    // The library's poster sends its own kind; any kind of asset is taken.
    const std::any& value = entry->second;
    if (auto asset = std::any_cast<std::shared_ptr<VDAsset>>(&value))
        setSavedAsset(*asset);
    else if (auto photo = std::any_cast<std::shared_ptr<VDPHAsset>>(&value))
        setSavedAsset(*photo);
    else if (auto image = std::any_cast<std::shared_ptr<VDImageAsset>>(&value))
        setSavedAsset(*image);
    else if (auto file = std::any_cast<std::shared_ptr<VDFileAsset>>(&value))
        setSavedAsset(*file);
    else
        setSavedAsset(nullptr);
}

std::optional<std::string> VDAsset::originalContentType() const
{
    auto data = originalData();
    if (!data || data->isEmpty())
        return std::nullopt;
    return contentTypeForByte(data->bytes()[0]);
}
