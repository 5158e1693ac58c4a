#pragma once

#include "platform/graphics/CGAffineTransform.h"
#include "platform/graphics/UIImage.h"

#include <memory>

// A picture together with the rectangle of the picture it was cut from.
class Crop {
public:
    static std::shared_ptr<Crop> make();
    // The automatic border crop when the "AutoCrop" setting is on, else the whole picture.
    static std::shared_ptr<Crop> cropImage(const std::shared_ptr<UIImage>&);
    // The picture itself, with the rectangle of its full size at the origin.
    static std::shared_ptr<Crop> cropWithOriginalImage(const std::shared_ptr<UIImage>&);

    const std::shared_ptr<UIImage>& image() const { return m_image; }
    void setImage(std::shared_ptr<UIImage> image) { m_image = std::move(image); }
    // Where image() lies in the source picture, in that picture's points.
    CGRect rect() const { return m_rect; }
    void setRect(CGRect rect) { m_rect = rect; }
    // The rotation the editor applied to the source before cutting.
    CGAffineTransform rotation() const { return m_rotation; }
    void setRotation(CGAffineTransform rotation) { m_rotation = rotation; }

protected:
    Crop() = default;

private:
    std::shared_ptr<UIImage> m_image;
    CGRect m_rect;
    CGAffineTransform m_rotation { CGAffineTransformIdentity };
};
