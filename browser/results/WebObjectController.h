#pragma once

#include "platform/graphics/CGRect.h"

#include <memory>

class ProgressView;
class Toolbar;
class UINavigationBar;
class WebObject;

// What a results page needs of the browser that shows it; the results browser adopts it. Main thread only.
class WebObjectController {
public:
    virtual ~WebObjectController() = default;

    // Whether this page is the one shown (identity).
    virtual bool isCurrentWeb(const WebObject&) const = 0;
    virtual void updateToolbar() = 0;
    // A new page drops the image download of the image menu.
    virtual void cancelImageDownloader() = 0;
    // The image menu, at a point of the page's web view (a 1 x 1 rectangle).
    virtual void showImageOptions(CGRect) = 0;
    // The navigation bar's progress bar; the current page drives it while it loads.
    virtual std::shared_ptr<ProgressView> progressView() const = 0;
    // The bottom toolbar, read for its height.
    virtual std::shared_ptr<Toolbar> toolbar() const = 0;
    // The navigation controller's bar, read for its frame; null without one.
    virtual std::shared_ptr<UINavigationBar> navigationBar() const = 0;
};
