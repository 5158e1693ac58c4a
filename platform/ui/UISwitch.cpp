#include "platform/ui/UISwitch.h"

#include "platform/ui/CALayer.h"
#include "platform/ui/UITouch.h"
#include "platform/ui/UIViewAnimation.h"

#include <cmath>

namespace {

constexpr double thumbInset = 2;
constexpr double outlineWidth = 1.5;
// A finger that moves less than this along the track taps rather than drags.
constexpr double dragThreshold = 10;

UIColor defaultOnTintColor() { return UIColor::colorWithRGB255(76, 217, 100); }

}

std::shared_ptr<UISwitch> UISwitch::make(CGRect frame) { return finishMaking(new UISwitch(frame)); }

UISwitch::UISwitch(CGRect frame)
    : UIControl(CGRectMake(frame.origin.x, frame.origin.y, width, height))
{
}

void UISwitch::didMake()
{
    UIControl::didMake();
    setOpaque(false);
    setTintColor(UIColor::colorWithWhite(0.9));
    m_trackView = UIView::make(CGRectMake(0, 0, width, height));
    m_trackView->setUserInteractionEnabled(false);
    m_trackView->setOpaque(false);
    m_trackView->layer().setCornerRadius(height / 2);
    m_thumbView = UIView::make(thumbFrame());
    m_thumbView->setUserInteractionEnabled(false);
    m_thumbView->layer().setCornerRadius((height - 2 * thumbInset) / 2);
    m_thumbView->layer().setShadowOpacity(0.25);
    m_thumbView->layer().setShadowOffset({ 0, 2 });
    m_thumbView->layer().setShadowRadius(2);
    addSubview(m_trackView);
    addSubview(m_thumbView);
    updateAppearance();
}

void UISwitch::setFrame(CGRect frame)
{
    UIControl::setFrame(CGRectMake(frame.origin.x, frame.origin.y, width, height));
}

CGSize UISwitch::intrinsicContentSize() const { return CGSizeMake(width, height); }

CGSize UISwitch::sizeThatFits(CGSize) const { return intrinsicContentSize(); }

void UISwitch::setOn(bool on, bool animated)
{
    m_isOn = on;
    if (animated)
        UIViewAnimation::animateWithDuration(0.25, [this] { updateAppearance(); });
    else
        updateAppearance();
}

UIColor UISwitch::onTintColor() const { return m_onTintColor.value_or(defaultOnTintColor()); }

void UISwitch::setOnTintColor(std::optional<UIColor> color)
{
    m_onTintColor = color;
    updateAppearance();
}

UIColor UISwitch::thumbTintColor() const { return m_thumbTintColor.value_or(UIColor::whiteColor()); }

void UISwitch::setThumbTintColor(std::optional<UIColor> color)
{
    m_thumbTintColor = color;
    updateAppearance();
}

void UISwitch::tintColorDidChange()
{
    UIControl::tintColorDidChange();
    updateAppearance();
}

CGRect UISwitch::thumbFrame() const
{
    double side = height - 2 * thumbInset;
    double x = m_isOn ? width - thumbInset - side : thumbInset;
    return CGRectMake(x, thumbInset, side, side);
}

void UISwitch::updateAppearance()
{
    if (!m_trackView)
        return;
    if (m_isOn) {
        m_trackView->setBackgroundColor(onTintColor());
        m_trackView->layer().setBorderWidth(0);
    } else {
        m_trackView->setBackgroundColor(std::nullopt);
        m_trackView->layer().setBorderWidth(outlineWidth);
        m_trackView->layer().setBorderColor(tintColor());
    }
    m_thumbView->setBackgroundColor(thumbTintColor());
    m_thumbView->setFrame(thumbFrame());
    double contentAlpha = isEnabled() ? 1 : 0.5;
    m_trackView->setAlpha(contentAlpha);
    m_thumbView->setAlpha(contentAlpha);
}

void UISwitch::stateDidChange() { updateAppearance(); }

bool UISwitch::beginTrackingWithTouch(UITouch& touch, UIEvent*)
{
    m_trackingStartX = touch.locationInView(this).x;
    return true;
}

void UISwitch::endTrackingWithTouch(UITouch* touch, UIEvent* event)
{
    if (!touch)
        return;
    CGPoint location = touch->locationInView(this);
    bool newValue;
    if (std::abs(location.x - m_trackingStartX) < dragThreshold) {
        if (!isInsideTrackingArea(location))
            return;
        newValue = !m_isOn;
    } else {
        newValue = location.x > width / 2;
    }
    if (newValue == m_isOn)
        return;
    setOn(newValue, true);
    sendActions(UIControlEventValueChanged, event);
}
