#include "platform/ui/UIBlurEffect.h"

std::shared_ptr<UIBlurEffect> UIBlurEffect::effectWithStyle(UIBlurEffectStyle style)
{
    return std::shared_ptr<UIBlurEffect>(new UIBlurEffect(style));
}

UIColor UIBlurEffect::tintColor() const
{
    switch (m_style) {
    case UIBlurEffectStyle::ExtraLight:
        return UIColor::colorWithWhite(0.97, 0.85);
    case UIBlurEffectStyle::Light:
        return UIColor::colorWithWhite(0.97, 0.7);
    case UIBlurEffectStyle::Dark:
        return UIColor::colorWithWhite(0.11, 0.73);
    }
    return UIColor::colorWithWhite(0.97, 0.7);
}
