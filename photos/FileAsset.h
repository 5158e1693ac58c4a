#pragma once

#include "platform/graphics/CGSize.h"
#include "platform/graphics/UIImage.h"

#include <cstdint>
#include <memory>

// A picture read from a file: what is shown and searched (possibly scaled down), and what the
// file itself held.
struct FileAsset {
    std::shared_ptr<UIImage> image;
    CGSize originalSize;
    int64_t originalFilesize { 0 };
};
