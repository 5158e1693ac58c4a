#include "platform/ui/ProgressHUD.h"

#include "platform/foundation/NSTimer.h"
#include "platform/ui/CALayer.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITapGestureRecognizer.h"
#include "platform/ui/UIViewAnimation.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double boxPadding = 20;
constexpr double boxMinimumSide = 90;
constexpr double labelSpacing = 8;

}

std::shared_ptr<ProgressHUD> ProgressHUD::make(const std::shared_ptr<UIView>& view)
{
    return finishMaking(new ProgressHUD(view ? view->bounds() : CGRectZero));
}

ProgressHUD::ProgressHUD(CGRect frame)
    : UIView(frame)
{
}

ProgressHUD::~ProgressHUD()
{
    if (m_hideTimer)
        m_hideTimer->invalidate();
}

void ProgressHUD::didMake()
{
    UIView::didMake();
    setOpaque(false);
    setBackgroundColor(UIColor::clearColor());
    setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    setAlpha(0);

    m_box = UIView::make();
    m_box->setBackgroundColor(UIColor::colorWithWhite(0, 0.8));
    m_box->layer().setCornerRadius(10);
    m_box->setAccessibilityIdentifier("hud.box");
    addSubview(m_box);

    m_indicator = UIActivityIndicatorView::make(UIActivityIndicatorViewStyle::WhiteLarge);
    m_box->addSubview(m_indicator);

    m_label = UILabel::make();
    m_label->setFont(UIFont::boldSystemFontOfSize(16));
    m_label->setTextColor(UIColor::whiteColor());
    m_label->setTextAlignment(NSTextAlignment::Center);
    m_box->addSubview(m_label);

    updateIndicators();
}

std::shared_ptr<ProgressHUD> ProgressHUD::showHUDAddedTo(const std::shared_ptr<UIView>& view, bool animated)
{
    auto hud = make(view);
    hud->setRemoveFromSuperViewOnHide(true);
    if (view)
        view->addSubview(hud);
    hud->show(animated);
    return hud;
}

std::shared_ptr<ProgressHUD> ProgressHUD::HUDForView(const std::shared_ptr<UIView>& view)
{
    if (!view)
        return nullptr;
    auto subviews = view->subviews();
    for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) {
        if (auto hud = std::dynamic_pointer_cast<ProgressHUD>(*it))
            return hud;
    }
    return nullptr;
}

bool ProgressHUD::hideHUDForView(const std::shared_ptr<UIView>& view, bool animated)
{
    auto hud = HUDForView(view);
    if (!hud)
        return false;
    hud->setRemoveFromSuperViewOnHide(true);
    hud->hide(animated);
    return true;
}

void ProgressHUD::setMode(ProgressHUDMode mode)
{
    m_mode = mode;
    updateIndicators();
}

const std::string& ProgressHUD::labelText() const { return m_label->text(); }

void ProgressHUD::setLabelText(std::string text)
{
    m_label->setText(std::move(text));
    setNeedsLayout();
}

void ProgressHUD::setCustomView(std::shared_ptr<UIView> view)
{
    if (m_customView)
        m_customView->removeFromSuperview();
    m_customView = std::move(view);
    updateIndicators();
}

void ProgressHUD::updateIndicators()
{
    bool isIndeterminate = m_mode == ProgressHUDMode::Indeterminate;
    if (isIndeterminate)
        m_indicator->startAnimating();
    else
        m_indicator->stopAnimating();
    if (m_customView) {
        if (isIndeterminate)
            m_customView->removeFromSuperview();
        else
            m_box->addSubview(m_customView);
    }
    setNeedsLayout();
}

void ProgressHUD::setHidesWhenTapped(bool hides)
{
    m_hidesWhenTapped = hides;
    if (!hides || m_tapRecognizer)
        return;
    std::weak_ptr<ProgressHUD> weakThis = sharedAs<ProgressHUD>();
    m_tapRecognizer = UITapGestureRecognizer::make([weakThis](UIGestureRecognizer&) {
        auto hud = weakThis.lock();
        if (hud && hud->m_hidesWhenTapped)
            hud->hide(false);
    });
    addGestureRecognizer(m_tapRecognizer);
}

