#include "platform/ui/UIToolbar.h"

#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIScreen.h"

#include <algorithm>

std::shared_ptr<UIToolbar> UIToolbar::make(CGRect frame) { return finishMaking(new UIToolbar(frame)); }

UIToolbar::UIToolbar(CGRect frame)
    : UIView(frame)
{
}

void UIToolbar::didMake()
{
    UIView::didMake();
    setOpaque(false);
    m_backgroundView = UIView::make();
    m_backgroundView->setUserInteractionEnabled(false);
    m_backgroundView->setOpaque(false);
    m_hairlineView = UIView::make();
    m_hairlineView->setUserInteractionEnabled(false);
    m_hairlineView->setOpaque(false);
    addSubview(m_backgroundView);
    addSubview(m_hairlineView);
    updateBackground();
}

void UIToolbar::setItems(std::vector<std::shared_ptr<UIBarButtonItem>> items)
{
    for (auto& view : m_itemViews) {
        if (view->superview().get() == this)
            view->removeFromSuperview();
    }
    for (auto& item : m_items)
        item->setBar(nullptr);
    m_itemViews.clear();
    m_items = std::move(items);
    std::erase(m_items, nullptr);
    auto self = sharedAs<UIView>();
    for (auto& item : m_items) {
        item->setBar(self);
        if (auto view = item->view()) {
            m_itemViews.push_back(view);
            addSubview(view);
        }
    }
    setNeedsLayout();
}

void UIToolbar::setItems(std::vector<std::shared_ptr<UIBarButtonItem>> items, bool) { setItems(std::move(items)); }

void UIToolbar::setBarStyle(UIBarStyle style)
{
    m_barStyle = style;
    updateBackground();
}

void UIToolbar::setTranslucent(bool translucent)
{
    m_isTranslucent = translucent;
    updateBackground();
}

void UIToolbar::setBarTintColor(std::optional<UIColor> color)
{
    m_barTintColor = color;
    updateBackground();
}

void UIToolbar::setDelegate(const std::shared_ptr<UIToolbarDelegate>& delegate)
{
    m_delegate = delegate;
    setNeedsLayout();
}

UIBarPosition UIToolbar::barPosition()
{
    auto delegate = m_delegate.lock();
    return delegate ? delegate->positionForBar(*this) : UIBarPosition::Bottom;
}

UIColor UIToolbar::backgroundFill() const
{
    UIColor base = m_barTintColor.value_or(
        m_barStyle == UIBarStyle::Black ? UIColor::colorWithWhite(0.07) : UIColor::colorWithWhite(0.97));
    if (!m_isTranslucent)
        return base.colorWithAlphaComponent(1);
    return base.colorWithAlphaComponent(base.alpha * 0.85);
}

void UIToolbar::updateBackground()
{
    m_backgroundView->setBackgroundColor(backgroundFill());
    m_hairlineView->setBackgroundColor(
        m_barStyle == UIBarStyle::Black ? UIColor::colorWithWhite(1, 0.15) : UIColor::colorWithWhite(0, 0.3));
}

CGSize UIToolbar::sizeThatFits(CGSize) const { return CGSizeMake(bounds().size.width, barHeight); }

CGSize UIToolbar::intrinsicContentSize() const { return CGSizeMake(UIViewNoIntrinsicMetric, barHeight); }

void UIToolbar::layoutSubviews()
{
    UIView::layoutSubviews();
    CGSize size = bounds().size;
    double hairline = 1 / UIScreen::mainScreen()->scale();
    bool hairlineAtBottom = barPosition() == UIBarPosition::TopAttached;
    m_backgroundView->setFrame(CGRectMake(0, 0, size.width, size.height));
    m_hairlineView->setFrame(CGRectMake(0, hairlineAtBottom ? size.height - hairline : 0, size.width, hairline));

    struct Slot {
        std::shared_ptr<UIView> view;
        bool isCustom { false };
        bool isFlexible { false };
        double width { 0 };
    };
    std::vector<Slot> slots;
    double taken = 0;
    int flexibleCount = 0;
    bool previousIsView = false;
    for (auto& item : m_items) {
        Slot slot;
        if (item->isFlexibleSpace()) {
            slot.isFlexible = true;
            ++flexibleCount;
        } else if (item->isSpace()) {
            slot.width = item->width();
        } else if ((slot.view = item->view())) {
            slot.isCustom = item->customView() != nullptr;
            if (item->width() > 0)
                slot.width = item->width();
            else if (slot.isCustom)
                slot.width = slot.view->frame().size.width;
            else
                slot.width = slot.view->intrinsicContentSize().width;
            if (previousIsView)
                taken += itemSpacing;
        } else {
            continue;
        }
        previousIsView = slot.view != nullptr;
        taken += slot.width;
        slots.push_back(std::move(slot));
    }
    double leftOver = size.width - 2 * edgeMargin - taken;
    double flexibleShare = flexibleCount > 0 ? std::max(0.0, leftOver) / flexibleCount : 0;

    double x = edgeMargin;
    previousIsView = false;
    for (auto& slot : slots) {
        if (!slot.view) {
            x += slot.isFlexible ? flexibleShare : slot.width;
            previousIsView = false;
            continue;
        }
        if (previousIsView)
            x += itemSpacing;
        double height = slot.isCustom ? slot.view->frame().size.height : size.height;
        slot.view->setFrame(CGRectMake(x, (size.height - height) / 2, slot.width, height));
        x += slot.width;
        previousIsView = true;
    }
}
