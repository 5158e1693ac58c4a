#include "platform/ui/UIButton.h"

#include "platform/graphics/UIImage.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double highlightedContentAlpha = 0.2;

UIColor systemDisabledTitleColor() { return UIColor::colorWithWhite(0.6, 1); }

// Insets that overlap leave an empty frame, not a turned-over one.
CGRect withoutNegativeSize(CGRect rect)
{
    rect.size.width = std::max(0.0, rect.size.width);
    rect.size.height = std::max(0.0, rect.size.height);
    return rect;
}

CGSize grown(CGSize size, UIEdgeInsets insets)
{
    return { size.width + insets.left + insets.right, size.height + insets.top + insets.bottom };
}

}

std::shared_ptr<UIButton> UIButton::buttonWithType(UIButtonType type)
{
    return finishMaking(new UIButton(type, CGRectZero));
}

std::shared_ptr<UIButton> UIButton::make(CGRect frame)
{
    return finishMaking(new UIButton(UIButtonType::Custom, frame));
}

UIButton::UIButton(UIButtonType type, CGRect frame)
    : UIControl(frame)
    , m_buttonType(type)
{
}

void UIButton::didMake()
{
    UIControl::didMake();
    setOpaque(false);
    m_backgroundView = UIImageView::make();
    m_imageView = UIImageView::make();
    m_imageView->setContentMode(UIViewContentMode::Center);
    m_titleLabel = UILabel::make();
    m_titleLabel->setFont(UIFont::systemFontOfSize(15));
    m_titleLabel->setLineBreakMode(NSLineBreakMode::ByTruncatingMiddle);
    m_titleLabel->setOpaque(false);
    for (const auto& part : { std::static_pointer_cast<UIView>(m_backgroundView),
             std::static_pointer_cast<UIView>(m_imageView), std::static_pointer_cast<UIView>(m_titleLabel) }) {
        part->setUserInteractionEnabled(false);
        addSubview(part);
    }
    updateContent();
}

template <typename T> T UIButton::lookUp(T StateContent::*field, UIControlState state) const
{
    auto exact = m_content.find(state);
    if (exact != m_content.end() && exact->second.*field)
        return exact->second.*field;
    auto normal = m_content.find(UIControlStateNormal);
    if (normal != m_content.end())
        return normal->second.*field;
    return T {};
}

std::optional<std::string> UIButton::titleForState(UIControlState state) const
{
    return lookUp(&StateContent::title, state);
}

void UIButton::setTitle(std::optional<std::string> title, UIControlState state)
{
    m_content[state].title = std::move(title);
    updateContent();
}

std::optional<UIColor> UIButton::titleColorForState(UIControlState state) const
{
    return lookUp(&StateContent::titleColor, state);
}

void UIButton::setTitleColor(std::optional<UIColor> color, UIControlState state)
{
    m_content[state].titleColor = color;
    updateContent();
}

std::shared_ptr<const UIImage> UIButton::imageForState(UIControlState state) const
{
    return lookUp(&StateContent::image, state);
}

void UIButton::setImage(std::shared_ptr<const UIImage> image, UIControlState state)
{
    m_content[state].image = std::move(image);
    updateContent();
}

std::shared_ptr<const UIImage> UIButton::backgroundImageForState(UIControlState state) const
{
    return lookUp(&StateContent::backgroundImage, state);
}

void UIButton::setBackgroundImage(std::shared_ptr<const UIImage> image, UIControlState state)
{
    m_content[state].backgroundImage = std::move(image);
    updateContent();
}

UIColor UIButton::currentTitleColor() const
{
    if (auto color = titleColorForState(state()))
        return *color;
    if (m_buttonType == UIButtonType::Custom)
        return UIColor::whiteColor();
    return isEnabled() ? tintColor() : systemDisabledTitleColor();
}

void UIButton::setContentEdgeInsets(UIEdgeInsets insets)
{
    m_contentEdgeInsets = insets;
    invalidateIntrinsicContentSize();
    setNeedsLayout();
}

void UIButton::setTitleEdgeInsets(UIEdgeInsets insets)
{
    m_titleEdgeInsets = insets;
    setNeedsLayout();
}

void UIButton::setImageEdgeInsets(UIEdgeInsets insets)
{
    m_imageEdgeInsets = insets;
    setNeedsLayout();
}

void UIButton::stateDidChange()
{
    UIControl::stateDidChange();
    updateContent();
}

