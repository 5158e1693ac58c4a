#include "platform/ui/UINavigationBar.h"

#include "platform/ui/CAAnimation.h"
#include "platform/ui/CADisplayLink.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationBarDelegate.h"
#include "platform/ui/UINavigationItem.h"

#include <algorithm>
#include <cmath>

// The back button. Its class name is what code that looks for the bar's back button by name finds.
class UINavigationItemButtonView : public UIButton {
public:
    static std::shared_ptr<UINavigationItemButtonView> make() { return finishMaking(new UINavigationItemButtonView); }

protected:
    UINavigationItemButtonView()
        : UIButton(UIButtonType::System, CGRectZero)
    {
    }
};

namespace {

constexpr double edgeMargin = 8;
constexpr double itemSpacing = 8;

}

std::shared_ptr<UINavigationBar> UINavigationBar::make(CGRect frame)
{
    return finishMaking(new UINavigationBar(frame));
}

UINavigationBar::UINavigationBar(CGRect frame)
    : UIView(frame)
{
}

UINavigationBar::~UINavigationBar()
{
    if (m_transition && m_transition->clock)
        m_transition->clock->invalidate();
}

void UINavigationBar::didMake()
{
    UIView::didMake();
    m_backgroundView = UIView::make();
    m_backgroundView->setUserInteractionEnabled(false);
    addSubview(m_backgroundView);
    m_hairlineView = UIView::make();
    m_hairlineView->setUserInteractionEnabled(false);
    addSubview(m_hairlineView);
    updateBackground();
}

std::vector<std::shared_ptr<UIView>> UINavigationBar::Content::allViews() const
{
    std::vector<std::shared_ptr<UIView>> views;
    if (backButton)
        views.push_back(backButton);
    if (titleView)
        views.push_back(titleView);
    else if (titleLabel)
        views.push_back(titleLabel);
    views.insert(views.end(), leftViews.begin(), leftViews.end());
    views.insert(views.end(), rightViews.begin(), rightViews.end());
    return views;
}

std::shared_ptr<UINavigationItem> UINavigationBar::topItem() const
{
    return m_items.empty() ? nullptr : m_items.back();
}

std::shared_ptr<UINavigationItem> UINavigationBar::backItem() const
{
    return m_items.size() < 2 ? nullptr : m_items[m_items.size() - 2];
}

void UINavigationBar::setItems(std::vector<std::shared_ptr<UINavigationItem>> items, bool animated)
{
    if (m_transition)
        endItemTransition(true);
    if (!animated || items.empty() || m_items.empty()) {
        m_items = std::move(items);
        rebuildContent();
        return;
    }
    bool isPush = items.size() >= m_items.size();
    beginItemTransition(std::move(items), isPush, true);
}

void UINavigationBar::pushNavigationItem(const std::shared_ptr<UINavigationItem>& item, bool animated)
{
    if (!item)
        return;
    auto items = m_items;
    items.push_back(item);
    setItems(std::move(items), animated);
}

std::shared_ptr<UINavigationItem> UINavigationBar::popNavigationItemAnimated(bool animated)
{
    if (m_items.size() < 2)
        return nullptr;
    auto items = m_items;
    auto popped = items.back();
    items.pop_back();
    setItems(std::move(items), animated);
    return popped;
}

std::string UINavigationBar::backButtonTitle() const
{
    auto top = topItem();
    auto below = backItem();
    if (!top || !below || top->hidesBackButton() || top->leftBarButtonItem())
        return {};
    if (auto back = below->backBarButtonItem())
        return back->title();
    return below->title().empty() ? "Back" : below->title();
}

std::shared_ptr<UIButton> UINavigationBar::backButton() const { return m_current.backButton; }

void UINavigationBar::performBack()
{
    if (m_transition || !m_current.backButton)
        return;
    auto item = topItem();
    if (!item)
        return;
    auto keep = sharedAs<UINavigationBar>();
    auto delegate = m_delegate.lock();
    if (delegate && !delegate->navigationBarShouldPopItem(*this, *item))
        return;
    if (popNavigationItemAnimated(true) && delegate)
        delegate->navigationBarDidPopItem(*this, *item);
}

