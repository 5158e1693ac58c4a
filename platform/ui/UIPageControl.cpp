#include "platform/ui/UIPageControl.h"

#include "platform/ui/CALayer.h"
#include "platform/ui/UITouch.h"

#include <algorithm>

std::shared_ptr<UIPageControl> UIPageControl::make(CGRect frame) { return finishMaking(new UIPageControl(frame)); }

UIPageControl::UIPageControl(CGRect frame)
    : UIControl(frame)
{
}

void UIPageControl::setNumberOfPages(int64_t count)
{
    m_numberOfPages = std::max<int64_t>(0, count);
    m_currentPage = std::clamp<int64_t>(m_currentPage, 0, std::max<int64_t>(0, m_numberOfPages - 1));
    rebuildDots();
    invalidateIntrinsicContentSize();
}

void UIPageControl::setCurrentPage(int64_t page)
{
    m_currentPage = std::clamp<int64_t>(page, 0, std::max<int64_t>(0, m_numberOfPages - 1));
    updateDots();
}

void UIPageControl::setHidesForSinglePage(bool hides)
{
    m_hidesForSinglePage = hides;
    rebuildDots();
}

UIColor UIPageControl::pageIndicatorTintColor() const
{
    return m_pageIndicatorTintColor.value_or(UIColor::colorWithWhite(1, 0.3));
}

void UIPageControl::setPageIndicatorTintColor(std::optional<UIColor> color)
{
    m_pageIndicatorTintColor = color;
    updateDots();
}

UIColor UIPageControl::currentPageIndicatorTintColor() const
{
    return m_currentPageIndicatorTintColor.value_or(UIColor::whiteColor());
}

void UIPageControl::setCurrentPageIndicatorTintColor(std::optional<UIColor> color)
{
    m_currentPageIndicatorTintColor = color;
    updateDots();
}

CGSize UIPageControl::sizeForNumberOfPages(int64_t count) const
{
    return CGSizeMake(pageWidth * double(std::max<int64_t>(0, count)), controlHeight);
}

CGSize UIPageControl::intrinsicContentSize() const { return sizeForNumberOfPages(m_numberOfPages); }

CGSize UIPageControl::sizeThatFits(CGSize) const { return intrinsicContentSize(); }

std::vector<std::shared_ptr<UIView>> UIPageControl::dotViews() const { return m_dots; }

void UIPageControl::rebuildDots()
{
    for (auto& dot : m_dots)
        dot->removeFromSuperview();
    m_dots.clear();
    if (!(m_hidesForSinglePage && m_numberOfPages <= 1)) {
        for (int64_t page = 0; page < m_numberOfPages; ++page) {
            auto dot = UIView::make(CGRectMake(0, 0, dotDiameter, dotDiameter));
            dot->setUserInteractionEnabled(false);
            dot->setOpaque(false);
            dot->layer().setCornerRadius(dotDiameter / 2);
            m_dots.push_back(dot);
            addSubview(dot);
        }
    }
    updateDots();
    setNeedsLayout();
}

void UIPageControl::updateDots()
{
    for (size_t page = 0; page < m_dots.size(); ++page) {
        bool isCurrent = int64_t(page) == m_currentPage;
        m_dots[page]->setBackgroundColor(isCurrent ? currentPageIndicatorTintColor() : pageIndicatorTintColor());
    }
}

void UIPageControl::layoutSubviews()
{
    UIControl::layoutSubviews();
    CGRect area = bounds();
    double rowWidth = pageWidth * double(m_dots.size());
    double left = CGRectGetMidX(area) - rowWidth / 2;
    for (size_t page = 0; page < m_dots.size(); ++page)
        m_dots[page]->setCenter({ left + pageWidth * (double(page) + 0.5), CGRectGetMidY(area) });
}

void UIPageControl::endTrackingWithTouch(UITouch* touch, UIEvent* event)
{
    if (!touch || m_numberOfPages == 0)
        return;
    CGPoint location = touch->locationInView(this);
    if (!CGRectContainsPoint(bounds(), location))
        return;
    int64_t page = m_currentPage + (location.x < CGRectGetMidX(bounds()) ? -1 : 1);
    page = std::clamp<int64_t>(page, 0, m_numberOfPages - 1);
    if (page == m_currentPage)
        return;
    setCurrentPage(page);
    sendActions(UIControlEventValueChanged, event);
}
