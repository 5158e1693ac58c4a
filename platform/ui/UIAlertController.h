#pragma once

#include "platform/ui/UIAlertAction.h"
#include "platform/ui/UIViewController.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class AlertPanelView;
class UIPopoverPresentationController;

enum class UIAlertControllerStyle {
    // A column of buttons at the bottom of the screen; a popover beside its anchor on a tablet.
    ActionSheet,
    // A panel in the middle of the screen.
    Alert,
};

// An alert or an action sheet as a controller that another controller presents. It shows over the presenter's
// screen (which stays where it is), dimmed. A tap on a button dismisses the alert, animated, and then runs that
// action's handler. At most one action has the cancel style: it stands apart (last in a column, left of a second
// button, in its own group at the bottom of a sheet); on a tablet's popover it has no button and a tap outside the
// popover stands for it. Main thread only.
class UIAlertController : public UIViewController {
public:
    static std::shared_ptr<UIAlertController> make(
        std::optional<std::string> title, std::optional<std::string> message, UIAlertControllerStyle);

    const std::optional<std::string>& alertTitle() const { return m_alertTitle; }
    const std::optional<std::string>& message() const { return m_message; }
    void setMessage(std::optional<std::string> message) { m_message = std::move(message); }
    UIAlertControllerStyle preferredStyle() const { return m_style; }

    // In the order added. A second cancel action is refused with a log line. Actions added after the alert has
    // appeared show at its next appearance.
    void addAction(const std::shared_ptr<UIAlertAction>&);
    const std::vector<std::shared_ptr<UIAlertAction>>& actions() const { return m_actions; }

    // The anchor of an action sheet on a tablet. A sheet without an anchor shows at the bottom there too.
    const std::shared_ptr<UIPopoverPresentationController>& popoverPresentationController() const { return m_popover; }

    // What the alert shows now; null until it appears.
    const std::shared_ptr<AlertPanelView>& panelView() const { return m_panelView; }

    void loadView() override;
    void viewWillAppear(bool animated) override;

protected:
    UIAlertController(std::optional<std::string> title, std::optional<std::string> message, UIAlertControllerStyle);

private:
    void actionChosen(size_t index);

    std::optional<std::string> m_alertTitle;
    std::optional<std::string> m_message;
    UIAlertControllerStyle m_style;
    std::vector<std::shared_ptr<UIAlertAction>> m_actions;
    std::shared_ptr<UIPopoverPresentationController> m_popover;
    std::shared_ptr<AlertPanelView> m_panelView;
    bool m_isChoosing { false };
};
