#include "browser/IconTitleView.h"

#include "app/ProgressView.h"
#include "browser/IndicatorView.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/NSLayoutConstraint.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UIScrollView.h"

#include <algorithm>
#include <cmath>

IconTitleView::IconTitleView()
    : UIView(CGRectZero)
{
}

IconTitleView::~IconTitleView() { invalidate(); }

std::shared_ptr<IconTitleView> IconTitleView::make(const std::shared_ptr<UIScrollView>& pager, ChangePage changePage,
    const std::shared_ptr<ProgressView>& progressView, const std::vector<std::string>& engineTags)
{
    auto view = finishMaking(new IconTitleView);
    view->setClipsToBounds(true);
    view->m_scrollView = pager;
    view->m_changePage = std::move(changePage);
    if (pager) {
        std::weak_ptr<IconTitleView> weakView = view;
        view->m_contentOffsetObservation = pager->addContentOffsetObserver([weakView](CGPoint) {
            if (auto view = weakView.lock())
                view->pagerDidScroll();
        });
    }
    view->buildIndicatorWithProgressView(progressView);
    for (const auto& tag : engineTags) {
        auto icon = view->iconForImageNamed(tag + ".png");
        std::weak_ptr<IconTitleView> weakView = view;
        icon->addTarget(
            [weakView](UIControl& sender, UIEvent*) {
                if (auto view = weakView.lock())
                    view->changePage(static_cast<UIButton&>(sender));
            },
            UIControlEventTouchUpInside);
        view->m_icons.push_back(icon);
    }
    // One engine: nothing to page to, so neither taps nor an indicator.
    if (view->m_icons.size() == 1) {
        view->m_icons.front()->setUserInteractionEnabled(false);
        view->m_indicator->setAlpha(0);
    }
    // The size its constraints give it, so that a navigation bar, which places its title view by its bounds, has it
    // at once.
    view->setFrame(CGRectMake(0, 0, iconWidth * view->m_icons.size(), iconTop + iconHeight + trackGap + trackHeight));
    view->createConstraints();
    return view;
}

void IconTitleView::buildIndicatorWithProgressView(const std::shared_ptr<ProgressView>& progressView)
{
    m_indicatorBounds = UIView::make();
    m_indicatorBounds->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_indicatorBounds->setClipsToBounds(true);
    addSubview(m_indicatorBounds);
    m_indicator = IndicatorView::make(progressView);
    m_indicatorBounds->addSubview(m_indicator);
}

std::shared_ptr<UIButton> IconTitleView::iconForImageNamed(const std::string& name)
{
    auto icon = UIButton::make();
    icon->setTranslatesAutoresizingMaskIntoConstraints(false);
    icon->imageView()->setTranslatesAutoresizingMaskIntoConstraints(false);
    icon->imageView()->setContentMode(UIViewContentMode::ScaleAspectFit);
    icon->setContentHorizontalAlignment(UIControlContentHorizontalAlignment::Fill);
    icon->setContentVerticalAlignment(UIControlContentVerticalAlignment::Fill);
    icon->setImage(UIImage::imageNamed(name), UIControlStateNormal);
    addSubview(icon);
    return icon;
}

