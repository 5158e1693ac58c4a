#pragma once

#include "platform/ui/UIView.h"

class UIImage;

// Shows a picture as its layer's contents, placed by the content mode (scale to fill by default). Takes no
// touches unless told to. Changing the picture is an animatable "contents" change of the layer, so the animation
// code can dissolve from the old picture to the new one (CALayer's transition snapshot).
class UIImageView : public UIView {
public:
    static std::shared_ptr<UIImageView> make(CGRect frame = CGRectZero);
    // Sized to the picture, at the origin.
    static std::shared_ptr<UIImageView> makeWithImage(std::shared_ptr<const UIImage>);

    const std::shared_ptr<const UIImage>& image() const;
    virtual void setImage(std::shared_ptr<const UIImage>);
    // Shown instead of the image while highlighted, when there is one.
    const std::shared_ptr<const UIImage>& highlightedImage() const { return m_highlightedImage; }
    void setHighlightedImage(std::shared_ptr<const UIImage>);
    bool isHighlighted() const { return m_isHighlighted; }
    void setHighlighted(bool);

    // The picture's size in points; no intrinsic size without one.
    CGSize intrinsicContentSize() const override;
    CGSize sizeThatFits(CGSize) const override;

protected:
    explicit UIImageView(CGRect frame);

private:
    void showCurrentImage();

    std::shared_ptr<const UIImage> m_image;
    std::shared_ptr<const UIImage> m_highlightedImage;
    bool m_isHighlighted { false };
};
