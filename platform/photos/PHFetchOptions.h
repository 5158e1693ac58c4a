#pragma once

#include "platform/photos/PHAsset.h"

#include <optional>
#include <string>
#include <vector>

struct NSSortDescriptor {
    // "creationDate" is the key the library sorts by; other keys are ignored.
    std::string key;
    bool ascending { true };
};

// What a fetch keeps and in which order. Without sort descriptors the library's own order is kept: oldest
// first, ties by identifier.
struct PHFetchOptions {
    // The predicate "mediaType = %d": only assets of that type.
    std::optional<PHAssetMediaType> mediaType;
    std::vector<NSSortDescriptor> sortDescriptors;
};
