#pragma once

#include "platform/graphics/CGRect.h"

enum class PHImageRequestOptionsDeliveryMode : int64_t {
    // Asynchronous requests may deliver a degraded picture first, then the final one.
    opportunistic = 0,
    highQualityFormat = 1,
    // One delivery, possibly degraded.
    fastFormat = 2,
};

enum class PHImageRequestOptionsResizeMode : int64_t {
    // The picture as decoded, however large.
    none = 0,
    // Close to the target size, possibly larger.
    fast = 1,
    // Exactly the target size (after the crop), for the given content mode.
    exact = 2,
};

enum class PHImageContentMode : int64_t {
    aspectFit = 0,
    aspectFill = 1,
};

struct PHImageRequestOptions {
    bool isSynchronous { false };
    PHImageRequestOptionsDeliveryMode deliveryMode { PHImageRequestOptionsDeliveryMode::opportunistic };
    PHImageRequestOptionsResizeMode resizeMode { PHImageRequestOptionsResizeMode::fast };
    // In the unit square of the upright picture; the zero rectangle means the whole picture. Used with the exact
    // resize mode only.
    CGRect normalizedCropRect { CGRectZero };
    // There is no network here; kept so that callers can state it.
    bool isNetworkAccessAllowed { false };
};
