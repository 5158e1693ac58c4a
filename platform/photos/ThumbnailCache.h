#pragma once

#include "platform/graphics/UIImage.h"

#include <memory>
#include <optional>
#include <string>

// The freedesktop thumbnail cache ($XDG_CACHE_HOME/thumbnails, else ~/.cache/thumbnails): PNG files named by
// the MD5 of the file's URI, in "normal" (128 pixels) and "large" (256 pixels), valid while their Thumb::MTime is
// the file's modification time. What other desktop programs made is read; what this program makes is written as
// the freedesktop thumbnail standard asks (a temporary file renamed into place, private to the user). Any thread.
class ThumbnailCache {
public:
    enum class Size { normal, large };
    static int pixelsFor(Size size) { return size == Size::normal ? 128 : 256; }

    static std::string folder();
    static std::string pathFor(const std::string& filePath, Size);
    // nullptr when there is none, or it is out of date.
    static std::shared_ptr<UIImage> read(const std::string& filePath, int64_t modificationTime, Size);
    // The image is scaled down to the size's pixels first (never up).
    static bool write(const std::string& filePath, int64_t modificationTime, int64_t fileSize, const UIImage&, Size);
    // The picture scaled so that its longer side is the size's (never enlarged), upright.
    static std::shared_ptr<UIImage> thumbnailOf(const UIImage&, Size);
};
