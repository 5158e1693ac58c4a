#include "platform/ui/UIPopoverPresentationController.h"

#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIView.h"

std::shared_ptr<UIPopoverPresentationController> UIPopoverPresentationController::make()
{
    return std::shared_ptr<UIPopoverPresentationController>(new UIPopoverPresentationController);
}

CGRect UIPopoverPresentationController::sourceRect() const
{
    if (m_sourceRect)
        return *m_sourceRect;
    auto view = m_sourceView.lock();
    return view ? view->bounds() : CGRectZero;
}

std::optional<CGRect> UIPopoverPresentationController::anchorRectInView(const UIView& view) const
{
    if (auto source = m_sourceView.lock())
        return view.convertRectFromView(sourceRect(), source.get());
    if (auto item = m_barButtonItem.lock()) {
        if (auto itemView = item->view())
            return view.convertRectFromView(itemView->bounds(), itemView.get());
    }
    return std::nullopt;
}
