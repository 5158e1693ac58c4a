#pragma once

#include "platform/ui/UIBlurEffect.h"
#include "platform/ui/UIVisualEffect.h"

#include <memory>

// Content that takes on the colours of a blur behind it. An effect view with a vibrancy effect draws no fill of its
// own; its content is drawn as it is.
class UIVibrancyEffect final : public UIVisualEffect {
public:
    // For content over a view with the given blur.
    static std::shared_ptr<UIVibrancyEffect> effectForBlurEffect(const std::shared_ptr<UIBlurEffect>&);
    // The system's effect for the main content of a widget; the widget host gives it its look.
    static std::shared_ptr<UIVibrancyEffect> widgetPrimaryVibrancyEffect();

    // Null for the widget effect.
    const std::shared_ptr<UIBlurEffect>& blurEffect() const { return m_blurEffect; }
    bool isWidgetEffect() const { return m_isWidgetEffect; }

private:
    UIVibrancyEffect(std::shared_ptr<UIBlurEffect> blurEffect, bool isWidgetEffect)
        : m_blurEffect(std::move(blurEffect))
        , m_isWidgetEffect(isWidgetEffect)
    {
    }

    std::shared_ptr<UIBlurEffect> m_blurEffect;
    bool m_isWidgetEffect { false };
};
