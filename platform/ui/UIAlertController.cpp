#include "platform/ui/UIAlertController.h"

#include "platform/foundation/NSLog.h"
#include "platform/ui/AlertPanelView.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UIPopoverPresentationController.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIView.h"
#include "platform/ui/UIWindow.h"

#include <algorithm>

std::shared_ptr<UIAlertController> UIAlertController::make(
    std::optional<std::string> title, std::optional<std::string> message, UIAlertControllerStyle style)
{
    return std::shared_ptr<UIAlertController>(new UIAlertController(std::move(title), std::move(message), style));
}

UIAlertController::UIAlertController(
    std::optional<std::string> title, std::optional<std::string> message, UIAlertControllerStyle style)
    : m_alertTitle(std::move(title))
    , m_message(std::move(message))
    , m_style(style)
    , m_popover(UIPopoverPresentationController::make())
{
    if (m_alertTitle)
        setTitle(*m_alertTitle);
    // The presenter's screen stays shown under the dimming.
    setModalPresentationStyle(UIModalPresentationStyle::OverCurrentContext);
}

void UIAlertController::addAction(const std::shared_ptr<UIAlertAction>& action)
{
    if (!action)
        return;
    bool hasCancel = std::any_of(m_actions.begin(), m_actions.end(),
        [](auto& existing) { return existing->style() == UIAlertActionStyle::Cancel; });
    if (hasCancel && action->style() == UIAlertActionStyle::Cancel) {
        NSLog("UIAlertController: refused a second cancel action \"%s\"", action->title().c_str());
        return;
    }
    m_actions.push_back(action);
}

void UIAlertController::loadView()
{
    auto view = UIView::make(UIScreen::mainScreen()->bounds());
    view->setOpaque(false);
    view->setBackgroundColor(UIColor::clearColor());
    setView(view);
}

void UIAlertController::viewWillAppear(bool animated)
{
    UIViewController::viewWillAppear(animated);
    auto rootView = view();
    auto panelStyle = AlertPanelStyle::Alert;
    std::optional<CGRect> anchor;
    if (m_style == UIAlertControllerStyle::ActionSheet) {
        panelStyle = AlertPanelStyle::ActionSheet;
        if (UIDevice::currentDevice()->userInterfaceIdiom() == UIUserInterfaceIdiom::Pad) {
            // The view is not placed yet: the anchor is taken in window coordinates and the view covers the
            // presenter, so this is right for presenters that fill the window, as the application's do.
            auto window = presentingViewController() && presentingViewController()->viewIfLoaded()
                ? presentingViewController()->viewIfLoaded()->window()
                : nullptr;
            if (window)
                anchor = m_popover->anchorRectInView(*window);
            if (anchor)
                panelStyle = AlertPanelStyle::Popover;
        }
    }
    std::vector<AlertPanelButton> buttons;
    for (auto& action : m_actions)
        buttons.push_back({ action->title(), action->style(), action->isEnabled() });

    if (m_panelView)
        m_panelView->removeFromSuperview();
    m_panelView = AlertPanelView::make(rootView->bounds(), panelStyle, m_alertTitle, m_message, std::move(buttons));
    if (anchor)
        m_panelView->setAnchorRect(*anchor);
    std::weak_ptr<UIAlertController> weakThis = sharedAs<UIAlertController>();
    m_panelView->setButtonHandler([weakThis](size_t index) {
        if (auto alert = weakThis.lock())
            alert->actionChosen(index);
    });
    m_panelView->setOutsideTapHandler([weakThis] {
        auto alert = weakThis.lock();
        if (!alert)
            return;
        for (size_t index = 0; index < alert->m_actions.size(); ++index) {
            if (alert->m_actions[index]->style() == UIAlertActionStyle::Cancel) {
                alert->actionChosen(index);
                return;
            }
        }
        // Without a cancel action a tap outside closes the popover and runs nothing.
        alert->dismissViewControllerAnimated(true);
    });
    rootView->addSubview(m_panelView);
    m_isChoosing = false;
}

void UIAlertController::actionChosen(size_t index)
{
    if (m_isChoosing || index >= m_actions.size() || !m_actions[index]->isEnabled())
        return;
    m_isChoosing = true;
    auto action = m_actions[index];
    auto keepAlive = sharedAs<UIAlertController>();
    if (!presentingViewController()) {
        action->perform();
        return;
    }
    dismissViewControllerAnimated(true, [action, keepAlive] { action->perform(); });
}
