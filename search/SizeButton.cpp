#include "search/SizeButton.h"

#include "app/App.h"
#include "platform/ui/CALayer.h"
#include "platform/ui/NSLayoutConstraint.h"
#include "search/SearchEngines.h"
#include "search/ShrinkPickerView.h"

namespace {

bool isFilled(const UIView& circle)
{
    auto fill = circle.backgroundColor();
    return fill && fill->alpha > 0;
}

}

std::shared_ptr<SizeButton> SizeButton::initWithFrame(CGRect frame)
{
    auto button = finishMaking(new SizeButton(frame));
    button->setTitleColor(App::tintColor(), UIControlStateNormal);
    button->setTitleColor(UIColor::grayColor(), UIControlStateDisabled);
    button->setContentHorizontalAlignment(UIControlContentHorizontalAlignment::Left);
    button->setAutoresizingMask(UIViewAutoresizingFlexibleHeight);
    if (App::isExtension())
        return button;

    button->m_firstCircle = button->newCircleWithColor(SearchEngines::googleColor());
    button->m_secondCircle = button->newCircleWithColor(SearchEngines::bingColor());
    button->m_thirdCircle = button->newCircleWithColor(SearchEngines::yandexColor());
    button->m_fourthCircle = button->newCircleWithColor(SearchEngines::tineyeColor());
    button->m_secondCircle->centerYAnchor().constraintEqualToAnchor(button->centerYAnchor(), -5)->setActive(true);
    button->addConstraints(NSLayoutConstraint::constraintsWithVisualFormat(
        "V:[_firstCircle]-3-[_secondCircle]-3-[_thirdCircle]-3-[_fourthCircle]", NSLayoutFormatOptions(0), {},
        { { "_firstCircle", button->m_firstCircle }, { "_secondCircle", button->m_secondCircle },
            { "_thirdCircle", button->m_thirdCircle }, { "_fourthCircle", button->m_fourthCircle } }));
    // Keeps the title clear of the dots.
    button->setContentEdgeInsets({ 0, 0, 0, 12 });
    button->refresh();
    return button;
}

SizeButton::SizeButton(CGRect frame)
    : UIButton(UIButtonType::Custom, frame)
{
}

std::vector<std::shared_ptr<UIView>> SizeButton::circles() const
{
    if (!m_firstCircle || !m_secondCircle || !m_thirdCircle || !m_fourthCircle)
        return {};
    return { m_firstCircle, m_secondCircle, m_thirdCircle, m_fourthCircle };
}

void SizeButton::refresh()
{
    const char* keys[] = { kZTGoogleEnabled, kZTBingEnabled, kZTYandexEnabled, kZTTineyeEnabled };
    auto dots = circles();
    for (size_t index = 0; index < dots.size(); ++index)
        updateCircle(*dots[index], App::on(keys[index]));
    // A disabled button keeps its dots grey whatever the settings say.
    if (!isEnabled())
        colorCirclesForEnabledState();
    setTitle(ShrinkPickerView::pickerViewTextForCurrentValue(), UIControlStateNormal);
    setNeedsDisplay();
}

void SizeButton::updateCircle(UIView& circle, bool enabled)
{
    circle.setBackgroundColor(enabled ? circle.tintColor() : UIColor::clearColor());
}

std::shared_ptr<UIView> SizeButton::newCircleWithColor(UIColor color)
{
    auto circle = UIView::make();
    circle->setUserInteractionEnabled(false);
    circle->setTintColor(color);
    circle->layer().setBorderColor(color);
    circle->layer().setBorderWidth(1);
    circle->layer().setCornerRadius(3);
    circle->setTranslatesAutoresizingMaskIntoConstraints(false);
    addSubview(circle);
    addConstraints(NSLayoutConstraint::constraintsWithVisualFormat(
        "H:[circle(6)]|", NSLayoutFormatOptions(0), {}, { { "circle", circle } }));
    circle->heightAnchor().constraintEqualToAnchor(circle->widthAnchor())->setActive(true);
    return circle;
}

void SizeButton::setEnabled(bool enabled)
{
    UIButton::setEnabled(enabled);
    colorCirclesForEnabledState();
}

void SizeButton::colorCirclesForEnabledState()
{
    for (const auto& circle : circles()) {
        UIColor color = isEnabled() ? circle->tintColor() : UIColor::grayColor();
        circle->layer().setBorderColor(color);
        if (isFilled(*circle))
            circle->setBackgroundColor(color);
    }
}
