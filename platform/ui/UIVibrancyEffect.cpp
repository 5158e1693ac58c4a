#include "platform/ui/UIVibrancyEffect.h"

std::shared_ptr<UIVibrancyEffect> UIVibrancyEffect::effectForBlurEffect(const std::shared_ptr<UIBlurEffect>& blur)
{
    return std::shared_ptr<UIVibrancyEffect>(new UIVibrancyEffect(blur, false));
}

std::shared_ptr<UIVibrancyEffect> UIVibrancyEffect::widgetPrimaryVibrancyEffect()
{
    return std::shared_ptr<UIVibrancyEffect>(new UIVibrancyEffect(nullptr, true));
}
