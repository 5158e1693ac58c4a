#include "platform/ui/UIActivityIndicatorView.h"

#include "platform/foundation/NSTimer.h"
#include "platform/ui/CALayer.h"

#include <cmath>
#include <numbers>

namespace {

UIColor defaultColorForStyle(UIActivityIndicatorViewStyle style)
{
    return style == UIActivityIndicatorViewStyle::Gray ? UIColor::grayColor() : UIColor::whiteColor();
}

}

std::shared_ptr<UIActivityIndicatorView> UIActivityIndicatorView::make(UIActivityIndicatorViewStyle style)
{
    return finishMaking(new UIActivityIndicatorView(style));
}

UIActivityIndicatorView::UIActivityIndicatorView(UIActivityIndicatorViewStyle style)
    : UIView(CGRectZero)
    , m_style(style)
    , m_color(defaultColorForStyle(style))
{
}

UIActivityIndicatorView::~UIActivityIndicatorView()
{
    if (m_timer)
        m_timer->invalidate();
}

void UIActivityIndicatorView::didMake()
{
    UIView::didMake();
    setOpaque(false);
    setUserInteractionEnabled(false);
    setFrame(CGRectMake(0, 0, side(), side()));
    for (int i = 0; i < spokeCount; ++i) {
        auto spoke = UIView::make();
        spoke->setUserInteractionEnabled(false);
        spoke->setOpaque(false);
        m_spokes.push_back(spoke);
        addSubview(spoke);
    }
    updateSpokes();
    setHidden(m_hidesWhenStopped);
}

double UIActivityIndicatorView::side() const { return m_style == UIActivityIndicatorViewStyle::WhiteLarge ? 37 : 20; }

void UIActivityIndicatorView::setActivityIndicatorViewStyle(UIActivityIndicatorViewStyle style)
{
    m_style = style;
    m_color = defaultColorForStyle(style);
    CGPoint keptCenter = center();
    setBounds(CGRectMake(0, 0, side(), side()));
    setCenter(keptCenter);
    invalidateIntrinsicContentSize();
    updateSpokes();
}

void UIActivityIndicatorView::setColor(UIColor color)
{
    m_color = color;
    updateSpokes();
}

void UIActivityIndicatorView::setHidesWhenStopped(bool hides)
{
    m_hidesWhenStopped = hides;
    if (!m_isAnimating)
        setHidden(hides);
}

void UIActivityIndicatorView::startAnimating()
{
    if (m_isAnimating)
        return;
    m_isAnimating = true;
    setHidden(false);
    std::weak_ptr<UIActivityIndicatorView> weakThis = sharedAs<UIActivityIndicatorView>();
    m_timer = NSTimer::scheduledTimer(1.0 / spokeCount, true, [weakThis](NSTimer&) {
        if (auto indicator = weakThis.lock())
            indicator->step();
    });
}

void UIActivityIndicatorView::stopAnimating()
{
    if (!m_isAnimating)
        return;
    m_isAnimating = false;
    if (m_timer)
        m_timer->invalidate();
    m_timer = nullptr;
    if (m_hidesWhenStopped)
        setHidden(true);
}

void UIActivityIndicatorView::step()
{
    m_phase = (m_phase + 1) % spokeCount;
    updateSpokes();
}

CGSize UIActivityIndicatorView::intrinsicContentSize() const { return CGSizeMake(side(), side()); }

CGSize UIActivityIndicatorView::sizeThatFits(CGSize) const { return intrinsicContentSize(); }

void UIActivityIndicatorView::layoutSubviews()
{
    UIView::layoutSubviews();
    updateSpokes();
}

void UIActivityIndicatorView::updateSpokes()
{
    double s = side();
    double length = s * 0.28;
    double width = std::max(2.0, s * 0.09);
    double radius = s / 2 - length / 2;
    CGRect area = bounds();
    CGPoint middle { CGRectGetMidX(area), CGRectGetMidY(area) };
    for (int i = 0; i < spokeCount; ++i) {
        auto& spoke = m_spokes[i];
        double angle = 2 * std::numbers::pi * i / spokeCount;
        // The brightest spoke is followed, counter-clockwise, by a fading tail.
        int behind = (m_phase - i + spokeCount) % spokeCount;
        double alpha = 1.0 - 0.85 * behind / (spokeCount - 1);
        spoke->setTransform(CGAffineTransformIdentity);
        spoke->setBounds(CGRectMake(0, 0, width, length));
        spoke->setCenter({ middle.x + radius * std::sin(angle), middle.y - radius * std::cos(angle) });
        spoke->setTransform(CGAffineTransformMakeRotation(angle));
        spoke->layer().setCornerRadius(width / 2);
        spoke->setBackgroundColor(m_color.colorWithAlphaComponent(m_color.alpha * alpha));
    }
}
