/*
 * Answers requests for pictures and for original bytes, either on the calling thread or on a
 * global queue with the handler called on the main one. For a picture, planFor turns the target
 * into a crop, an output size and a decode size; run then takes a cached thumbnail or decodes the
 * original, and render draws the crop. An asynchronous request may get a degraded picture before
 * its final one. The sets of cancelled and finished identifiers and the statistics are shared
 * between threads under one lock. Cancelling does not interrupt a decode: it is checked between
 * steps and before the handler is called.
 */
#include "platform/photos/PHImageManager.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSLog.h"
#include "platform/graphics/CGBitmapContext.h"
#include "platform/graphics/CGImageSource.h"
#include "platform/photos/PHPhotoLibrary.h"
#include "platform/photos/ThumbnailCache.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <tuple>

namespace {

struct Plan {
    // What of the upright picture is wanted, in its pixels; empty for the whole picture.
    CGRect crop { CGRectZero };
    // In whole pixels, at least 1 x 1 once planned.
    CGSize output { CGSizeZero };
    // The size at which the whole picture must be decoded for that output; zero: full size.
    CGSize decodeMinimum { CGSizeZero };
    // When set, the other fields stay zero, so the plan must not reach render, which divides by
    // the crop's size.
    bool isWhole { false };
};

// A negative side asks for the picture at full size.
bool isMaximum(CGSize size) { return size.width < 0 || size.height < 0; }

// Scales the crop to the target, keeping its proportions. A 4000 x 3000 picture for a 200 x 200
// target has a fit of 0.05 and a fill of about 0.067: the output is 200 x 150 when fitting and 267
// x 200 when filling. The filled picture is not trimmed to the target.
Plan planFor(
    double width, double height, CGSize target, PHImageContentMode contentMode, const PHImageRequestOptions& options)
{
    Plan plan;
    if (width <= 0 || height <= 0 || isMaximum(target) || options.resizeMode == PHImageRequestOptionsResizeMode::none
        || target.width <= 0 || target.height <= 0) {
        plan.isWhole = true;
        return plan;
    }
    CGRect crop = CGRectMake(0, 0, width, height);
    CGRect unit = options.normalizedCropRect;
    // The crop rectangle counts in exact mode only; otherwise the whole picture is scaled.
    if (options.resizeMode == PHImageRequestOptionsResizeMode::exact && unit.size.width > 0 && unit.size.height > 0) {
        double x = std::clamp(unit.origin.x, 0.0, 1.0), y = std::clamp(unit.origin.y, 0.0, 1.0);
        // The size is limited to what the origin leaves: an x of 0.75 with a width of 0.5 is cut
        // to 0.25. If nothing is left, the whole picture is used.
        double w = std::clamp(unit.size.width, 0.0, 1.0 - x), h = std::clamp(unit.size.height, 0.0, 1.0 - y);
        if (w > 0 && h > 0)
            crop = CGRectMake(x * width, y * height, w * width, h * height);
    }
    double fit = std::min(target.width / crop.size.width, target.height / crop.size.height);
    double fill = std::max(target.width / crop.size.width, target.height / crop.size.height);
    // Capped at 1, so that a small picture is not enlarged to reach a large target.
    double scale = std::min(1.0, contentMode == PHImageContentMode::aspectFill ? fill : fit);
    plan.crop = crop;
    plan.output = CGSizeMake(
        std::max(1.0, std::round(crop.size.width * scale)), std::max(1.0, std::round(crop.size.height * scale)));
    // Measured on the whole picture, not the crop, because the decoder is given the whole file.
    // The left half of 4000 x 3000 shown at 500 x 750 has a scale of 0.25 and needs a decode of
    // 1000 x 750.
    plan.decodeMinimum = CGSizeMake(std::ceil(width * scale), std::ceil(height * scale));
    return plan;
}

// The crop of a picture that stands for the whole upright picture of width x height, drawn at the output size.
std::shared_ptr<UIImage> render(const UIImage& source, double width, double height, const Plan& plan, CGSize output)
{
    CGSize size = source.size();
    if (size.width <= 0 || size.height <= 0)
        return nullptr;
    // The source may be smaller than the upright picture: kx and ky convert the picture's pixels
    // to the source's, and qx and qy convert the source's to the output's.
    double kx = size.width / width, ky = size.height / height;
    double qx = output.width / (plan.crop.size.width * kx), qy = output.height / (plan.crop.size.height * ky);
    auto context = CGBitmapContext::make(output, source.cgImage()->isOpaque(), 1);
    if (!context)
        return nullptr;
    // The whole source is drawn, shifted so that the crop starts at the context's origin and the
    // rest falls outside. For the right half of 4000 x 3000, a source of 1000 x 750 and an output
    // of 500 x 750, it is drawn at x = -500 in its own size.
    context->drawImage(source,
        CGRectMake(-plan.crop.origin.x * kx * qx, -plan.crop.origin.y * ky * qy, size.width * qx, size.height * qy));
    return context->image();
}

// Picks the smallest thumbnail size whose longer side covers the decode; nullopt means that a
// thumbnail would be too small for the final picture.
std::optional<ThumbnailCache::Size> cacheSizeFor(CGSize wholeAtScale)
{
    double side = std::max(wholeAtScale.width, wholeAtScale.height);
    if (side <= ThumbnailCache::pixelsFor(ThumbnailCache::Size::normal))
        return ThumbnailCache::Size::normal;
    if (side <= ThumbnailCache::pixelsFor(ThumbnailCache::Size::large))
        return ThumbnailCache::Size::large;
    return std::nullopt;
}

// Drops the fraction of a second. Reads and writes of the thumbnail cache must use this same value
// to match.
int64_t modificationSeconds(const PHAsset& asset)
{
    return asset.record().file.modificationTimeNanoseconds / 1000000000;
}

// Judges by the leading bytes, not by the file's name. The length is tested before the bytes are
// touched: four bytes at offset 8 need a size of 12.
std::string typeIdentifierFor(const NSData& data)
{
    auto bytes = data.span();
    if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8)
        return "public.jpeg";
    if (bytes.size() >= 4 && bytes[0] == 0x89 && bytes[1] == 'P')
        return "public.png";
    if (bytes.size() >= 3 && bytes[0] == 'G' && bytes[1] == 'I' && bytes[2] == 'F')
        return "com.compuserve.gif";
    if (bytes.size() >= 12 && std::memcmp(bytes.data() + 8, "WEBP", 4) == 0)
        return "org.webmproject.webp";
    if (bytes.size() >= 12 && std::memcmp(bytes.data() + 4, "ftyp", 4) == 0)
        return "public.heic";
    return "public.data";
}

}

