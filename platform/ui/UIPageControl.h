#pragma once

#include "platform/ui/UIControl.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// A row of dots, one per page, the current one highlighted. A tap on the left half of the dots goes one page back,
// on the right half one page forward, and sends ValueChanged when the page changed. Main thread only.
class UIPageControl : public UIControl {
public:
    // Each page takes this much width; the dots are this wide and the control this high.
    static constexpr double pageWidth = 16;
    static constexpr double dotDiameter = 7;
    static constexpr double controlHeight = 37;

    static std::shared_ptr<UIPageControl> make(CGRect frame = CGRectZero);

    int64_t numberOfPages() const { return m_numberOfPages; }
    // Never negative; the current page is kept within the new range.
    void setNumberOfPages(int64_t);
    int64_t currentPage() const { return m_currentPage; }
    // Clamped to the pages there are (0 when there are none).
    void setCurrentPage(int64_t);
    // With YES, no dot shows while there is one page or none.
    bool hidesForSinglePage() const { return m_hidesForSinglePage; }
    void setHidesForSinglePage(bool);
    UIColor pageIndicatorTintColor() const;
    void setPageIndicatorTintColor(std::optional<UIColor>);
    UIColor currentPageIndicatorTintColor() const;
    void setCurrentPageIndicatorTintColor(std::optional<UIColor>);

    CGSize sizeForNumberOfPages(int64_t) const;
    CGSize intrinsicContentSize() const override;
    CGSize sizeThatFits(CGSize) const override;
    void layoutSubviews() override;

    // The dots, front to back in page order; empty while hidden for a single page.
    std::vector<std::shared_ptr<UIView>> dotViews() const;

protected:
    explicit UIPageControl(CGRect frame);

    void endTrackingWithTouch(UITouch*, UIEvent*) override;

private:
    void rebuildDots();
    void updateDots();

    int64_t m_numberOfPages { 0 };
    int64_t m_currentPage { 0 };
    bool m_hidesForSinglePage { false };
    std::optional<UIColor> m_pageIndicatorTintColor;
    std::optional<UIColor> m_currentPageIndicatorTintColor;
    std::vector<std::shared_ptr<UIView>> m_dots;
};
