#include "platform/ui/UILayoutGuide.h"

#include "platform/graphics/UIEdgeInsets.h"
#include "platform/ui/UIView.h"

std::shared_ptr<UILayoutGuide> UILayoutGuide::make() { return std::shared_ptr<UILayoutGuide>(new UILayoutGuide); }

std::shared_ptr<UILayoutGuide> UILayoutGuide::makeSafeAreaGuide(UIView& view)
{
    auto guide = make();
    guide->m_isSafeAreaGuide = true;
    guide->m_owningView = std::static_pointer_cast<UIView>(view.weak_from_this().lock());
    return guide;
}

void UILayoutGuide::setOwningView(const std::shared_ptr<UIView>& view)
{
    if (m_isSafeAreaGuide)
        return;
    m_owningView = view;
    if (view)
        view->setNeedsLayout();
}

CGRect UILayoutGuide::layoutFrame() const
{
    if (!m_isSafeAreaGuide)
        return m_layoutFrame;
    auto view = owningView();
    return view ? UIEdgeInsetsInsetRect(view->bounds(), view->safeAreaInsets()) : CGRectZero;
}