// The work of one image request, off the main thread for asynchronous ones.
class PhotoImageRendering {
public:
    using Deliver = std::function<void(std::shared_ptr<UIImage>, bool isDegraded, std::optional<NSError>)>;

    // Calls deliver on the current thread before returning: at most one degraded picture, then at
    // most one final answer. A request cancelled in between gets no final answer, and a fast one
    // may end with the degraded picture.
    static void run(PHImageManager& manager, const PHAsset& asset, CGSize target, PHImageContentMode contentMode,
        const PHImageRequestOptions& options, PHImageRequestID identifier, const Deliver& deliver)
    {
        if (asset.mediaType() != PHAssetMediaType::image) {
            deliver(nullptr, false, NSError::make(PHPhotosErrorDomain, 3300, "The asset is no picture."));
            return;
        }
        double width = double(asset.pixelWidth()), height = double(asset.pixelHeight());
        Plan plan = planFor(width, height, target, contentMode, options);
        std::string path = asset.filePath();
        int64_t mtime = modificationSeconds(asset);

        if (plan.isWhole) {
            // A full-size request goes round the thumbnail cache.
            auto data = asset.originalData();
            auto image = data ? UIImage::imageWithData(*data) : nullptr;
            manager.count(&PHImageManager::Statistics::fullDecodes);
            deliver(image, false, image ? std::nullopt : std::optional(missing()));
            return;
        }

        auto cacheSize = cacheSizeFor(plan.decodeMinimum);
        // A synchronous request takes the quick picture only in fast format, where it is the whole
        // answer; otherwise its handler is called just once, with the final picture.
        bool isAsynchronous = !options.isSynchronous;
        using Mode = PHImageRequestOptionsDeliveryMode;
        // A thumbnail that is there already serves as the quick first picture when the final one is larger.
        if (!cacheSize && options.deliveryMode != Mode::highQualityFormat
            && (isAsynchronous || options.deliveryMode == Mode::fastFormat)) {
            // The larger size is tried first, for the better of the two pictures.
            for (auto size : { ThumbnailCache::Size::large, ThumbnailCache::Size::normal }) {
                auto cached = ThumbnailCache::read(path, mtime, size);
                if (!cached)
                    continue;
                manager.count(&PHImageManager::Statistics::cacheHits);
                // Shrinks the output in step with the thumbnail rather than blowing the thumbnail
                // up. If it is 256 wide where 1024 was needed, the ratio is 0.25 and an output of
                // 1024 x 768 becomes 256 x 192.
                double ratio = std::min(1.0, cached->size().width / plan.decodeMinimum.width);
                CGSize smaller = CGSizeMake(std::max(1.0, std::round(plan.output.width * ratio)),
                    std::max(1.0, std::round(plan.output.height * ratio)));
                deliver(render(*cached, width, height, plan, smaller), true, std::nullopt);
                if (options.deliveryMode == Mode::fastFormat)
                    return;
                break;
            }
            if (manager.isCancelled(identifier))
                return;
        }

        std::shared_ptr<UIImage> source;
        if (cacheSize) {
            source = ThumbnailCache::read(path, mtime, *cacheSize);
            if (source)
                manager.count(&PHImageManager::Statistics::cacheHits);
        }
        if (!source) {
            auto data = asset.originalData();
            if (!data) {
                deliver(nullptr, false, missing());
                return;
            }
            CGSize minimum = plan.decodeMinimum;
            // Decodes enough for the thumbnail to be stored, not just for this request, so that
            // later requests can use it. With a side of 200, a 4000 x 3000 picture has a factor of
            // 0.05 and a minimum of 200 x 150.
            if (cacheSize) {
                double side = ThumbnailCache::pixelsFor(*cacheSize);
                double factor = std::min(1.0, side / std::max(width, height));
                minimum = CGSizeMake(std::ceil(width * factor), std::ceil(height * factor));
            }
            bool wasReduced = false;
            source = CGImageSource::imageWithData(*data, minimum, &wasReduced);
            manager.count(
                wasReduced ? &PHImageManager::Statistics::scaledDecodes : &PHImageManager::Statistics::fullDecodes);
            if (!source) {
                deliver(nullptr, false, NSError::make(PHPhotosErrorDomain, 3303, "The picture cannot be read."));
                return;
            }
            if (cacheSize) {
                auto thumbnail = ThumbnailCache::thumbnailOf(*source, *cacheSize);
                // Without a thumbnail nothing is cached, and the decoded picture itself is drawn.
                if (thumbnail) {
                    int64_t fileSize = asset.record().file.size;
                    ThumbnailCache::write(path, mtime, fileSize, *thumbnail, *cacheSize);
                    // The large thumbnail is stored for the normal size too, so that a later small
                    // request can do without a decode.
                    if (*cacheSize == ThumbnailCache::Size::large)
                        ThumbnailCache::write(path, mtime, fileSize, *thumbnail, ThumbnailCache::Size::normal);
                    source = thumbnail;
                }
            }
        }
        deliver(render(*source, width, height, plan, plan.output), false, std::nullopt);
    }

private:
    static NSError missing() { return NSError::make(PHPhotosErrorDomain, 3303, "The picture is not there."); }
};

