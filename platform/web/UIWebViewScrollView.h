#pragma once

#include "platform/ui/UIScrollView.h"

#include <memory>

// The scroll view of a web view. The page scrolls inside WebKit; this scroll view follows it: its content size and
// offset are the page's (in points, at the page's zoom), its zoom scale is the page's zoom, and its delegate hears
// DidScroll and DidZoom when the page moves. Setting the offset or the zoom here moves the page. Its content insets
// keep the page clear of bars laid over it: the host shows the page in the web view's bounds less the insets.
// Main thread only.
class UIWebViewScrollView : public UIScrollView {
public:
    static std::shared_ptr<UIWebViewScrollView> make(CGRect frame = CGRectZero);

protected:
    explicit UIWebViewScrollView(CGRect frame);
};
