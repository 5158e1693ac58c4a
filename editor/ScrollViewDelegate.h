#pragma once

#include "platform/ui/UIScrollViewDelegate.h"

#include <cstdint>
#include <functional>
#include <memory>

class PagedViewController;

// The pager's delegate for a PagedViewController: notices when the pager has settled on another page after a drag
// (or is sent there by changePage()), then tells the controller which page is current, which to prepare ahead, which
// to drop behind, and, once the pager is at rest, which page went out of view. Holds its controller weakly; the
// controller owns it. Main thread only.
class ScrollViewDelegate : public UIScrollViewDelegate, public std::enable_shared_from_this<ScrollViewDelegate> {
public:
    static std::shared_ptr<ScrollViewDelegate> make(const std::shared_ptr<PagedViewController>&);

    void scrollViewDidEndDecelerating(UIScrollView&) override;
    void scrollViewDidEndScrollingAnimation(UIScrollView&) override;
    void scrollViewDidScroll(UIScrollView&) override;
    void scrollViewWillBeginDragging(UIScrollView&) override;
    void scrollViewDidEndDraggingWillDecelerate(UIScrollView&, bool decelerate) override;

    void changePage(int64_t page);
    // Zero while the pager has no width or no content.
    int64_t numberOfPages() const;
    bool isPageInBounds(int64_t page) const;

    bool monitorPageChange() const { return m_monitorPageChange; }
    void setMonitorPageChange(bool monitor) { m_monitorPageChange = monitor; }
    const std::function<void()>& blockToRunOnDidEndDecelerating() const { return m_blockToRunOnDidEndDecelerating; }
    void setBlockToRunOnDidEndDecelerating(std::function<void()> block)
    {
        m_blockToRunOnDidEndDecelerating = std::move(block);
    }
    std::shared_ptr<PagedViewController> controller() const { return m_controller.lock(); }
    void setController(const std::shared_ptr<PagedViewController>& controller) { m_controller = controller; }

protected:
    ScrollViewDelegate() = default;

private:
    void runPendingBlock();

    bool m_monitorPageChange { false };
    std::function<void()> m_blockToRunOnDidEndDecelerating;
    std::weak_ptr<PagedViewController> m_controller;
};
