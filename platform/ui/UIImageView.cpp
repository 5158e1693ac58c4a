#include "platform/ui/UIImageView.h"

#include "platform/graphics/UIImage.h"
#include "platform/ui/CALayer.h"

std::shared_ptr<UIImageView> UIImageView::make(CGRect frame) { return finishMaking(new UIImageView(frame)); }

std::shared_ptr<UIImageView> UIImageView::makeWithImage(std::shared_ptr<const UIImage> image)
{
    auto view = make(image ? CGRect { CGPointZero, image->size() } : CGRectZero);
    view->setImage(std::move(image));
    return view;
}

UIImageView::UIImageView(CGRect frame)
    : UIView(frame)
{
    setUserInteractionEnabled(false);
    setOpaque(false);
}

const std::shared_ptr<const UIImage>& UIImageView::image() const { return m_image; }

void UIImageView::setImage(std::shared_ptr<const UIImage> image)
{
    if (image == m_image)
        return;
    m_image = std::move(image);
    showCurrentImage();
    invalidateIntrinsicContentSize();
}

void UIImageView::setHighlightedImage(std::shared_ptr<const UIImage> image)
{
    m_highlightedImage = std::move(image);
    showCurrentImage();
}

void UIImageView::setHighlighted(bool highlighted)
{
    m_isHighlighted = highlighted;
    showCurrentImage();
}

void UIImageView::showCurrentImage()
{
    layer().setContents(m_isHighlighted && m_highlightedImage ? m_highlightedImage : m_image);
}

CGSize UIImageView::intrinsicContentSize() const
{
    if (!m_image)
        return { UIViewNoIntrinsicMetric, UIViewNoIntrinsicMetric };
    return m_image->size();
}

CGSize UIImageView::sizeThatFits(CGSize) const { return m_image ? m_image->size() : CGSizeZero; }
