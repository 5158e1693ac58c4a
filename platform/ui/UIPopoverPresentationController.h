#pragma once

#include "platform/graphics/CGRect.h"

#include <memory>
#include <optional>

class UIBarButtonItem;
class UIView;

// Where a sheet shown as a popover on a tablet points: a rectangle in a source view, or a bar button item. Alerts
// and the share sheet own one each; on a phone it is ignored. Main thread only.
class UIPopoverPresentationController {
public:
    static std::shared_ptr<UIPopoverPresentationController> make();

    std::shared_ptr<UIView> sourceView() const { return m_sourceView.lock(); }
    void setSourceView(const std::shared_ptr<UIView>& view) { m_sourceView = view; }
    // In the source view's coordinates; its bounds when never set.
    CGRect sourceRect() const;
    void setSourceRect(CGRect rect) { m_sourceRect = rect; }
    std::shared_ptr<UIBarButtonItem> barButtonItem() const { return m_barButtonItem.lock(); }
    void setBarButtonItem(const std::shared_ptr<UIBarButtonItem>& item) { m_barButtonItem = item; }

    // The anchor in the coordinates of `view`: the source rectangle, else the bar button item's view; nullopt
    // without either.
    std::optional<CGRect> anchorRectInView(const UIView& view) const;

private:
    UIPopoverPresentationController() = default;

    std::weak_ptr<UIView> m_sourceView;
    std::optional<CGRect> m_sourceRect;
    std::weak_ptr<UIBarButtonItem> m_barButtonItem;
};
