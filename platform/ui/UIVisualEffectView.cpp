#include "platform/ui/UIVisualEffectView.h"

#include "platform/ui/UIBlurEffect.h"

std::shared_ptr<UIVisualEffectView> UIVisualEffectView::make(std::shared_ptr<UIVisualEffect> effect, CGRect frame)
{
    return finishMaking(new UIVisualEffectView(std::move(effect), frame));
}

UIVisualEffectView::UIVisualEffectView(std::shared_ptr<UIVisualEffect> effect, CGRect frame)
    : UIView(frame)
    , m_effect(std::move(effect))
{
}

void UIVisualEffectView::didMake()
{
    UIView::didMake();
    setOpaque(false);
    CGRect filling = CGRectMake(0, 0, bounds().size.width, bounds().size.height);
    const auto flexibleSize = UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight;
    m_backdropView = UIView::make(filling);
    m_backdropView->setUserInteractionEnabled(false);
    m_backdropView->setAutoresizingMask(flexibleSize);
    m_backdropView->setOpaque(false);
    m_contentView = UIView::make(filling);
    m_contentView->setAutoresizingMask(flexibleSize);
    m_contentView->setOpaque(false);
    addSubview(m_backdropView);
    addSubview(m_contentView);
    updateBackdrop();
}

void UIVisualEffectView::setEffect(std::shared_ptr<UIVisualEffect> effect)
{
    m_effect = std::move(effect);
    updateBackdrop();
}

void UIVisualEffectView::updateBackdrop()
{
    if (auto blur = std::dynamic_pointer_cast<UIBlurEffect>(m_effect))
        m_backdropView->setBackgroundColor(blur->tintColor());
    else
        m_backdropView->setBackgroundColor(std::nullopt);
}
