#pragma once

#include "platform/ui/UIAlertAction.h"
#include "platform/ui/UIView.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class UIButton;
class UILabel;

enum class AlertPanelStyle {
    // A rounded panel in the middle of a dimmed screen.
    Alert,
    // A column of buttons at the bottom of a dimmed screen, the cancel button in a group of its own below.
    ActionSheet,
    // The action sheet of a tablet: a panel beside its anchor rectangle over an undimmed screen, without the
    // cancel button (a tap outside stands for it).
    Popover,
};

struct AlertPanelButton {
    std::string title;
    UIAlertActionStyle style { UIAlertActionStyle::Default };
    bool isEnabled { true };
};

// What alerts, action sheets and the share sheet draw: a view that covers its superview, with the dimming behind
// and the panel of title, message and buttons. Buttons keep the indexes they were given whatever their places:
// the one cancel button goes last in a column, or first (left) when there are just two side by side. Main thread
// only.
class AlertPanelView : public UIView {
public:
    using ButtonHandler = std::function<void(size_t index)>;

    static std::shared_ptr<AlertPanelView> make(CGRect frame, AlertPanelStyle, std::optional<std::string> title,
        std::optional<std::string> message, std::vector<AlertPanelButton>);

    AlertPanelStyle style() const { return m_style; }
    // Runs with the index of a tapped, enabled button.
    void setButtonHandler(ButtonHandler handler) { m_buttonHandler = std::move(handler); }
    // Runs on a tap outside the panel; only popovers take such taps.
    void setOutsideTapHandler(std::function<void()> handler) { m_outsideTapHandler = std::move(handler); }
    // Where a popover points, in this view's coordinates.
    void setAnchorRect(CGRect);

    const std::shared_ptr<UIView>& panel() const { return m_panel; }
    // In the order given; a popover's cancel button exists but is hidden.
    const std::vector<std::shared_ptr<UIButton>>& buttons() const { return m_buttons; }
    // The cancel group of an action sheet; null otherwise.
    const std::shared_ptr<UIView>& cancelGroup() const { return m_cancelGroup; }

    static constexpr double alertWidth = 270;
    static constexpr double popoverWidth = 300;

    void layoutSubviews() override;
    void touchesEnded(const UITouchSet&, UIEvent*) override;

protected:
    AlertPanelView(CGRect frame, AlertPanelStyle, std::optional<std::string> title, std::optional<std::string> message,
        std::vector<AlertPanelButton>);
    void didMake() override;

private:
    std::optional<size_t> cancelIndex() const;
    double buttonHeight() const;
    // Lays the header and the buttons out in the panel, from its top, at the width; answers the group's height.
    double layOutGroup(double width, bool withHeader, const std::vector<size_t>& buttonOrder);

    AlertPanelStyle m_style;
    std::optional<std::string> m_title;
    std::optional<std::string> m_message;
    std::vector<AlertPanelButton> m_buttonSpecs;
    std::optional<CGRect> m_anchorRect;
    ButtonHandler m_buttonHandler;
    std::function<void()> m_outsideTapHandler;
    std::shared_ptr<UIView> m_panel;
    std::shared_ptr<UIView> m_cancelGroup;
    std::shared_ptr<UIView> m_header;
    std::shared_ptr<UILabel> m_titleLabel;
    std::shared_ptr<UILabel> m_messageLabel;
    std::vector<std::shared_ptr<UIButton>> m_buttons;
};
