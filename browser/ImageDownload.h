#pragma once

#include "platform/foundation/NSData.h"
#include "platform/foundation/NSURL.h"
#include "platform/graphics/UIImage.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>

// A downloaded picture as the screens and the asset model keep it: the decoded image, the bytes
// as received, their type and where they finally came from. Shared between screens (the
// page-images grid hands its records to the editor), so every field may be read and written
// from any thread.
class ImageDownload {
public:
    static std::shared_ptr<ImageDownload> make();

    // The decoded picture. Without one, the first read decodes data() at once and keeps the
    // result; bytes that are no picture give nullptr, and the next read tries again.
    std::shared_ptr<UIImage> image();
    void setImage(std::shared_ptr<UIImage>);
    // A small copy, made by whoever needs one; the downloader leaves it unset.
    std::shared_ptr<UIImage> thumbnail() const;
    void setThumbnail(std::shared_ptr<UIImage>);
    std::optional<NSData> data() const;
    void setData(std::optional<NSData>);
    std::optional<std::string> mimeType() const;
    void setMimeType(std::optional<std::string>);
    // After redirects.
    std::optional<NSURL> URL() const;
    void setURL(std::optional<NSURL>);
    bool wasCached() const;
    void setWasCached(bool);

protected:
    ImageDownload() = default;

private:
    mutable std::mutex m_lock;
    std::shared_ptr<UIImage> m_image;
    std::shared_ptr<UIImage> m_thumbnail;
    std::optional<NSData> m_data;
    std::optional<std::string> m_mimeType;
    std::optional<NSURL> m_URL;
    bool m_wasCached { false };
};

// A record with these five fields set and no thumbnail.
std::shared_ptr<ImageDownload> ImageDownloadMake(std::shared_ptr<UIImage>, std::optional<NSData>,
    std::optional<std::string> mimeType, std::optional<NSURL>, bool wasCached);
