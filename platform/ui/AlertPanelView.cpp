#include "platform/ui/AlertPanelView.h"

#include "platform/ui/UIButton.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITouch.h"

#include "platform/ui/CALayer.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double cornerRadius = 13;
constexpr double hairline = 0.5;
constexpr double sheetMargin = 8;
constexpr double headerPadding = 16;

UIColor panelColor() { return UIColor::colorWithWhite(0.97); }

bool hasText(const std::optional<std::string>& text) { return text && !text->empty(); }

}

std::shared_ptr<AlertPanelView> AlertPanelView::make(CGRect frame, AlertPanelStyle style,
    std::optional<std::string> title, std::optional<std::string> message, std::vector<AlertPanelButton> buttons)
{
    return finishMaking(new AlertPanelView(frame, style, std::move(title), std::move(message), std::move(buttons)));
}

AlertPanelView::AlertPanelView(CGRect frame, AlertPanelStyle style, std::optional<std::string> title,
    std::optional<std::string> message, std::vector<AlertPanelButton> buttons)
    : UIView(frame)
    , m_style(style)
    , m_title(std::move(title))
    , m_message(std::move(message))
    , m_buttonSpecs(std::move(buttons))
{
}

void AlertPanelView::didMake()
{
    UIView::didMake();
    setOpaque(false);
    setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    setBackgroundColor(m_style == AlertPanelStyle::Popover ? UIColor::clearColor() : UIColor::colorWithWhite(0, 0.4));

    // The group's own colour shows through the gaps between its parts as separator lines.
    auto makeGroup = [] {
        auto group = UIView::make();
        group->setBackgroundColor(UIColor::colorWithWhite(0.8));
        group->layer().setCornerRadius(cornerRadius);
        group->setClipsToBounds(true);
        return group;
    };
    m_panel = makeGroup();
    m_panel->setAccessibilityIdentifier("alert.panel");
    addSubview(m_panel);

    m_header = UIView::make();
    m_header->setBackgroundColor(panelColor());
    m_panel->addSubview(m_header);
    bool isAlert = m_style == AlertPanelStyle::Alert;
    if (hasText(m_title)) {
        m_titleLabel = UILabel::make();
        m_titleLabel->setText(*m_title);
        m_titleLabel->setFont(isAlert ? UIFont::boldSystemFontOfSize(17) : UIFont::boldSystemFontOfSize(13));
        m_titleLabel->setTextColor(isAlert ? UIColor::blackColor() : UIColor::grayColor());
        m_titleLabel->setTextAlignment(NSTextAlignment::Center);
        m_titleLabel->setNumberOfLines(0);
        m_header->addSubview(m_titleLabel);
    }
    if (hasText(m_message)) {
        m_messageLabel = UILabel::make();
        m_messageLabel->setText(*m_message);
        m_messageLabel->setFont(UIFont::systemFontOfSize(13));
        m_messageLabel->setTextColor(isAlert ? UIColor::blackColor() : UIColor::grayColor());
        m_messageLabel->setTextAlignment(NSTextAlignment::Center);
        m_messageLabel->setNumberOfLines(0);
        m_header->addSubview(m_messageLabel);
    }

    if (m_style == AlertPanelStyle::ActionSheet && cancelIndex()) {
        m_cancelGroup = makeGroup();
        addSubview(m_cancelGroup);
    }
    for (size_t index = 0; index < m_buttonSpecs.size(); ++index) {
        const auto& buttonDescription = m_buttonSpecs[index];
        auto button = UIButton::buttonWithType(UIButtonType::System);
        button->setTitle(buttonDescription.title, UIControlStateNormal);
        button->setAccessibilityLabel(buttonDescription.title);
        button->setBackgroundColor(panelColor());
        bool isCancel = buttonDescription.style == UIAlertActionStyle::Cancel;
        button->titleLabel()->setFont(UIFont::systemFontOfSize(
            m_style == AlertPanelStyle::Alert ? 17 : 20, isCancel ? UIFontWeightSemibold : UIFontWeightRegular));
        if (buttonDescription.style == UIAlertActionStyle::Destructive)
            button->setTitleColor(UIColor::redColor(), UIControlStateNormal);
        button->setEnabled(buttonDescription.isEnabled);
        button->addTarget(
            [this, index](UIControl&, UIEvent*) {
                if (m_buttonHandler)
                    m_buttonHandler(index);
            },
            UIControlEventTouchUpInside);
        if (isCancel && m_style == AlertPanelStyle::Popover)
            button->setHidden(true);
        (isCancel && m_cancelGroup ? m_cancelGroup : m_panel)->addSubview(button);
        m_buttons.push_back(std::move(button));
    }
    setNeedsLayout();
}

void AlertPanelView::setAnchorRect(CGRect rect)
{
    m_anchorRect = rect;
    setNeedsLayout();
}

