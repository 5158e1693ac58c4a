#pragma once

#include "platform/graphics/UIEdgeInsets.h"
#include "platform/ui/UIControl.h"

#include <map>
#include <memory>
#include <optional>
#include <string>

class UIImage;

enum class UIButtonType {
    // Shows exactly what it is given: white titles unless told otherwise, no change when highlighted.
    Custom,
    // Titles in the tint colour, grey when disabled; title and image fade while highlighted.
    System,
};

// A control showing a title, an image beside it (left of the title) and a background image, each chosen by the
// control's state. A state without its own value takes the normal state's. The title is drawn by titleLabel(),
// the image by imageView(), both laid out by layoutSubviews() and drawn by the renderer as ordinary subviews.
//
// Placement: the content rectangle is the bounds inset by contentEdgeInsets. The image and the title each take a
// box of their size grown by their own insets; the two boxes stand side by side, placed in the content rectangle
// by the content alignments, and each element is its box inset again. So title insets of (0, 10, 0, -10) shift
// the title 10 points right without moving the image. The intrinsic size is the image and the title side by side
// plus the content insets; the title and image insets do not count, as on the platform. Main thread only.
class UIButton : public UIControl {
public:
    static std::shared_ptr<UIButton> buttonWithType(UIButtonType);
    // A custom button.
    static std::shared_ptr<UIButton> make(CGRect frame = CGRectZero);

    UIButtonType buttonType() const { return m_buttonType; }

    std::optional<std::string> titleForState(UIControlState) const;
    void setTitle(std::optional<std::string>, UIControlState);
    std::optional<UIColor> titleColorForState(UIControlState) const;
    void setTitleColor(std::optional<UIColor>, UIControlState);
    std::shared_ptr<const UIImage> imageForState(UIControlState) const;
    void setImage(std::shared_ptr<const UIImage>, UIControlState);
    std::shared_ptr<const UIImage> backgroundImageForState(UIControlState) const;
    void setBackgroundImage(std::shared_ptr<const UIImage>, UIControlState);

    // What the current state shows.
    std::optional<std::string> currentTitle() const { return titleForState(state()); }
    UIColor currentTitleColor() const;
    std::shared_ptr<const UIImage> currentImage() const { return imageForState(state()); }
    std::shared_ptr<const UIImage> currentBackgroundImage() const { return backgroundImageForState(state()); }

    const std::shared_ptr<UILabel>& titleLabel() const { return m_titleLabel; }
    const std::shared_ptr<UIImageView>& imageView() const { return m_imageView; }

    UIEdgeInsets contentEdgeInsets() const { return m_contentEdgeInsets; }
    void setContentEdgeInsets(UIEdgeInsets);
    UIEdgeInsets titleEdgeInsets() const { return m_titleEdgeInsets; }
    void setTitleEdgeInsets(UIEdgeInsets);
    UIEdgeInsets imageEdgeInsets() const { return m_imageEdgeInsets; }
    void setImageEdgeInsets(UIEdgeInsets);

    // Where the content, the title and the image go; subclasses may place them otherwise.
    virtual CGRect contentRectForBounds(CGRect) const;
    virtual CGRect titleRectForContentRect(CGRect) const;
    virtual CGRect imageRectForContentRect(CGRect) const;

    CGSize intrinsicContentSize() const override;
    CGSize sizeThatFits(CGSize) const override;
    void layoutSubviews() override;
    void tintColorDidChange() override;

protected:
    UIButton(UIButtonType, CGRect frame);
    void didMake() override;
    void stateDidChange() override;

private:
    struct StateContent {
        std::optional<std::string> title;
        std::optional<UIColor> titleColor;
        std::shared_ptr<const UIImage> image;
        std::shared_ptr<const UIImage> backgroundImage;
    };
    struct Placement {
        CGRect image;
        CGRect title;
    };

    template <typename T> T lookUp(T StateContent::*field, UIControlState) const;
    CGSize titleSize() const;
    CGSize imageSize() const;
    Placement placementInContentRect(CGRect) const;
    void updateContent();

    UIButtonType m_buttonType;
    std::map<uint32_t, StateContent> m_content;
    std::shared_ptr<UIImageView> m_backgroundView;
    std::shared_ptr<UIImageView> m_imageView;
    std::shared_ptr<UILabel> m_titleLabel;
    UIEdgeInsets m_contentEdgeInsets;
    UIEdgeInsets m_titleEdgeInsets;
    UIEdgeInsets m_imageEdgeInsets;
};
