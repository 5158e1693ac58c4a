#pragma once

#include "browser/ImageDownload.h"
#include "photos/VDAsset.h"

// A picture held in a download record: downloaded, decoded from bytes, or given as an image.
// Its siblings are the other records of the same list (the page-images grid's).
class VDImageAsset final : public VDAsset {
public:
    // The record's picture, upright; nullptr for an item that is not a record.
    static std::shared_ptr<UIImage> imageForAsset(const std::any& item);

    // asset() when it is a record.
    std::shared_ptr<ImageDownload> download() const;

    bool isDeletable() const override { return false; }
    bool shouldDisplaySmallerSample() const override { return false; }
    std::shared_ptr<UIImage> thumbnail() override { return image(); }
    // A new asset over the same list, when that entry is a record.
    std::shared_ptr<VDAsset> siblingAssetAtIndex(int64_t index) const override;
    // Clears the record's picture; the record is shared with whoever made the list.
    void purgeSiblingImageAtIndex(int64_t index) override;
    CGSize dimensions() override;
    int64_t filesize() const override;
    std::optional<NSData> originalData() const override;
    std::optional<NSURL> URL() const override;

protected:
    std::shared_ptr<UIImage> imageForNativeItem(const std::any& item) const override { return imageForAsset(item); }

private:
    friend class VDAsset;
    using VDAsset::VDAsset;
};
