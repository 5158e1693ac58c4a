#include "app/Toolbar.h"

#include "app/App.h"
#include "platform/ui/NSLayoutConstraint.h"
#include "platform/ui/UILayoutGuide.h"
#include "platform/ui/UIViewAnimation.h"

std::shared_ptr<Toolbar> Toolbar::toolbarForView(const std::shared_ptr<UIView>& view)
{
    auto toolbar = finishMaking(new Toolbar(CGRectMake(0, 0, 44, 44)));
    toolbar->setTranslatesAutoresizingMaskIntoConstraints(false);
    view->addSubview(toolbar);
    LayoutItem bottomEdge = App::ios11() ? LayoutItem(view->safeAreaLayoutGuide()) : LayoutItem(view);
    toolbar->m_constraintY = NSLayoutConstraint::constraintWithItem(
        toolbar, NSLayoutAttribute::Bottom, NSLayoutRelation::Equal, bottomEdge, NSLayoutAttribute::Bottom, 1, 0);
    toolbar->m_constraintYHidden = NSLayoutConstraint::constraintWithItem(
        toolbar, NSLayoutAttribute::Top, NSLayoutRelation::Equal, view, NSLayoutAttribute::Bottom, 1, 1.0);
    toolbar->m_constraintY->setActive(true);
    view->addConstraints(NSLayoutConstraint::constraintsWithVisualFormat(
        "H:|[toolbar]|", NSLayoutFormatOptions(0), {}, { { "toolbar", toolbar } }));
    return toolbar;
}

void Toolbar::layoutSubviews() { UIToolbar::layoutSubviews(); }

void Toolbar::setHidden(bool hidden) { setHidden(hidden, false); }

void Toolbar::setHidden(bool hidden, bool animated)
{
    m_hidden = hidden;
    for (auto& constraint : { m_constraintY, m_constraintYHidden }) {
        if (constraint)
            constraint->setActive(false);
    }
    auto& active = hidden ? m_constraintYHidden : m_constraintY;
    if (active)
        active->setActive(true);
    if (!animated)
        return;
    if (auto host = superview())
        UIViewAnimation::animateWithDuration(0.2, [&] { host->layoutIfNeeded(); });
}
