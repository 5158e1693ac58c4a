#include "platform/ui/UIAlertView.h"

#include "platform/foundation/NSLog.h"
#include "platform/ui/AlertPanelView.h"
#include "platform/ui/UIAlertViewDelegate.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIViewAnimation.h"
#include "platform/ui/UIWindow.h"

namespace {

constexpr NSTimeInterval fadeDuration = 0.2;

}

std::shared_ptr<UIAlertView> UIAlertView::make(std::optional<std::string> title, std::optional<std::string> message,
    const std::shared_ptr<UIAlertViewDelegate>& delegate, std::optional<std::string> cancelButtonTitle,
    std::vector<std::string> otherButtonTitles)
{
    auto alert = finishMaking(new UIAlertView(std::move(title), std::move(message), delegate));
    if (cancelButtonTitle) {
        alert->m_buttonTitles.push_back(std::move(*cancelButtonTitle));
        alert->m_hasCancelButton = true;
    }
    for (auto& buttonTitle : otherButtonTitles)
        alert->m_buttonTitles.push_back(std::move(buttonTitle));
    return alert;
}

UIAlertView::UIAlertView(std::optional<std::string> title, std::optional<std::string> message,
    const std::shared_ptr<UIAlertViewDelegate>& delegate)
    : UIView(CGRectZero)
    , m_title(std::move(title))
    , m_message(std::move(message))
    , m_delegate(delegate)
{
}

int64_t UIAlertView::addButtonWithTitle(std::string title)
{
    m_buttonTitles.push_back(std::move(title));
    return int64_t(m_buttonTitles.size()) - 1;
}

std::optional<std::string> UIAlertView::buttonTitleAtIndex(int64_t index) const
{
    if (index < 0 || index >= numberOfButtons())
        return std::nullopt;
    return m_buttonTitles[size_t(index)];
}

void UIAlertView::show()
{
    if (m_isVisible)
        return;
    auto window = UIApplication::sharedApplication()->keyWindow();
    if (!window) {
        auto windows = UIApplication::sharedApplication()->windows();
        if (!windows.empty())
            window = windows.back();
    }
    if (!window) {
        NSLog("UIAlertView: no window to show the alert in");
        return;
    }

    std::vector<AlertPanelButton> buttons;
    for (size_t index = 0; index < m_buttonTitles.size(); ++index) {
        buttons.push_back({ m_buttonTitles[index],
            m_hasCancelButton && index == 0 ? UIAlertActionStyle::Cancel : UIAlertActionStyle::Default });
    }
    if (m_panelView)
        m_panelView->removeFromSuperview();
    setFrame(window->bounds());
    setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    m_panelView = AlertPanelView::make(bounds(), AlertPanelStyle::Alert, m_title, m_message, std::move(buttons));
    // Weak: the panel is this view's subview.
    std::weak_ptr<UIAlertView> weakThis = sharedAs<UIAlertView>();
    m_panelView->setButtonHandler([weakThis](size_t index) {
        if (auto alert = weakThis.lock())
            alert->buttonTapped(int64_t(index));
    });
    addSubview(m_panelView);

    m_isVisible = true;
    m_isDismissing = false;
    setAlpha(0);
    window->addSubview(sharedAs<UIView>());
    UIViewAnimation::animateWithDuration(fadeDuration, [this] { setAlpha(1); });
}

void UIAlertView::buttonTapped(int64_t index)
{
    if (!m_isVisible || m_isDismissing)
        return;
    auto keepAlive = sharedAs<UIAlertView>();
    if (auto delegate = m_delegate.lock())
        delegate->alertViewClickedButtonAtIndex(*this, index);
    dismissWithClickedButtonIndex(index, true);
}

void UIAlertView::dismissWithClickedButtonIndex(int64_t index, bool animated)
{
    if (!m_isVisible || m_isDismissing)
        return;
    m_isDismissing = true;
    // The window lets go of the alert as it leaves; this keeps it until its delegate has heard the end.
    m_selfWhileLeaving = sharedAs<UIAlertView>();
    if (auto delegate = m_delegate.lock())
        delegate->alertViewWillDismissWithButtonIndex(*this, index);
    std::weak_ptr<UIAlertView> weakThis = m_selfWhileLeaving;
    auto finish = [weakThis, index] {
        auto alert = weakThis.lock();
        if (!alert)
            return;
        auto keepAlive = std::move(alert->m_selfWhileLeaving);
        alert->removeFromSuperview();
        alert->setUserInteractionEnabled(true);
        alert->m_isVisible = false;
        alert->m_isDismissing = false;
        if (auto delegate = alert->m_delegate.lock())
            delegate->alertViewDidDismissWithButtonIndex(*alert, index);
    };
    if (!animated) {
        finish();
        return;
    }
    setUserInteractionEnabled(false);
    UIViewAnimation::animateWithDuration(
        fadeDuration, [this] { setAlpha(0); }, [finish](bool) { finish(); });
}
