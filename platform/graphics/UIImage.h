#pragma once

#include "platform/foundation/NSData.h"
#include "platform/graphics/CGAffineTransform.h"
#include "platform/graphics/CGImage.h"
#include "platform/graphics/UIEdgeInsets.h"

#include <memory>
#include <optional>
#include <string>

// How the stored raster is turned to show the picture upright. Left and Right name the
// way the stored picture lies: Right (EXIF 6) is shown turned a quarter clockwise.
enum class UIImageOrientation {
    Up,
    Down,
    Left,
    Right,
    UpMirrored,
    DownMirrored,
    LeftMirrored,
    RightMirrored,
};

// The EXIF orientation values 1 to 8; anything else is Up.
UIImageOrientation UIImageOrientationFromEXIF(int value);

// Maps the coordinates of a stored raster of width x height pixels (y down) to those of the
// upright picture (y down too).
CGAffineTransform UIImageOrientationTransform(UIImageOrientation, double width, double height);

// A picture: an immutable raster, its scale (pixels per point) and its orientation.
class UIImage {
public:
    // nullptr without a raster or with a scale that is not positive.
    static std::shared_ptr<UIImage> make(std::shared_ptr<const CGImage> raster, double scale = 1,
        UIImageOrientation orientation = UIImageOrientation::Up);
    // Decodes JPEG (with its EXIF orientation), PNG, GIF (first frame), WebP and HEIF/HEIC;
    // nullptr for anything else and for damaged or oversized pictures.
    static std::shared_ptr<UIImage> imageWithData(const NSData& data, double scale = 1);
    static std::shared_ptr<UIImage> imageWithContentsOfFile(const std::string& path);
    // A picture of the main bundle's resources: "name@2x.png" at scale 2, else "name.png" at scale 1 ("close" and
    // "close.png" name the same picture). nullptr when neither exists or decodes.
    static std::shared_ptr<UIImage> imageNamed(const std::string& name);

    const std::shared_ptr<const CGImage>& cgImage() const { return m_raster; }
    double scale() const { return m_scale; }
    UIImageOrientation imageOrientation() const { return m_orientation; }
    // In points, with the orientation applied.
    CGSize size() const;

    // The same picture drawn in nine slices wherever it is stretched: the corners as they are, the edges along
    // their length, the centre both ways. Insets are in points; negative or non-finite ones count as zero.
    std::shared_ptr<UIImage> resizableImageWithCapInsets(UIEdgeInsets) const;
    // Zero for a picture that is stretched whole.
    UIEdgeInsets capInsets() const { return m_capInsets; }

private:
    UIImage() = default;

    std::shared_ptr<const CGImage> m_raster;
    double m_scale { 1 };
    UIImageOrientation m_orientation { UIImageOrientation::Up };
    UIEdgeInsets m_capInsets;
};

// JPEG bytes of the upright picture; quality 0.0 to 1.0 maps linearly onto libjpeg's 0 to 100
// (rounded; 0.5 becomes 50, 0.75 becomes 75). Transparent pixels are flattened onto white.
std::optional<NSData> UIImageJPEGRepresentation(const UIImage&, double compressionQuality);
// PNG bytes of the upright picture, with an alpha channel when the raster has one.
std::optional<NSData> UIImagePNGRepresentation(const UIImage&);
