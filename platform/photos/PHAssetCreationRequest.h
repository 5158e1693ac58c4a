#pragma once

#include "platform/photos/PHAssetChangeRequest.h"

enum class PHAssetResourceType : int64_t {
    photo = 1,
    video = 2,
};

struct PHAssetResourceCreationOptions {
    std::optional<std::string> originalFilename;
};

// The creation of an asset from the bytes of a picture, kept as they are. Library queue, inside performChanges.
class PHAssetCreationRequest final : public PHAssetChangeRequest {
public:
    static std::shared_ptr<PHAssetCreationRequest> creationRequestForAsset();

    // Only a photo resource is taken; options may be null.
    void addResourceWithType(PHAssetResourceType, const NSData&, const PHAssetResourceCreationOptions*);

private:
    PHAssetCreationRequest() = default;
};
