#include "photos/VDImageAsset.h"

#include "imaging/ImageHelper.h"

namespace {

std::shared_ptr<ImageDownload> downloadIn(const std::any& item)
{
    auto download = std::any_cast<std::shared_ptr<ImageDownload>>(&item);
    return download ? *download : nullptr;
}

}

std::shared_ptr<UIImage> VDImageAsset::imageForAsset(const std::any& item)
{
    auto download = downloadIn(item);
    return download ? ImageHelper::fastNormalizeImageOrientation(download->image()) : nullptr;
}

std::shared_ptr<ImageDownload> VDImageAsset::download() const { return downloadIn(asset()); }

std::shared_ptr<VDAsset> VDImageAsset::siblingAssetAtIndex(int64_t index) const
{
    auto sibling = array() ? downloadIn(array()->objectAtIndex(index)) : nullptr;
    if (!sibling)
        return nullptr;
    return assetWithDownload(std::move(sibling), array(), index);
}

void VDImageAsset::purgeSiblingImageAtIndex(int64_t index)
{
    if (auto sibling = array() ? downloadIn(array()->objectAtIndex(index)) : nullptr)
        sibling->setImage(nullptr);
}

CGSize VDImageAsset::dimensions()
{
    auto record = download();
    auto picture = record ? record->image() : nullptr;
    return picture ? picture->size() : CGSizeZero;
}

int64_t VDImageAsset::filesize() const
{
    auto record = download();
    auto bytes = record ? record->data() : std::nullopt;
    return bytes ? static_cast<int64_t>(bytes->length()) : 0;
}

std::optional<NSData> VDImageAsset::originalData() const
{
    auto record = download();
    return record ? record->data() : std::nullopt;
}

std::optional<NSURL> VDImageAsset::URL() const
{
    auto record = download();
    return record ? record->URL() : std::nullopt;
}