void UIButton::tintColorDidChange()
{
    UIControl::tintColorDidChange();
    updateContent();
}

void UIButton::updateContent()
{
    if (!m_titleLabel)
        return;
    auto title = currentTitle();
    bool titleChanged = m_titleLabel->text() != title.value_or("");
    m_titleLabel->setText(title.value_or(""));
    m_titleLabel->setTextColor(currentTitleColor());
    auto image = currentImage();
    bool imageChanged = m_imageView->image() != image;
    m_imageView->setImage(image);
    m_backgroundView->setImage(currentBackgroundImage());
    double contentAlpha = m_buttonType == UIButtonType::System && isHighlighted() ? highlightedContentAlpha : 1;
    m_titleLabel->setAlpha(contentAlpha);
    m_imageView->setAlpha(contentAlpha);
    if (titleChanged || imageChanged) {
        invalidateIntrinsicContentSize();
        setNeedsLayout();
    }
}

CGSize UIButton::titleSize() const
{
    if (!m_titleLabel || m_titleLabel->text().empty())
        return CGSizeZero;
    return m_titleLabel->intrinsicContentSize();
}

CGSize UIButton::imageSize() const
{
    auto image = currentImage();
    return image ? image->size() : CGSizeZero;
}

CGRect UIButton::contentRectForBounds(CGRect bounds) const
{
    return UIEdgeInsetsInsetRect(bounds, m_contentEdgeInsets);
}

UIButton::Placement UIButton::placementInContentRect(CGRect content) const
{
    CGSize imageBox = grown(imageSize(), m_imageEdgeInsets);
    CGSize titleBox = grown(titleSize(), m_titleEdgeInsets);
    // A title too long for the space left by the image is cut (the label truncates in the middle).
    titleBox.width = std::max(0.0, std::min(titleBox.width, content.size.width - imageBox.width));

    double total = imageBox.width + titleBox.width;
    double left = content.origin.x;
    switch (contentHorizontalAlignment()) {
    case UIControlContentHorizontalAlignment::Center:
        left += (content.size.width - total) / 2;
        break;
    case UIControlContentHorizontalAlignment::Right:
        left += content.size.width - total;
        break;
    case UIControlContentHorizontalAlignment::Left:
        break;
    case UIControlContentHorizontalAlignment::Fill:
        titleBox.width = std::max(0.0, content.size.width - imageBox.width);
        break;
    }
    auto topFor = [&](CGSize& box) {
        switch (contentVerticalAlignment()) {
        case UIControlContentVerticalAlignment::Center:
            return content.origin.y + (content.size.height - box.height) / 2;
        case UIControlContentVerticalAlignment::Top:
            return content.origin.y;
        case UIControlContentVerticalAlignment::Bottom:
            return content.origin.y + content.size.height - box.height;
        case UIControlContentVerticalAlignment::Fill:
            box.height = content.size.height;
            return content.origin.y;
        }
        return content.origin.y;
    };
    double imageTop = topFor(imageBox);
    double titleTop = topFor(titleBox);
    Placement placement;
    placement.image = UIEdgeInsetsInsetRect({ { left, imageTop }, imageBox }, m_imageEdgeInsets);
    placement.title = UIEdgeInsetsInsetRect({ { left + imageBox.width, titleTop }, titleBox }, m_titleEdgeInsets);
    return placement;
}

CGRect UIButton::titleRectForContentRect(CGRect content) const { return placementInContentRect(content).title; }

CGRect UIButton::imageRectForContentRect(CGRect content) const { return placementInContentRect(content).image; }

CGSize UIButton::intrinsicContentSize() const
{
    CGSize image = imageSize();
    CGSize title = titleSize();
    return { image.width + title.width + m_contentEdgeInsets.left + m_contentEdgeInsets.right,
        std::max(image.height, title.height) + m_contentEdgeInsets.top + m_contentEdgeInsets.bottom };
}

CGSize UIButton::sizeThatFits(CGSize) const { return intrinsicContentSize(); }

void UIButton::layoutSubviews()
{
    UIControl::layoutSubviews();
    CGRect content = contentRectForBounds(bounds());
    m_backgroundView->setFrame(bounds());
    m_imageView->setFrame(withoutNegativeSize(imageRectForContentRect(content)));
    m_titleLabel->setFrame(withoutNegativeSize(titleRectForContentRect(content)));
}