std::shared_ptr<PHImageManager> PHImageManager::defaultManager()
{
    static std::shared_ptr<PHImageManager> manager = make();
    return manager;
}

// Managers are always held by a shared_ptr, which shared_from_this in the asynchronous requests
// depends on.
std::shared_ptr<PHImageManager> PHImageManager::make() { return std::shared_ptr<PHImageManager>(new PHImageManager); }

PHImageRequestID PHImageManager::requestImageForAsset(const std::shared_ptr<const PHAsset>& asset, CGSize targetSize,
    PHImageContentMode contentMode, const PHImageRequestOptions* options, ImageHandler handler)
{
    PHImageRequestID identifier = m_nextRequestID++;
    // Copied, because the caller's options may be gone by the time an asynchronous request runs.
    PHImageRequestOptions settings = options ? *options : PHImageRequestOptions {};
    // Answered on the calling thread before returning, even for an asynchronous request.
    if (!asset) {
        PHImageInfo info { { PHImageResultRequestIDKey, identifier },
            { PHImageErrorKey, NSError::make(PHPhotosErrorDomain, 3300, "No asset.") } };
        if (handler)
            handler(nullptr, info);
        return identifier;
    }
    // Captures the identifier by value, as copies of it run after this method has returned.
    auto infoFor = [identifier](bool isDegraded, const std::optional<NSError>& error) {
        PHImageInfo info { { PHImageResultIsDegradedKey, isDegraded }, { PHImageResultRequestIDKey, identifier } };
        if (error)
            info[PHImageErrorKey] = *error;
        return info;
    };
    if (settings.isSynchronous) {
        PhotoImageRendering::run(*this, *asset, targetSize, contentMode, settings, identifier,
            [&](std::shared_ptr<UIImage> image, bool isDegraded, std::optional<NSError> error) {
                if (handler)
                    handler(std::move(image), infoFor(isDegraded, error));
            });
        return identifier;
    }
    // Keeps the manager alive until the queued blocks have run.
    auto self = shared_from_this();
    auto shared = std::make_shared<ImageHandler>(std::move(handler));
    DispatchQueue::global(DispatchQueuePriority::high)->async([=] {
        if (self->isCancelled(identifier)) {
            self->finish(identifier);
            return;
        }
        // Captured by reference below, which holds because run makes its deliveries before it
        // returns. The blocks sent to the main queue outlive it and so copy what they need.
        bool isFinal = false;
        PhotoImageRendering::run(*self, *asset, targetSize, contentMode, settings, identifier,
            [&](std::shared_ptr<UIImage> image, bool isDegraded, std::optional<NSError> error) {
                isFinal = isFinal || !isDegraded;
                DispatchQueue::main()->async([=] {
                    // Checked again here, so that a cancellation made after the rendering but
                    // before this block still silences the handler.
                    if (!self->isCancelled(identifier) && *shared)
                        (*shared)(image, infoFor(isDegraded, error));
                    if (!isDegraded)
                        self->finish(identifier);
                });
            });
        // A request cancelled between its deliveries, or answered with a quick picture only, ends here.
        if (!isFinal)
            DispatchQueue::main()->async([self, identifier] { self->finish(identifier); });
    });
    return identifier;
}

