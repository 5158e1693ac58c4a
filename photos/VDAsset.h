#pragma once

#include "photos/VDAssetSiblings.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSURL.h"
#include "platform/graphics/CGSize.h"
#include "platform/graphics/UIImage.h"

#include <any>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

class ImageDownload;
class PHAsset;
class VDFileAsset;
class VDImageAsset;
class VDPHAsset;
template <typename T> class PHFetchResult;

// Posted once a camera photo is in the photo library, with the library's copy under "asset"
// (a std::shared_ptr<VDAsset>); the camera photo's own asset listens for it (assetSaved()).
inline constexpr char kZTNewAssetSavedFromCameraNotification[] = "kZTNewAssetSavedFromCameraNotification";

// The one picture type: every source wraps its picture in one, every screen and the search read
// the picture only through it. Made only by the factories, never copied, shared by reference.
// Each operation runs on the caller's thread; image() may be slow, so screens call it on a
// background queue, and one object's image() is not called from two threads at once.
class VDAsset : public std::enable_shared_from_this<VDAsset> {
public:
    virtual ~VDAsset() = default;
    VDAsset(const VDAsset&) = delete;
    VDAsset& operator=(const VDAsset&) = delete;

    // A picture read from a "file" URL; nullptr for any other scheme. An unreadable or undecodable
    // file still gives an asset, without a picture.
    static std::shared_ptr<VDFileAsset> assetWithFileURL(const NSURL&);
    // An image of another scale is first given scale 1 (same pixels and orientation).
    static std::shared_ptr<VDImageAsset> assetWithImage(const std::shared_ptr<UIImage>&);
    // Keeps the bytes as the original data; bytes that are no picture give an asset without one.
    static std::shared_ptr<VDImageAsset> assetWithData(const NSData&);
    static std::shared_ptr<VDImageAsset> assetWithDownload(std::shared_ptr<ImageDownload>);
    // Nothing is checked: the index is the download's place in the list.
    static std::shared_ptr<VDImageAsset> assetWithDownload(
        std::shared_ptr<ImageDownload>, std::shared_ptr<VDAssetSiblings>, int64_t index);

    // A photo of the library, with its album's fetch result as siblings. Nothing is checked.
    static std::shared_ptr<VDPHAsset> assetWithPHAsset(std::shared_ptr<const PHAsset>,
        std::shared_ptr<PHFetchResult<PHAsset>> siblings, int64_t index, std::optional<std::string> albumIdentifier);

    // "PNG", "JPG", "GIF" or "TIFF" by an encoded picture's first byte.
    static std::optional<std::string> contentTypeForByte(uint8_t);

    // The siblings, this picture included; unset for a file.
    const std::shared_ptr<VDAssetSiblings>& array() const { return m_array; }
    // The native item this picture wraps.
    const std::any& asset() const { return m_asset; }
    // This picture's place in array().
    int64_t index() const { return m_index; }
    // The photo-library copy of a camera photo, once it is saved.
    std::shared_ptr<VDAsset> savedAsset() const;
    void setSavedAsset(std::shared_ptr<VDAsset>);
    std::shared_ptr<UIImage> cachedImage() const;
    // Set for photo-library photos only.
    const std::optional<std::string>& albumIdentifier() const { return m_albumIdentifier; }

    // The full picture, loaded on the first successful call and then kept; nullptr (not kept)
    // when the kind cannot produce it.
    std::shared_ptr<UIImage> image();
    // A sibling's full picture, loaded without making a sibling asset and not kept.
    std::shared_ptr<UIImage> siblingImageAtIndex(int64_t index) const;
    int64_t siblingsCount() const;
    virtual bool isDeletable() const { return true; }
    // Whether the editor shows a screen-sized sample and loads the pages beside it ahead.
    virtual bool shouldDisplaySmallerSample() const { return true; }
    // The handler of kZTNewAssetSavedFromCameraNotification: savedAsset() becomes its "asset" entry (any
    // std::shared_ptr to a VDAsset or a kind of it), or nullptr without one.
    void assetSaved(const NSNotification&);

    virtual std::shared_ptr<UIImage> thumbnail() = 0;
    virtual std::shared_ptr<VDAsset> siblingAssetAtIndex(int64_t index) const = 0;
    // Lets a sibling's picture go where the kind keeps one.
    virtual void purgeSiblingImageAtIndex(int64_t index) = 0;
    // In pixels, as the source has it.
    virtual CGSize dimensions() = 0;
    virtual int64_t filesize() const = 0;
    virtual std::optional<NSData> originalData() const { return std::nullopt; }
    virtual std::optional<NSURL> URL() const { return std::nullopt; }
    // contentTypeForByte() of the original data's first byte; nullopt without data.
    virtual std::optional<std::string> originalContentType() const;

protected:
    VDAsset(std::any asset, std::shared_ptr<VDAssetSiblings> array, int64_t index,
        std::optional<std::string> albumIdentifier = std::nullopt);

    // The picture of a native item, as this kind reads it (its class operation imageForAsset()).
    virtual std::shared_ptr<UIImage> imageForNativeItem(const std::any& item) const = 0;

private:
    const std::any m_asset;
    const std::shared_ptr<VDAssetSiblings> m_array;
    const int64_t m_index { 0 };
    const std::optional<std::string> m_albumIdentifier;

    mutable std::mutex m_lock;
    std::shared_ptr<VDAsset> m_savedAsset;
    std::shared_ptr<UIImage> m_cachedImage;
};
