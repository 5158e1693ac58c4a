#pragma once

#include "platform/ui/UIView.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class IndicatorView;
class NSLayoutConstraint;
class ProgressView;
class UIButton;
class UIScrollView;

// The results browser's title: one engine icon per page and under them the page indicator, which follows the
// pager's offset as the user swipes; a tap on an icon pages there. The pager is watched weakly and so is the
// browser, through the page-change call it hands in (its paging helper's changePage). invalidate() ends the
// observations and must run before the pager or the progress bar goes away. Main thread only.
class IconTitleView : public UIView {
public:
    static constexpr double iconHeight = 28;
    static constexpr double iconWidth = iconHeight + 24;
    static constexpr double iconTop = 8;
    static constexpr double trackGap = 5.5;
    static constexpr double trackHeight = 2.5;
    static constexpr double trackInset = 12;

    using ChangePage = std::function<void(int64_t page)>;
    // One icon per engine tag ("google" shows "google.png"), in page order.
    static std::shared_ptr<IconTitleView> make(const std::shared_ptr<UIScrollView>& pager, ChangePage,
        const std::shared_ptr<ProgressView>&, const std::vector<std::string>& engineTags);
    ~IconTitleView() override;

    void buildIndicatorWithProgressView(const std::shared_ptr<ProgressView>&);
    std::shared_ptr<UIButton> iconForImageNamed(const std::string& name);
    void createConstraints();
    // Moves the indicator to the pager's fractional page.
    void pagerDidScroll();
    void changePage(const UIButton& icon);
    void invalidate();

    std::shared_ptr<UIButton> firstIcon() const { return m_icons.empty() ? nullptr : m_icons.front(); }
    std::shared_ptr<UIScrollView> scrollView() const { return m_scrollView.lock(); }
    const std::vector<std::shared_ptr<UIButton>>& icons() const { return m_icons; }
    const std::shared_ptr<UIView>& indicatorBounds() const { return m_indicatorBounds; }
    const std::shared_ptr<IndicatorView>& indicator() const { return m_indicator; }
    const std::shared_ptr<NSLayoutConstraint>& indicatorLeftConstraint() const { return m_indicatorLeftConstraint; }
    const std::shared_ptr<NSLayoutConstraint>& buttonTopConstraint() const { return m_buttonTopConstraint; }
    const std::shared_ptr<NSLayoutConstraint>& buttonHeightConstraint() const { return m_buttonHeightConstraint; }
    const std::shared_ptr<NSLayoutConstraint>& indicatorBoundsTopConstraint() const
    {
        return m_indicatorBoundsTopConstraint;
    }

protected:
    IconTitleView();

private:
    std::weak_ptr<UIScrollView> m_scrollView;
    ChangePage m_changePage;
    uint64_t m_contentOffsetObservation { 0 };
    std::vector<std::shared_ptr<UIButton>> m_icons;
    std::shared_ptr<UIView> m_indicatorBounds;
    std::shared_ptr<IndicatorView> m_indicator;
    std::shared_ptr<NSLayoutConstraint> m_indicatorLeftConstraint;
    std::shared_ptr<NSLayoutConstraint> m_buttonTopConstraint;
    std::shared_ptr<NSLayoutConstraint> m_buttonHeightConstraint;
    std::shared_ptr<NSLayoutConstraint> m_indicatorBoundsTopConstraint;
};