PHImageRequestID PHImageManager::requestImageDataForAsset(
    const std::shared_ptr<const PHAsset>& asset, const PHImageRequestOptions* options, DataHandler handler)
{
    PHImageRequestID identifier = m_nextRequestID++;
    bool isSynchronous = options && options->isSynchronous;
    // Shared by both paths. A missing asset and an unreadable file give the same error, with an
    // empty type and the orientation left at Up.
    auto work = [asset, identifier]() {
        std::optional<NSData> data = asset ? asset->originalData() : std::nullopt;
        PHImageInfo info { { PHImageResultIsDegradedKey, false }, { PHImageResultRequestIDKey, identifier } };
        if (!data)
            info[PHImageErrorKey] = NSError::make(PHPhotosErrorDomain, 3303, "The picture is not there.");
        std::string type = data ? typeIdentifierFor(*data) : "";
        UIImageOrientation orientation = UIImageOrientation::Up;
        if (data) {
            if (auto properties = CGImageSource::propertiesOfData(*data))
                orientation = properties->orientation;
        }
        return std::make_tuple(std::move(data), std::move(type), orientation, std::move(info));
    };
    if (isSynchronous) {
        auto [data, type, orientation, info] = work();
        if (handler)
            handler(data, type, orientation, info);
        return identifier;
    }
    auto self = shared_from_this();
    // A cancellation does not spare the read here; it only keeps the handler from being called.
    DispatchQueue::global(DispatchQueuePriority::normal)->async([self, work, identifier, handler] {
        auto result = std::make_shared<decltype(work())>(work());
        DispatchQueue::main()->async([self, result, identifier, handler] {
            if (!self->isCancelled(identifier) && handler)
                handler(std::get<0>(*result), std::get<1>(*result), std::get<2>(*result), std::get<3>(*result));
            self->finish(identifier);
        });
    });
    return identifier;
}

void PHImageManager::cancelImageRequest(PHImageRequestID identifier)
{
    // Identifiers not yet handed out are ignored, so that a later request cannot start out
    // cancelled.
    if (identifier == PHInvalidImageRequestID || identifier >= m_nextRequestID)
        return;
    std::lock_guard guard(m_lock);
    // A finished request will not call finish again, so its entry would stay among the cancelled
    // ones.
    if (!m_finished.contains(identifier))
        m_cancelled.insert(identifier);
}

bool PHImageManager::isCancelled(PHImageRequestID identifier) const
{
    std::lock_guard guard(m_lock);
    return m_cancelled.contains(identifier);
}

void PHImageManager::finish(PHImageRequestID identifier)
{
    // Both sets change under one lock, so that cancelImageRequest cannot slip in between and mark
    // a request that has just ended.
    std::lock_guard guard(m_lock);
    m_cancelled.erase(identifier);
    m_finished.insert(identifier);
    // Only recent identifiers can still be cancelled by mistake; the old ones are forgotten.
    while (m_finished.size() > 4096)
        m_finished.erase(m_finished.begin());
}

// The member pointer picks the counter, so that rendering threads share one locked increment.
void PHImageManager::count(int64_t Statistics::*counter)
{
    std::lock_guard guard(m_lock);
    ++(m_statistics.*counter);
}

PHImageManager::Statistics PHImageManager::statistics() const
{
    std::lock_guard guard(m_lock);
    // Copied under the lock, so the counters belong to the same moment.
    return m_statistics;
}