UINavigationBar::Content UINavigationBar::makeContent(
    const std::shared_ptr<UINavigationItem>& item, const std::shared_ptr<UINavigationItem>& below)
{
    Content content;
    content.item = item;
    if (!item)
        return content;
    if (below && !item->hidesBackButton() && !item->leftBarButtonItem()) {
        auto button = UINavigationItemButtonView::make();
        std::string title = below->backBarButtonItem() ? below->backBarButtonItem()->title()
                                                       : (below->title().empty() ? "Back" : below->title());
        button->setTitle("\u2039 " + title, UIControlStateNormal);
        button->setAccessibilityIdentifier("Back");
        std::weak_ptr<UINavigationBar> weakSelf = sharedAs<UINavigationBar>();
        button->addTarget(
            [weakSelf](UIControl&, UIEvent*) {
                if (auto self = weakSelf.lock())
                    self->performBack();
            },
            UIControlEventTouchUpInside);
        content.backButton = button;
    }
    if (item->titleView()) {
        content.titleView = item->titleView();
    } else {
        auto label = UILabel::make();
        label->setText(item->title());
        label->setFont(UIFont::boldSystemFontOfSize(17));
        label->setTextColor(m_barStyle == UIBarStyle::Black ? UIColor::whiteColor() : UIColor::blackColor());
        label->setTextAlignment(NSTextAlignment::Center);
        content.titleLabel = label;
    }
    for (auto& barItem : item->leftBarButtonItems()) {
        barItem->setBar(sharedAs<UIView>());
        if (auto view = barItem->view())
            content.leftViews.push_back(view);
    }
    for (auto& barItem : item->rightBarButtonItems()) {
        barItem->setBar(sharedAs<UIView>());
        if (auto view = barItem->view())
            content.rightViews.push_back(view);
    }
    for (auto& view : content.allViews())
        addSubview(view);
    return content;
}

void UINavigationBar::removeContent(Content& content, const Content& keeping)
{
    // Two items may show the same bar button item, whose view then belongs to both contents.
    auto kept = keeping.allViews();
    for (auto& view : content.allViews()) {
        if (view->superview().get() == this && std::find(kept.begin(), kept.end(), view) == kept.end())
            view->removeFromSuperview();
    }
    content = Content();
}

void UINavigationBar::watchItems()
{
    std::weak_ptr<UINavigationBar> weakSelf = sharedAs<UINavigationBar>();
    for (auto& item : m_items) {
        item->setChangeHandler([weakSelf] {
            if (auto self = weakSelf.lock(); self && !self->m_transition)
                self->rebuildContent();
        });
    }
}

void UINavigationBar::rebuildContent()
{
    removeContent(m_current);
    m_current = makeContent(topItem(), backItem());
    watchItems();
    setNeedsLayout();
}

void UINavigationBar::beginItemTransition(
    std::vector<std::shared_ptr<UINavigationItem>> items, bool isPush, bool followsClock)
{
    if (m_transition)
        endItemTransition(true);
    Transition transition;
    transition.oldItems = std::move(m_items);
    transition.oldContent = std::move(m_current);
    transition.isPush = isPush;
    m_items = std::move(items);
    m_current = makeContent(topItem(), backItem());
    watchItems();
    if (followsClock) {
        std::weak_ptr<UINavigationBar> weakSelf = sharedAs<UINavigationBar>();
        transition.startTime = CACurrentMediaTime();
        transition.clock = CADisplayLink::make([weakSelf](CADisplayLink& link) {
            if (auto self = weakSelf.lock())
                self->clockDidTick(link.timestamp());
        });
        transition.clock->addToRunLoop(NSRunLoop::main());
    }
    m_transition = std::move(transition);
    setNeedsLayout();
    layoutIfNeeded();
}

void UINavigationBar::clockDidTick(NSTimeInterval timestamp)
{
    if (!m_transition)
        return;
    double progress = std::clamp((timestamp - m_transition->startTime) / itemTransitionDuration, 0.0, 1.0);
    m_transition->progress = progress;
    if (progress >= 1) {
        endItemTransition(true);
        return;
    }
    setNeedsLayout();
    layoutIfNeeded();
}

void UINavigationBar::setItemTransitionProgress(double progress)
{
    if (!m_transition)
        return;
    // A reported percent takes over from the bar's own clock.
    if (m_transition->clock) {
        m_transition->clock->invalidate();
        m_transition->clock = nullptr;
    }
    m_transition->progress = std::clamp(progress, 0.0, 1.0);
    setNeedsLayout();
    layoutIfNeeded();
}

void UINavigationBar::finishItemTransition() { endItemTransition(true); }

