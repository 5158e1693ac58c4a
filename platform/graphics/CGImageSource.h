#pragma once

#include "platform/foundation/NSData.h"
#include "platform/graphics/CGSize.h"
#include "platform/graphics/UIImage.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

// What an encoded picture's header tells, read without decoding its pixels where the format allows (JPEG, PNG,
// GIF, WebP; HEIF is decoded).
struct CGImageSourceProperties {
    // Upright, after the EXIF orientation.
    int64_t pixelWidth { 0 };
    int64_t pixelHeight { 0 };
    UIImageOrientation orientation { UIImageOrientation::Up };
    // The EXIF DateTimeOriginal, "YYYY:MM:DD HH:MM:SS".
    std::optional<std::string> dateTimeOriginal;
};

// Reading encoded pictures for display at a given size. Any thread.
class CGImageSource {
public:
    // nullopt for bytes that are no picture this platform reads.
    static std::optional<CGImageSourceProperties> propertiesOfData(const NSData&);
    // The picture decoded with both upright sides at least minimumSize's, at a reduced scale where the codec
    // allows (JPEG at the fewest eighths of its size that do), else whole; a zero minimum means the whole picture.
    // Sets *wasReduced.
    static std::shared_ptr<UIImage> imageWithData(const NSData&, CGSize minimumSize, bool* wasReduced = nullptr);
    // The same for a caller that keeps at most pixelCount pixels: the minimum is the whole picture shrunk to that
    // many pixels, keeping its shape; a picture of no more is decoded whole. *pixelSize is the whole picture's
    // upright size, whatever was decoded.
    static std::shared_ptr<UIImage> imageWithData(
        const NSData&, int64_t pixelCount, CGSize* pixelSize, bool* wasReduced = nullptr);

private:
    static std::shared_ptr<UIImage> imageWithMinimum(const NSData&,
        const std::function<CGSize(CGSize wholeUpright)>& minimumFor, CGSize* pixelSize, bool* wasReduced);
};
