#pragma once

#include "platform/foundation/NSData.h"
#include "platform/foundation/NSError.h"
#include "platform/graphics/CGSize.h"
#include "platform/graphics/UIImage.h"
#include "platform/photos/PHAsset.h"
#include "platform/photos/PHImageRequestOptions.h"

#include <any>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

using PHImageRequestID = int32_t;
inline constexpr PHImageRequestID PHInvalidImageRequestID = 0;

// The information of a delivery: PHImageResultIsDegradedKey (bool), PHImageResultRequestIDKey (PHImageRequestID),
// PHImageCancelledKey (bool, set when the request was cancelled) and PHImageErrorKey (NSError).
using PHImageInfo = std::map<std::string, std::any>;
inline constexpr char PHImageResultIsDegradedKey[] = "PHImageResultIsDegradedKey";
inline constexpr char PHImageResultRequestIDKey[] = "PHImageResultRequestIDKey";
inline constexpr char PHImageCancelledKey[] = "PHImageCancelledKey";
inline constexpr char PHImageErrorKey[] = "PHImageErrorKey";

// The whole picture, however large.
inline constexpr CGSize PHImageManagerMaximumSize { -1, -1 };

// Pictures of library assets at the size a screen needs. Small ones come from the freedesktop thumbnail cache
// when another program (or this one) made them already, and are written there when made; JPEGs are decoded at
// a reduced scale where that is enough. Synchronous requests deliver on the calling thread before they return;
// asynchronous ones deliver on the main thread, and a cancelled request delivers nothing more. Any thread.
class PHImageManager : public std::enable_shared_from_this<PHImageManager> {
public:
    using ImageHandler = std::function<void(std::shared_ptr<UIImage>, const PHImageInfo&)>;
    using DataHandler = std::function<void(
        std::optional<NSData>, const std::string& dataUTI, UIImageOrientation, const PHImageInfo&)>;

    static std::shared_ptr<PHImageManager> defaultManager();
    static std::shared_ptr<PHImageManager> make();

    // targetSize in pixels; PHImageManagerMaximumSize for the whole picture. Options may be null (asynchronous,
    // opportunistic, fast resize).
    PHImageRequestID requestImageForAsset(const std::shared_ptr<const PHAsset>&, CGSize targetSize, PHImageContentMode,
        const PHImageRequestOptions*, ImageHandler);
    // The original bytes, with their type identifier ("public.jpeg", ...) and the EXIF orientation.
    PHImageRequestID requestImageDataForAsset(
        const std::shared_ptr<const PHAsset>&, const PHImageRequestOptions*, DataHandler);
    void cancelImageRequest(PHImageRequestID);

    // How many pictures came from the thumbnail cache, were decoded whole or at a reduced scale (for tests).
    struct Statistics {
        int64_t cacheHits { 0 };
        int64_t fullDecodes { 0 };
        int64_t scaledDecodes { 0 };
    };
    Statistics statistics() const;

private:
    PHImageManager() = default;

    bool isCancelled(PHImageRequestID) const;
    void finish(PHImageRequestID);
    void count(int64_t Statistics::*counter);

    std::atomic<PHImageRequestID> m_nextRequestID { 1 };
    mutable std::mutex m_lock;
    std::set<PHImageRequestID> m_cancelled;
    std::set<PHImageRequestID> m_finished;
    Statistics m_statistics;
    friend class PhotoImageRendering;
};
