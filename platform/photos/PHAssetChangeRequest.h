#pragma once

#include "platform/foundation/NSData.h"
#include "platform/graphics/UIImage.h"
#include "platform/photos/PHAsset.h"
#include "platform/photos/PHObjectPlaceholder.h"

#include <memory>
#include <optional>
#include <vector>

// A change to make inside PHPhotoLibrary::performChanges: the creation of an asset from a picture, or the
// deletion of assets. Made anywhere else, it does nothing. Library queue.
class PHAssetChangeRequest {
public:
    virtual ~PHAssetChangeRequest() = default;

    // Saved as a JPEG file of the upright picture.
    static std::shared_ptr<PHAssetChangeRequest> creationRequestForAssetFromImage(const std::shared_ptr<UIImage>&);
    // The user is asked first, in the application's window.
    static void deleteAssets(const std::vector<std::shared_ptr<const PHAsset>>&);

    // Set on creation requests.
    const std::optional<PHObjectPlaceholder>& placeholderForCreatedAsset() const { return m_placeholder; }

protected:
    PHAssetChangeRequest() = default;

    std::optional<PHObjectPlaceholder> m_placeholder;
    std::shared_ptr<UIImage> m_image;
    std::optional<NSData> m_data;
    friend class PHPhotoLibrary;
    friend struct PhotoLibraryTransaction;
};
