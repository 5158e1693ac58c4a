#pragma once

#include "imaging/Crop.h"
#include "photos/VDAsset.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSError.h"
#include "platform/graphics/UIImage.h"
#include "search/Searcher.h"
#include "search/SearcherDelegate.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// One search of one picture: one searcher per enabled engine (Google, Bing, Yandex, TinEye; the
// first one leads), the upload JPEG made once off the main thread, every upload started at once
// on the main thread, and only the lead's outcome passed on to the screen. The other engines'
// failures are kept for the results browser.
class ImageEditing final : public SearcherDelegate, public std::enable_shared_from_this<ImageEditing> {
public:
    static constexpr double uploadCompressionQuality = 0.5;

    static std::shared_ptr<ImageEditing> make();

    // The largest side the upload may have, from the "ShrinkImageMaximumSideSize" setting (its
    // presets are negative, explicit sizes positive: both mean that many pixels).
    static int64_t maximumSideSize();
    // The picture fitted into the maximum side (never enlarged, sides rounded, redrawn upright at
    // scale 1); a side that would round to nothing is one pixel.
    static std::shared_ptr<UIImage> uploadImageForImage(const std::shared_ptr<UIImage>&, int64_t maximumSideSize);

    // Main thread once the search runs.
    const std::vector<std::shared_ptr<Searcher>>& searchers() const { return m_searchers; }
    // The failures of the searchers that do not lead, in arrival order. Never emptied.
    const std::vector<NSError>& errors() const { return m_errors; }
    // The upload JPEG: made on the first call, then kept; nullopt when there is no picture or it
    // cannot be encoded. Any thread.
    std::optional<NSData> imageData();
    void setImageData(std::optional<NSData>);
    std::shared_ptr<SearcherDelegate> searcherDelegate() const { return m_searcherDelegate.lock(); }
    const std::shared_ptr<VDAsset>& asset() const { return m_asset; }
    void setAsset(std::shared_ptr<VDAsset> asset) { m_asset = std::move(asset); }
    const std::shared_ptr<UIImage>& originalImage() const { return m_originalImage; }
    void setOriginalImage(std::shared_ptr<UIImage> image) { m_originalImage = std::move(image); }
    const std::shared_ptr<Crop>& crop() const { return m_crop; }
    void setCrop(std::shared_ptr<Crop> crop) { m_crop = std::move(crop); }
    // The cut that is searched.
    std::shared_ptr<UIImage> finalImage() const { return m_crop ? m_crop->image() : nullptr; }

    // Makes the searchers and starts the search; the delegate is held weakly. Once per search,
    // from any thread, after the asset, the original image and the crop are set. When no upload
    // JPEG can be made, the lead's failure says so and nothing is uploaded.
    void searchWithDelegate(const std::shared_ptr<SearcherDelegate>&);

    void searcherDidFinish(const std::shared_ptr<Searcher>&) override;
    void searcherDidFailWithError(const std::shared_ptr<Searcher>&, const NSError&) override;

private:
    ImageEditing() = default;

    bool isLead(const std::shared_ptr<Searcher>&) const;
    void startSearchers(bool hasUpload);

    std::vector<std::shared_ptr<Searcher>> m_searchers;
    std::vector<NSError> m_errors;
    std::mutex m_imageDataLock;
    std::optional<NSData> m_imageData;
    std::weak_ptr<SearcherDelegate> m_searcherDelegate;
    std::shared_ptr<VDAsset> m_asset;
    std::shared_ptr<UIImage> m_originalImage;
    std::shared_ptr<Crop> m_crop;
};
