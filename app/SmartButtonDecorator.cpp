#include "app/SmartButtonDecorator.h"

#include "platform/ui/CALayer.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIViewAnimation.h"

void SmartButtonDecorator::decorateButton(const std::shared_ptr<UIButton>& button, bool keepHighlighted)
{
    if (!button)
        return;
    button->addSubview(make(button, keepHighlighted));
}

void SmartButtonDecorator::roundBorderForButton(UIButton& button, double width)
{
    button.layer().setMasksToBounds(true);
    button.layer().setCornerRadius(button.frame().size.height / 2);
    button.layer().setBorderWidth(width);
    button.layer().setBorderColor(button.tintColor());
}

std::shared_ptr<SmartButtonDecorator> SmartButtonDecorator::make(
    const std::shared_ptr<UIButton>& button, bool keepHighlighted)
{
    return finishMaking(new SmartButtonDecorator(button, keepHighlighted));
}

SmartButtonDecorator::SmartButtonDecorator(const std::shared_ptr<UIButton>& button, bool keepHighlighted)
    : UIView(CGRectZero)
    , m_button(button)
    , m_keepHighlighted(keepHighlighted)
{
}

void SmartButtonDecorator::didMake()
{
    UIView::didMake();
    setUserInteractionEnabled(false);
    setOpaque(false);
    auto button = m_button.lock();
    if (!button)
        return;
    // The button owns its decorator, so the decorator's hooks on the button hold it weakly.
    std::weak_ptr<SmartButtonDecorator> weakThis = sharedAs<SmartButtonDecorator>();
    m_observation = button->addStateObserver([weakThis](const std::string& key, bool oldValue, bool newValue) {
        if (key != "selected" && key != "highlighted")
            return;
        if (auto decorator = weakThis.lock())
            decorator->observeValueForKeyPath(key, oldValue, newValue);
    });
    button->addTarget(
        [weakThis](UIControl&, UIEvent*) {
            if (auto decorator = weakThis.lock())
                decorator->select();
        },
        UIControlEventTouchDragEnter);
    button->addTarget(
        [weakThis](UIControl&, UIEvent*) {
            if (auto decorator = weakThis.lock())
                decorator->deselect();
        },
        UIControlEventTouchDragExit);
}

void SmartButtonDecorator::observeValueForKeyPath(const std::string& keyPath, bool oldValue, bool newValue)
{
    if (oldValue == newValue)
        return;
    if (keyPath == "highlighted") {
        if (newValue) {
            highlightButton();
            if (m_keepHighlighted) {
                if (auto button = m_button.lock())
                    button->setSelected(true);
            }
        } else if (!m_keepHighlighted) {
            unhighlightButtonAnimated();
        }
    } else if (keyPath == "selected" && !newValue) {
        unhighlightButtonAnimated();
    }
}

void SmartButtonDecorator::willMoveToSuperview(UIView* newSuperview)
{
    UIView::willMoveToSuperview(newSuperview);
    if (!newSuperview)
        stopObserving();
}

void SmartButtonDecorator::stopObserving()
{
    if (auto button = m_button.lock())
        button->removeStateObserver(m_observation);
    m_observation = {};
}

void SmartButtonDecorator::deselect()
{
    if (auto button = m_button.lock())
        button->setSelected(false);
}

void SmartButtonDecorator::select()
{
    if (auto button = m_button.lock())
        button->setSelected(true);
}

void SmartButtonDecorator::highlightButton()
{
    if (auto button = m_button.lock())
        button->setAlpha(0.2);
}

void SmartButtonDecorator::unhighlightButton()
{
    if (auto button = m_button.lock())
        button->setAlpha(1.0);
}

void SmartButtonDecorator::unhighlightButtonAnimated()
{
    auto button = m_button.lock();
    if (!button)
        return;
    if (!button->isEnabled()) {
        unhighlightButton();
        return;
    }
    UIViewAnimation::animateWithDuration(0.3, [this] { unhighlightButton(); });
}
