#pragma once

#include "platform/graphics/CGAffineTransform.h"
#include "platform/graphics/CGBitmapContext.h"
#include "platform/graphics/CGRect.h"
#include "platform/ui/Forward.h"
#include "platform/web/Forward.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class UIImage;

// Where a web view's live page goes on the screen, in screen points.
struct WebViewPlacement {
    std::shared_ptr<UIWebView> webView;
    // Where the web view's page area lies (its bounds less the scroll view's content insets), unclipped; the
    // bounding box when a transform turns or scales it.
    CGRect pageRect;
    // The part of pageRect that shows, inside every clipping ancestor and the screen.
    CGRect visibleRect;
    // Of the web view and all its ancestors.
    double alpha { 1 };
    // NO while a page that suppresses incremental rendering is still loading: the host shows no page then.
    bool showsPage { true };
};

// One picture of the screen in the parts a host puts on top of each other: the view tree of every shown window,
// the web views' live pages, and what the tree has above those pages.
struct HostFrame {
    // Every shown window, lowest level first; black where none is.
    std::shared_ptr<CGBitmapContext> base;
    // The views that come after the first shown web view in painting order and hold no web view themselves,
    // transparent elsewhere: alerts, sheets, the HUD, a page sliding over another. Null when no web view shows.
    std::shared_ptr<CGBitmapContext> overlay;
    // The web views that show, in painting order.
    std::vector<WebViewPlacement> webViews;
};

// Composes the frames the hosts show, from the windows of the application at their shown (animated) values, and
// tells whether anything changed since the last frame, so that a host draws only when there is something new.
// Main thread only.
class HostCompositor {
public:
    // Lays out every window, then composes a frame when anything shown has changed since the last one this
    // compositor made (or the size or scale did); nullopt otherwise.
    std::optional<HostFrame> composeIfChanged(CGSize screen, double scale);
    HostFrame compose(CGSize screen, double scale);
    int64_t framesComposed() const { return m_framesComposed; }

    // The screen in one picture, as a host shows it: the base, each shown page as `drawPage` draws it into its
    // visible rectangle (left as the tree drew it without one), then the overlay.
    static std::shared_ptr<UIImage> flatten(
        const HostFrame&, const std::function<void(CGBitmapContext&, const WebViewPlacement&)>& drawPage = {});

    // From a view's own coordinates to the screen's, at its shown values.
    static CGAffineTransform screenTransform(const UIView&);
    // The windows the application shows, lowest level first.
    static std::vector<std::shared_ptr<UIWindow>> shownWindows();

private:
    static uint64_t fingerprint(CGSize screen, double scale);

    std::optional<uint64_t> m_lastFingerprint;
    int64_t m_framesComposed { 0 };
};
