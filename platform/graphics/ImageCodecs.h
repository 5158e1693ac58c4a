#pragma once

// The codecs behind UIImage. Every decoder returns a raster in one of the native layouts
// described in CGImage.h, or nullptr for damaged, unsupported or oversized input; none of them
// lets a library's error handler end the process. Private to the graphics library.

#include "platform/foundation/NSData.h"
#include "platform/graphics/CGImage.h"
#include "platform/graphics/UIImage.h"

#include <memory>
#include <optional>
#include <span>
#include <string>

struct DecodedPicture {
    std::shared_ptr<const CGImage> raster;
    UIImageOrientation orientation { UIImageOrientation::Up };
};

// The pixels as stored, with the EXIF orientation (from the APP1 segment) as the flag, at scaleEighths / 8 of the
// picture's size (1 to 8, clamped): libjpeg-turbo's inverse DCT does the reduction, so a caller's shrink starts
// from fewer pixels.
std::optional<DecodedPicture> decodeJPEG(std::span<const uint8_t>, int scaleEighths = 8);
// A stored side of `side` pixels decoded at scaleEighths / 8: libjpeg rounds it up.
int64_t jpegScaledSide(int64_t side, int scaleEighths);
// The fewest eighths (1 to 7) at which a stored width x height picture keeps both sides at least the minimum's;
// 8, the whole picture, when none does.
int jpegScaleEighthsCovering(int64_t width, int64_t height, double minimumWidth, double minimumHeight);

struct JPEGHeader {
    int width { 0 };
    int height { 0 };
    int orientation { 1 };
    // "YYYY:MM:DD HH:MM:SS" from the EXIF sub-IFD.
    std::optional<std::string> dateTimeOriginal;
};
// What the header says, without decoding the pixels.
std::optional<JPEGHeader> probeJPEG(std::span<const uint8_t>);
std::shared_ptr<const CGImage> decodePNG(std::span<const uint8_t>);
// The first frame on the logical screen; transparent where the frame does not cover it.
std::shared_ptr<const CGImage> decodeGIF(std::span<const uint8_t>);
// Still pictures; an animation gives nullptr.
std::shared_ptr<const CGImage> decodeWebP(std::span<const uint8_t>);
// The primary image with its rotation and mirroring already applied by libheif.
std::shared_ptr<const CGImage> decodeHEIF(std::span<const uint8_t>);

// The EXIF orientation value of an APP1 segment's payload ("Exif\0\0" and a TIFF structure);
// 1 when there is none.
int exifOrientationValue(std::span<const uint8_t> app1Payload);

// Both take a raster in a native layout. quality is libjpeg's, 1 to 100.
std::optional<NSData> encodeJPEG(const CGImage& nativeRaster, int quality);
std::optional<NSData> encodePNG(const CGImage& nativeRaster);
