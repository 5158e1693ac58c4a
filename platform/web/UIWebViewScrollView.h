#pragma once

#include "platform/ui/UIScrollView.h"

#include <functional>
#include <memory>

// The scroll view of a web view. The page scrolls inside WebKit; this scroll view follows it: its content size and
// offset are the page's (in points, at the page's zoom; an offset of minus the top and left insets is the page's
// top left), its zoom scale is the page's zoom, and its delegate hears DidScroll and DidZoom when the page moves.
// Setting the offset here scrolls the page. Its content insets keep the page clear of bars laid over it: the host
// shows the page in the web view's bounds less the insets. Main thread only.
class UIWebViewScrollView : public UIScrollView {
public:
    static std::shared_ptr<UIWebViewScrollView> make(CGRect frame = CGRectZero);

    // For the web view: where the page now stands, in CSS pixels at the zoom.
    void followPage(CGPoint pageScroll, CGSize pageSize, double zoom);
    // For the web view: scrolls the page to a point in CSS pixels when the offset is set from outside.
    using PageScroller = std::function<void(CGPoint pageScroll)>;
    void setPageScroller(PageScroller scroller) { m_pageScroller = std::move(scroller); }

protected:
    explicit UIWebViewScrollView(CGRect frame);
    void contentOffsetDidChange() override;

private:
    PageScroller m_pageScroller;
    bool m_isFollowingPage { false };
};