std::optional<size_t> AlertPanelView::cancelIndex() const
{
    for (size_t index = 0; index < m_buttonSpecs.size(); ++index) {
        if (m_buttonSpecs[index].style == UIAlertActionStyle::Cancel)
            return index;
    }
    return std::nullopt;
}

double AlertPanelView::buttonHeight() const { return m_style == AlertPanelStyle::Alert ? 44 : 57; }

double AlertPanelView::layOutGroup(double width, bool withHeader, const std::vector<size_t>& order)
{
    double y = 0;
    bool hasHeader = withHeader && (m_titleLabel || m_messageLabel);
    m_header->setHidden(!hasHeader);
    if (hasHeader) {
        double textWidth = width - 2 * headerPadding;
        double textY = headerPadding;
        for (auto* label : { m_titleLabel.get(), m_messageLabel.get() }) {
            if (!label)
                continue;
            if (label == m_messageLabel.get() && m_titleLabel)
                textY += 4;
            auto size = label->sizeThatFits(CGSizeMake(textWidth, 10000));
            label->setFrame(CGRectMake(headerPadding, textY, textWidth, size.height));
            textY += size.height;
        }
        m_header->setFrame(CGRectMake(0, 0, width, textY + headerPadding));
        y = textY + headerPadding;
    }

    bool sideBySide = m_style == AlertPanelStyle::Alert && order.size() == 2;
    if (sideBySide) {
        if (y > 0)
            y += hairline;
        double half = (width - hairline) / 2;
        m_buttons[order[0]]->setFrame(CGRectMake(0, y, half, buttonHeight()));
        m_buttons[order[1]]->setFrame(CGRectMake(half + hairline, y, width - half - hairline, buttonHeight()));
        return y + buttonHeight();
    }
    for (size_t index : order) {
        if (y > 0)
            y += hairline;
        m_buttons[index]->setFrame(CGRectMake(0, y, width, buttonHeight()));
        y += buttonHeight();
    }
    return y;
}

void AlertPanelView::layoutSubviews()
{
    UIView::layoutSubviews();
    auto cancel = cancelIndex();
    std::vector<size_t> order;
    for (size_t index = 0; index < m_buttons.size(); ++index) {
        if (index != cancel)
            order.push_back(index);
    }
    CGRect area = bounds();
    auto insets = safeAreaInsets();

    switch (m_style) {
    case AlertPanelStyle::Alert: {
        // Two buttons stand side by side with the cancel button on the left; more go in a column, cancel last.
        if (cancel) {
            if (order.size() == 1)
                order.insert(order.begin(), *cancel);
            else
                order.push_back(*cancel);
        }
        double height = layOutGroup(alertWidth, true, order);
        m_panel->setFrame(CGRectMake(std::round((area.size.width - alertWidth) / 2),
            std::round((area.size.height - height) / 2), alertWidth, height));
        break;
    }
    case AlertPanelStyle::ActionSheet: {
        double width = std::min(area.size.width - 2 * sheetMargin, 400.0);
        double x = std::round((area.size.width - width) / 2);
        double bottom = area.size.height - std::max(insets.bottom, sheetMargin);
        if (m_cancelGroup) {
            m_buttons[*cancel]->setFrame(CGRectMake(0, 0, width, buttonHeight()));
            m_cancelGroup->setFrame(CGRectMake(x, bottom - buttonHeight(), width, buttonHeight()));
            bottom -= buttonHeight() + sheetMargin;
        }
        double height = layOutGroup(width, true, order);
        m_panel->setFrame(CGRectMake(x, bottom - height, width, height));
        m_panel->setHidden(height == 0);
        break;
    }
    case AlertPanelStyle::Popover: {
        double height = layOutGroup(popoverWidth, true, order);
        CGRect anchor = m_anchorRect.value_or(CGRectMake(area.size.width / 2, area.size.height / 2, 0, 0));
        double x = anchor.origin.x + anchor.size.width / 2 - popoverWidth / 2;
        x = std::clamp(x, sheetMargin, std::max(sheetMargin, area.size.width - popoverWidth - sheetMargin));
        // Below the anchor when it fits there, else above it.
        double y = anchor.origin.y + anchor.size.height + sheetMargin;
        if (y + height > area.size.height - insets.bottom)
            y = std::max(insets.top, anchor.origin.y - sheetMargin - height);
        m_panel->setFrame(CGRectMake(x, y, popoverWidth, height));
        break;
    }
    }
}

void AlertPanelView::touchesEnded(const UITouchSet& touches, UIEvent* event)
{
    // Taps outside the panel end here and go no further up the chain.
    (void)touches;
    (void)event;
    if (m_style == AlertPanelStyle::Popover && m_outsideTapHandler)
        m_outsideTapHandler();
}
