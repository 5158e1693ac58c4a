#include "photos/VDFileAsset.h"

namespace {

std::shared_ptr<FileAsset> recordIn(const std::any& item)
{
    auto record = std::any_cast<std::shared_ptr<FileAsset>>(&item);
    return record ? *record : nullptr;
}

}

std::shared_ptr<UIImage> VDFileAsset::imageForAsset(const std::any& item)
{
    auto record = recordIn(item);
    return record ? record->image : nullptr;
}

std::shared_ptr<FileAsset> VDFileAsset::fileAsset() const { return recordIn(asset()); }

CGSize VDFileAsset::dimensions()
{
    auto record = fileAsset();
    return record ? record->originalSize : CGSizeZero;
}

int64_t VDFileAsset::filesize() const
{
    auto record = fileAsset();
    return record ? record->originalFilesize : 0;
}
