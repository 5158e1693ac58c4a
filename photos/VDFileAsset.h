#pragma once

#include "photos/FileAsset.h"
#include "photos/VDAsset.h"

// A picture read from a file (the extension's file input). It has no siblings.
class VDFileAsset final : public VDAsset {
public:
    // Pictures of this many pixels or more are kept scaled down to about this many.
    static constexpr int64_t maximumPixelCount = 5419008;

    // The record's picture; nullptr for an item that is not a file record.
    static std::shared_ptr<UIImage> imageForAsset(const std::any& item);

    std::shared_ptr<FileAsset> fileAsset() const;

    bool isDeletable() const override { return false; }
    bool shouldDisplaySmallerSample() const override { return false; }
    std::shared_ptr<UIImage> thumbnail() override { return image(); }
    std::shared_ptr<VDAsset> siblingAssetAtIndex(int64_t) const override { return nullptr; }
    void purgeSiblingImageAtIndex(int64_t) override { }
    // The file's own size and length, also when the kept picture is scaled down.
    CGSize dimensions() override;
    int64_t filesize() const override;

protected:
    std::shared_ptr<UIImage> imageForNativeItem(const std::any& item) const override { return imageForAsset(item); }

private:
    friend class VDAsset;
    using VDAsset::VDAsset;
};
