#pragma once

#include "platform/ui/UIView.h"
#include "platform/ui/UIVisualEffect.h"

#include <memory>

// A view that shows an effect behind its content. Content goes into contentView(), which fills the view; behind it
// lies the backdrop that draws a blur effect's tint (see UIBlurEffect). Main thread only.
class UIVisualEffectView : public UIView {
public:
    static std::shared_ptr<UIVisualEffectView> make(
        std::shared_ptr<UIVisualEffect> effect = nullptr, CGRect frame = CGRectZero);

    const std::shared_ptr<UIVisualEffect>& effect() const { return m_effect; }
    // Null removes the effect: the backdrop becomes clear.
    void setEffect(std::shared_ptr<UIVisualEffect>);
    const std::shared_ptr<UIView>& contentView() const { return m_contentView; }

protected:
    UIVisualEffectView(std::shared_ptr<UIVisualEffect>, CGRect frame);
    void didMake() override;

private:
    void updateBackdrop();

    std::shared_ptr<UIVisualEffect> m_effect;
    std::shared_ptr<UIView> m_backdropView;
    std::shared_ptr<UIView> m_contentView;
};