void UINavigationBar::cancelItemTransition() { endItemTransition(false); }

void UINavigationBar::endItemTransition(bool keepsNewItems)
{
    if (!m_transition)
        return;
    auto transition = std::move(*m_transition);
    m_transition.reset();
    if (transition.clock)
        transition.clock->invalidate();
    if (keepsNewItems) {
        removeContent(transition.oldContent, m_current);
    } else {
        removeContent(m_current, transition.oldContent);
        m_items = std::move(transition.oldItems);
        m_current = std::move(transition.oldContent);
        watchItems();
    }
    for (auto& view : m_current.allViews())
        view->setAlpha(1);
    setNeedsLayout();
    layoutIfNeeded();
}

void UINavigationBar::setBarStyle(UIBarStyle style)
{
    m_barStyle = style;
    updateBackground();
    if (!m_transition)
        rebuildContent();
}

void UINavigationBar::setTranslucent(bool translucent)
{
    m_isTranslucent = translucent;
    updateBackground();
}

void UINavigationBar::setBarTintColor(std::optional<UIColor> color)
{
    m_barTintColor = color;
    updateBackground();
}

void UINavigationBar::updateBackground()
{
    UIColor base = m_barTintColor.value_or(
        m_barStyle == UIBarStyle::Black ? UIColor::colorWithWhite(0.07) : UIColor::colorWithWhite(0.97));
    m_backgroundView->setBackgroundColor(m_isTranslucent ? base.colorWithAlphaComponent(base.alpha * 0.85) : base);
    m_hairlineView->setBackgroundColor(
        m_barStyle == UIBarStyle::Black ? UIColor::colorWithWhite(1, 0.15) : UIColor::colorWithWhite(0, 0.3));
}

void UINavigationBar::tintColorDidChange()
{
    UIView::tintColorDidChange();
    setNeedsLayout();
}

CGSize UINavigationBar::sizeThatFits(CGSize) const { return CGSizeMake(bounds().size.width, barHeight); }

CGSize UINavigationBar::intrinsicContentSize() const { return CGSizeMake(UIViewNoIntrinsicMetric, barHeight); }

void UINavigationBar::layoutContent(const Content& content, double offset, double alpha)
{
    CGSize size = bounds().size;
    auto place = [&](const std::shared_ptr<UIView>& view, double x, CGSize fitted) {
        double height = std::min(fitted.height, size.height);
        view->setFrame(CGRectMake(x + offset, std::round((size.height - height) / 2), fitted.width, height));
        view->setAlpha(alpha);
    };
    CGSize available = CGSizeMake(size.width / 2, size.height);
    double left = edgeMargin;
    if (content.backButton) {
        CGSize fitted = content.backButton->sizeThatFits(available);
        place(content.backButton, left, fitted);
        left += fitted.width + itemSpacing;
    }
    for (auto& view : content.leftViews) {
        CGSize fitted = view->sizeThatFits(available);
        place(view, left, fitted);
        left += fitted.width + itemSpacing;
    }
    double right = size.width - edgeMargin;
    for (auto& view : content.rightViews) {
        CGSize fitted = view->sizeThatFits(available);
        right -= fitted.width;
        place(view, right, fitted);
        right -= itemSpacing;
    }
    auto title = content.titleView ? content.titleView : std::static_pointer_cast<UIView>(content.titleLabel);
    if (!title)
        return;
    CGSize fitted = content.titleView ? content.titleView->bounds().size : title->sizeThatFits(available);
    double width = std::min(fitted.width, std::max(0.0, right - left));
    double x = std::clamp((size.width - width) / 2, left, std::max(left, right - width));
    place(title, x, CGSizeMake(width, fitted.height));
}

void UINavigationBar::layoutSubviews()
{
    UIView::layoutSubviews();
    CGSize size = bounds().size;
    // The background reaches up under the status bar when the bar stands below it.
    double above = std::max(0.0, frame().origin.y);
    m_backgroundView->setFrame(CGRectMake(0, -above, size.width, size.height + above));
    m_hairlineView->setFrame(CGRectMake(0, size.height, size.width, 0.5));
    if (!m_transition) {
        layoutContent(m_current, 0, 1);
        return;
    }
    double progress = m_transition->progress;
    double shift = size.width / 2 * (m_transition->isPush ? 1 : -1);
    layoutContent(m_transition->oldContent, -progress * shift, 1 - progress);
    layoutContent(m_current, (1 - progress) * shift, progress);
}
