#pragma once

#include "platform/ui/UIControl.h"
#include "platform/ui/UIView.h"

#include <memory>
#include <string>

class UIButton;

// Dims a button while it is pressed. It is an invisible, zero-size subview of the button that watches the
// button's "highlighted" and "selected" states: highlighting dims the button to alpha 0.2; losing the highlight
// (unless keepHighlighted) or the selection brings it back to 1 over 0.3 s. With keepHighlighted a touched button
// also becomes selected, so it stays dimmed after the touch until the finger is dragged off it or it is
// deselected. Main thread only.
class SmartButtonDecorator : public UIView {
public:
    // Makes a decorator for the button and adds it to the button as a subview; the button then owns it.
    static void decorateButton(const std::shared_ptr<UIButton>&, bool keepHighlighted);
    // Clips the button to fully rounded ends with a border of `width` in its tint colour.
    static void roundBorderForButton(UIButton&, double width);

    // Watches the button from now on, and selects it on drag-enter and deselects it on drag-exit.
    static std::shared_ptr<SmartButtonDecorator> make(const std::shared_ptr<UIButton>&, bool keepHighlighted);

    // A change of one of the watched states; nothing happens unless the value changed.
    void observeValueForKeyPath(const std::string& keyPath, bool oldValue, bool newValue);
    // About to leave the button: stops watching it.
    void willMoveToSuperview(UIView* newSuperview) override;

    void deselect();
    void select();
    void highlightButton();
    void unhighlightButton();
    // unhighlightButton() inside a 0.3 s animation; at once when the button is disabled.
    void unhighlightButtonAnimated();

    std::shared_ptr<UIButton> button() const { return m_button.lock(); }
    void setButton(const std::shared_ptr<UIButton>& button) { m_button = button; }
    bool keepHighlighted() const { return m_keepHighlighted; }
    void setKeepHighlighted(bool keep) { m_keepHighlighted = keep; }

protected:
    SmartButtonDecorator(const std::shared_ptr<UIButton>&, bool keepHighlighted);
    void didMake() override;

private:
    void stopObserving();

    std::weak_ptr<UIButton> m_button;
    bool m_keepHighlighted { false };
    UIControl::Token m_observation;
};
