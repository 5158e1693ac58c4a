#pragma once

#include "platform/graphics/UIColor.h"
#include "platform/ui/UIVisualEffect.h"

#include <memory>

enum class UIBlurEffectStyle {
    ExtraLight,
    Light,
    Dark,
};

// A frosted backdrop. The renderer has no access to the pixels behind a view, so the blur is shown as the
// translucent tint the style would lay over them.
class UIBlurEffect final : public UIVisualEffect {
public:
    static std::shared_ptr<UIBlurEffect> effectWithStyle(UIBlurEffectStyle);

    UIBlurEffectStyle style() const { return m_style; }
    // The fill an effect view of this style draws over what lies behind it.
    UIColor tintColor() const;

private:
    explicit UIBlurEffect(UIBlurEffectStyle style)
        : m_style(style)
    {
    }

    UIBlurEffectStyle m_style;
};