void IconTitleView::createConstraints()
{
    std::vector<std::shared_ptr<NSLayoutConstraint>> constraints;
    auto first = firstIcon();
    if (first) {
        m_buttonHeightConstraint = first->heightAnchor().constraintEqualToConstant(iconHeight);
        m_buttonTopConstraint = first->topAnchor().constraintEqualToAnchor(topAnchor(), iconTop);
        constraints.push_back(m_buttonHeightConstraint);
        constraints.push_back(
            first->widthAnchor().constraintEqualToAnchor(first->heightAnchor(), 1, iconWidth - iconHeight));
        constraints.push_back(m_buttonTopConstraint);
        constraints.push_back(first->leadingAnchor().constraintEqualToAnchor(leadingAnchor()));
        for (size_t i = 1; i < m_icons.size(); ++i) {
            auto& icon = m_icons[i];
            auto& previous = m_icons[i - 1];
            constraints.push_back(icon->leadingAnchor().constraintEqualToAnchor(previous->trailingAnchor()));
            constraints.push_back(icon->widthAnchor().constraintEqualToAnchor(previous->widthAnchor()));
            constraints.push_back(icon->heightAnchor().constraintEqualToAnchor(previous->heightAnchor()));
            constraints.push_back(icon->topAnchor().constraintEqualToAnchor(previous->topAnchor()));
        }
        constraints.push_back(m_icons.back()->rightAnchor().constraintEqualToAnchor(rightAnchor()));

        m_indicatorBoundsTopConstraint
            = m_indicatorBounds->topAnchor().constraintEqualToAnchor(first->bottomAnchor(), trackGap);
        constraints.push_back(m_indicatorBoundsTopConstraint);
    }
    constraints.push_back(m_indicatorBounds->bottomAnchor().constraintEqualToAnchor(bottomAnchor()));
    constraints.push_back(m_indicatorBounds->heightAnchor().constraintEqualToConstant(trackHeight));
    constraints.push_back(m_indicatorBounds->leftAnchor().constraintEqualToAnchor(leftAnchor(), trackInset));
    constraints.push_back(m_indicatorBounds->rightAnchor().constraintEqualToAnchor(rightAnchor(), -trackInset));

    m_indicatorLeftConstraint
        = m_indicator->leadingAnchor().constraintEqualToAnchor(m_indicatorBounds->leadingAnchor());
    constraints.push_back(m_indicator->heightAnchor().constraintEqualToAnchor(m_indicatorBounds->heightAnchor()));
    constraints.push_back(m_indicator->topAnchor().constraintEqualToAnchor(m_indicatorBounds->topAnchor()));
    constraints.push_back(m_indicatorLeftConstraint);
    if (first)
        constraints.push_back(m_indicator->widthAnchor().constraintEqualToAnchor(first->heightAnchor()));

    auto& line = m_indicator->whiteOverlay();
    constraints.push_back(line->widthAnchor().constraintEqualToAnchor(m_indicator->widthAnchor()));
    constraints.push_back(line->heightAnchor().constraintEqualToAnchor(m_indicator->heightAnchor(), 1, -1));
    constraints.push_back(line->centerXAnchor().constraintEqualToAnchor(m_indicator->centerXAnchor()));
    constraints.push_back(line->centerYAnchor().constraintEqualToAnchor(m_indicator->centerYAnchor()));
    NSLayoutConstraint::activateConstraints(constraints);
}

void IconTitleView::pagerDidScroll()
{
    auto pager = m_scrollView.lock();
    auto first = firstIcon();
    if (!pager || !first)
        return;
    double page = pager->contentOffset().x / pager->bounds().size.width;
    // A pager without width has no pages yet.
    if (!std::isfinite(page))
        return;
    // Before the first layout pass the icon has no width yet; its constraints will give it iconWidth.
    double iconStep = first->bounds().size.width > 0 ? first->bounds().size.width : iconWidth;
    m_indicatorLeftConstraint->setConstant(page * iconStep);
}

void IconTitleView::changePage(const UIButton& icon)
{
    auto found = std::find_if(m_icons.begin(), m_icons.end(), [&](auto& each) { return each.get() == &icon; });
    if (found == m_icons.end())
        return;
    auto page = static_cast<int64_t>(found - m_icons.begin());
    if (m_changePage)
        m_changePage(page);
    auto pager = m_scrollView.lock();
    if (!pager)
        return;
    CGSize size = pager->bounds().size;
    pager->scrollRectToVisible(CGRectMake(size.width * page, pager->contentOffset().y, size.width, size.height), true);
}

void IconTitleView::invalidate()
{
    if (m_contentOffsetObservation) {
        if (auto pager = m_scrollView.lock())
            pager->removeContentOffsetObserver(m_contentOffsetObservation);
        m_contentOffsetObservation = 0;
    }
    if (m_indicator)
        m_indicator->invalidate();
}
