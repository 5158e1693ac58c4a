#include "app/SuperviewWithTag.h"

#include "platform/ui/UIView.h"

#include <algorithm>

namespace SuperviewWithTag {

void setSize(UIView& view, CGSize size)
{
    CGRect frame = view.frame();
    frame.size = size;
    view.setFrame(frame);
}

CGSize size(const UIView& view) { return view.frame().size; }

void setOrigin(UIView& view, CGPoint origin)
{
    CGRect frame = view.frame();
    frame.origin = origin;
    view.setFrame(frame);
}

CGPoint origin(const UIView& view) { return view.frame().origin; }

void setWidth(UIView& view, double width) { change(view, 0, width); }

double width(const UIView& view) { return view.frame().size.width; }

void setHeight(UIView& view, double height) { change(view, 1, height); }

double height(const UIView& view) { return view.frame().size.height; }

void setX(UIView& view, double x) { change(view, 2, x); }

double x(const UIView& view) { return view.frame().origin.x; }

void setY(UIView& view, double y) { change(view, 3, y); }

double y(const UIView& view) { return view.frame().origin.y; }

void change(UIView& view, int field, double value)
{
    CGRect frame = view.frame();
    switch (field) {
    case 0:
        frame.size.width = value;
        break;
    case 1:
        frame.size.height = value;
        break;
    case 2:
        frame.origin.x = value;
        break;
    case 3:
        frame.origin.y = value;
        break;
    default:
        return;
    }
    view.setFrame(frame);
}

void exchangeSubview(UIView& view, const UIView& subview, const UIView& withSubview)
{
    const auto& subviews = view.subviews();
    auto indexOf = [&](const UIView& wanted) -> int64_t {
        auto found = std::find_if(
            subviews.begin(), subviews.end(), [&](const auto& candidate) { return candidate.get() == &wanted; });
        return found == subviews.end() ? -1 : int64_t(found - subviews.begin());
    };
    int64_t first = indexOf(subview);
    int64_t second = indexOf(withSubview);
    if (first < 0 || second < 0)
        return;
    view.exchangeSubviewAtIndex(first, second);
}

UIView* superviewWithTagGreaterThan(UIView& view, int64_t tag)
{
    if (view.tag() >= tag)
        return &view;
    for (auto superview = view.superview(); superview; superview = superview->superview()) {
        if (superview->tag() >= tag)
            return superview.get();
    }
    return nullptr;
}

void superviewWithTagBeforeDrawRect(UIView& view)
{
    if (view.tag() != 0)
        return;
    view.setTag(1);
    UIView* marked = superviewWithTagGreaterThan(view, 1000);
    if (marked && marked->tag() == 1002)
        superviewWithTagConfigure(view);
}

void superviewWithTagConfigure(UIView& view)
{
    if (auto* configurable = dynamic_cast<SuperviewWithTagConfigurable*>(&view))
        configurable->superviewWithTagConfigure();
}

}
