#pragma once

#include "platform/ui/UIView.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class AlertPanelView;
class UIAlertViewDelegate;

// The older alert, which shows itself: show() covers the key window (else the newest window) with the dimmed
// screen and the panel, fading in. The cancel button, when there is one, has index 0 and the other buttons follow
// in the order added. A tap tells the delegate (UIAlertViewDelegate.h) and fades the alert out in 0.2 s. The window
// holds the alert while it is shown; the delegate is weak. Main thread only.
class UIAlertView : public UIView {
public:
    static std::shared_ptr<UIAlertView> make(std::optional<std::string> title, std::optional<std::string> message,
        const std::shared_ptr<UIAlertViewDelegate>& delegate, std::optional<std::string> cancelButtonTitle,
        std::vector<std::string> otherButtonTitles = {});

    const std::optional<std::string>& title() const { return m_title; }
    const std::optional<std::string>& message() const { return m_message; }
    std::shared_ptr<UIAlertViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<UIAlertViewDelegate>& delegate) { m_delegate = delegate; }

    // Answers the new button's index. Buttons added while shown appear at the next show().
    int64_t addButtonWithTitle(std::string);
    int64_t numberOfButtons() const { return int64_t(m_buttonTitles.size()); }
    // -1 without a cancel button.
    int64_t cancelButtonIndex() const { return m_hasCancelButton ? 0 : -1; }
    // Null for an index out of range.
    std::optional<std::string> buttonTitleAtIndex(int64_t) const;

    bool isVisible() const { return m_isVisible; }
    // Without any window nothing shows, with a log line. Showing a shown alert does nothing.
    void show();
    // As a tap on the button would, without the clicked callback. An index out of range still dismisses.
    void dismissWithClickedButtonIndex(int64_t buttonIndex, bool animated);

    const std::shared_ptr<AlertPanelView>& panelView() const { return m_panelView; }

protected:
    UIAlertView(std::optional<std::string> title, std::optional<std::string> message,
        const std::shared_ptr<UIAlertViewDelegate>&);

private:
    void buttonTapped(int64_t index);

    std::optional<std::string> m_title;
    std::optional<std::string> m_message;
    std::weak_ptr<UIAlertViewDelegate> m_delegate;
    std::vector<std::string> m_buttonTitles;
    bool m_hasCancelButton { false };
    bool m_isVisible { false };
    bool m_isDismissing { false };
    std::shared_ptr<AlertPanelView> m_panelView;
    std::shared_ptr<UIAlertView> m_selfWhileLeaving;
};
