#pragma once

#include "platform/graphics/CGSize.h"
#include "platform/services/NCWidgetProviding.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIViewController.h"

#include <memory>
#include <string>
#include <vector>

class UIButton;
class UIView;
class UIVisualEffect;

// The Today widget: one row of four square tiles, each opening the application at one of its sources through the
// "zorvanta" URL scheme. It keeps no state between taps. Main thread only.
class TodayViewController : public UIViewController, public NCWidgetProviding {
public:
    static std::shared_ptr<TodayViewController> make();

    // The tile containers and their buttons, in tile order; a tap finds its tile by the button's index.
    const std::vector<std::shared_ptr<UIView>>& buttonViews() const { return m_buttonViews; }
    const std::vector<std::shared_ptr<UIButton>>& buttons() const { return m_buttons; }
    // The captions and the URL commands, in tile order.
    const std::vector<std::string>& titles() const { return m_titles; }
    const std::vector<std::string>& commands() const { return m_commands; }
    // The side of a tile and the caption size, by the device's idiom.
    double iconWidth() const { return m_iconWidth; }
    double fontSize() const { return m_fontSize; }

    void loadView() override;
    void viewWillLayoutSubviews() override;
    // Lays the tiles out for the new size only; nothing is passed on.
    void viewWillTransitionToSize(CGSize) override;

    // The tiles spread evenly over the width; the height given is not used (see the .cpp).
    void arrangeButtonsWithWidgetSize(CGSize);

    void widgetPerformUpdateWithCompletionHandler(std::function<void(NCUpdateResult)> completion) override;
    UIEdgeInsets widgetMarginInsetsForProposedMarginInsets(UIEdgeInsets proposed) override;

    // Builds one tile in the widget's view and returns its container.
    std::shared_ptr<UIView> addButtonViewWithText(const std::string& caption);
    std::shared_ptr<UIVisualEffect> effect() const;
    UIFont font() const;
    // Opens "zorvanta://" followed by the tapped tile's command.
    void buttonTapped(const UIButton&);

protected:
    TodayViewController();

private:
    std::vector<std::shared_ptr<UIView>> m_buttonViews;
    std::vector<std::shared_ptr<UIButton>> m_buttons;
    std::vector<std::string> m_titles { "cam", "photos", "paste", "last" };
    std::vector<std::string> m_commands { "camera", "cameraroll", "paste", "last" };
    double m_iconWidth { 60 };
    double m_fontSize { 13 };
};
