#include "widget/TodayViewController.h"

#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSURL.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/CALayer.h"
#include "platform/ui/NSExtensionContext.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIVibrancyEffect.h"
#include "platform/ui/UIVisualEffectView.h"

#include <algorithm>

namespace {

constexpr const char* linkPrefix = "zorvanta://";
constexpr double tileCornerRadius = 13;
// The Today view gives a widget in its compact mode this height, whatever the widget asks for.
constexpr double compactRowHeight = 110;

}

std::shared_ptr<TodayViewController> TodayViewController::make()
{
    return std::shared_ptr<TodayViewController>(new TodayViewController);
}

TodayViewController::TodayViewController()
{
    bool isPad = UIDevice::currentDevice()->userInterfaceIdiom() == UIUserInterfaceIdiom::Pad;
    m_iconWidth = isPad ? 76 : 60;
    m_fontSize = isPad ? 14 : 13;
    setPreferredContentSize({ 0, m_iconWidth + 16 });
}

void TodayViewController::loadView()
{
    UIViewController::loadView();
    view()->setTintColor(UIColor::clearColor());
    for (const auto& caption : m_titles)
        m_buttonViews.push_back(addButtonViewWithText(caption));
}

void TodayViewController::viewWillLayoutSubviews() { arrangeButtonsWithWidgetSize(view()->bounds().size); }

void TodayViewController::viewWillTransitionToSize(CGSize size) { arrangeButtonsWithWidgetSize(size); }

void TodayViewController::arrangeButtonsWithWidgetSize(CGSize size)
{
    // Nothing is clamped: a width too narrow for the row gives a negative gap and overlapping tiles.
    double count = double(m_titles.size());
    double gap = (size.width - count * m_iconWidth) / (count + 1);
    double y = (compactRowHeight - m_iconWidth) / 2;
    for (size_t index = 0; index < m_buttonViews.size(); ++index) {
        auto& tile = m_buttonViews[index];
        double k = double(index + 1);
        CGRect frame = tile->frame();
        frame.origin = { k * gap + (k - 1) * m_iconWidth, y };
        tile->setFrame(frame);
    }
}

void TodayViewController::widgetPerformUpdateWithCompletionHandler(std::function<void(NCUpdateResult)> completion)
{
    if (completion)
        completion(NCUpdateResult::NewData);
}

UIEdgeInsets TodayViewController::widgetMarginInsetsForProposedMarginInsets(UIEdgeInsets) { return UIEdgeInsetsZero; }

std::shared_ptr<UIView> TodayViewController::addButtonViewWithText(const std::string& caption)
{
    CGRect square = CGRectMake(0, 0, m_iconWidth, m_iconWidth);
    auto container = UIView::make(square);
    container->layer().setCornerRadius(tileCornerRadius);
    container->setClipsToBounds(true);

    auto effectView = UIVisualEffectView::make(effect(), square);

    auto button = UIButton::make(effectView->frame());
    button->setBackgroundColor(UIColor::colorWithWhite(0.925, 1.0));
    button->setBackgroundImage(UIImage::imageNamed("transparent.png"), UIControlStateHighlighted);
    std::weak_ptr<TodayViewController> weakSelf = std::static_pointer_cast<TodayViewController>(shared_from_this());
    button->addTarget(
        [weakSelf](UIControl& sender, UIEvent*) {
            if (auto self = weakSelf.lock())
                self->buttonTapped(static_cast<const UIButton&>(sender));
        },
        UIControlEventTouchUpInside);
    m_buttons.push_back(button);

    auto label = UILabel::make(effectView->frame());
    label->setText(caption);
    label->setTextAlignment(NSTextAlignment::Center);
    label->setFont(font());
    // A tap anywhere on the tile, the caption included, reaches the button.
    label->setUserInteractionEnabled(false);

    effectView->contentView()->addSubview(button);
    container->addSubview(effectView);
    container->addSubview(label);
    view()->addSubview(container);
    return container;
}

std::shared_ptr<UIVisualEffect> TodayViewController::effect() const
{
    return UIVibrancyEffect::widgetPrimaryVibrancyEffect();
}

UIFont TodayViewController::font() const { return UIFont::boldSystemFontOfSize(m_fontSize); }

void TodayViewController::buttonTapped(const UIButton& button)
{
    auto found = std::find_if(
        m_buttons.begin(), m_buttons.end(), [&](const auto& candidate) { return candidate.get() == &button; });
    if (found == m_buttons.end())
        return;
    size_t index = size_t(found - m_buttons.begin());
    if (index >= m_commands.size())
        return;
    auto url = NSURL::URLWithString(linkPrefix + m_commands[index]);
    auto context = extensionContext();
    if (!url || !context) {
        NSLog("The widget has no way to open %s%s", linkPrefix, m_commands[index].c_str());
        return;
    }
    context->openURL(*url);
}