void ProgressHUD::show(bool animated)
{
    if (m_hideTimer) {
        m_hideTimer->invalidate();
        m_hideTimer = nullptr;
    }
    ++m_hideGeneration;
    m_isShown = true;
    setHidden(false);
    if (!animated) {
        setAlpha(1);
        return;
    }
    UIViewAnimation::animateWithDuration(fadeDuration, [this] { setAlpha(1); });
}

void ProgressHUD::hide(bool animated)
{
    if (m_hideTimer) {
        m_hideTimer->invalidate();
        m_hideTimer = nullptr;
    }
    if (!m_isShown)
        return;
    uint64_t generation = ++m_hideGeneration;
    if (!animated) {
        setAlpha(0);
        finishHiding();
        return;
    }
    // The box fades; whoever still holds the HUD keeps it alive until the fade ends.
    auto keepAlive = sharedAs<ProgressHUD>();
    UIViewAnimation::animateWithDuration(
        fadeDuration, [this] { setAlpha(0); },
        [keepAlive, generation](bool) {
            if (keepAlive->m_hideGeneration == generation && keepAlive->m_isShown)
                keepAlive->finishHiding();
        });
}

void ProgressHUD::hide(bool animated, NSTimeInterval afterDelay)
{
    if (m_hideTimer)
        m_hideTimer->invalidate();
    std::weak_ptr<ProgressHUD> weakThis = sharedAs<ProgressHUD>();
    m_hideTimer = NSTimer::scheduledTimer(std::max(0.0, afterDelay), false, [weakThis, animated](NSTimer&) {
        if (auto hud = weakThis.lock()) {
            hud->m_hideTimer = nullptr;
            hud->hide(animated);
        }
    });
}

void ProgressHUD::finishHiding()
{
    auto keepAlive = sharedAs<ProgressHUD>();
    m_isShown = false;
    m_indicator->stopAnimating();
    if (m_removeFromSuperViewOnHide)
        removeFromSuperview();
    else
        setHidden(true);
    if (auto completion = m_completionBlock)
        completion();
}

void ProgressHUD::layoutSubviews()
{
    UIView::layoutSubviews();
    CGRect area = bounds();
    std::shared_ptr<UIView> top
        = m_mode == ProgressHUDMode::Indeterminate ? std::shared_ptr<UIView>(m_indicator) : m_customView;
    CGSize topSize = top ? top->intrinsicContentSize() : CGSizeZero;
    if (top && (topSize.width < 0 || topSize.height < 0))
        topSize = top->bounds().size;
    bool hasLabel = !m_label->text().empty();
    m_label->setHidden(!hasLabel);
    CGSize labelSize = hasLabel ? m_label->sizeThatFits(CGSizeMake(area.size.width - 4 * boxPadding, 100)) : CGSizeZero;
    labelSize.width = std::min(labelSize.width, std::max(0.0, area.size.width - 4 * boxPadding));

    double contentWidth = std::max(topSize.width, labelSize.width);
    double contentHeight = topSize.height + (hasLabel && top ? labelSpacing : 0) + labelSize.height;
    double boxWidth = std::max(boxMinimumSide, contentWidth + 2 * boxPadding);
    double boxHeight = std::max(boxMinimumSide, contentHeight + 2 * boxPadding);
    m_box->setFrame(CGRectMake(std::round((area.size.width - boxWidth) / 2),
        std::round((area.size.height - boxHeight) / 2), boxWidth, boxHeight));

    double y = std::round((boxHeight - contentHeight) / 2);
    if (top) {
        top->setFrame(CGRectMake(std::round((boxWidth - topSize.width) / 2), y, topSize.width, topSize.height));
        y += topSize.height + (hasLabel ? labelSpacing : 0);
    }
    if (hasLabel)
        m_label->setFrame(
            CGRectMake(std::round((boxWidth - labelSize.width) / 2), y, labelSize.width, labelSize.height));
}
