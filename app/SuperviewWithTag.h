#pragma once

#include "platform/graphics/CGRect.h"

#include <cstdint>

class UIView;

// A view whose look changes once it knows where it is drawn: superviewWithTagConfigure() runs on it at its first
// drawing when it sits inside a view tagged 1002 (see superviewWithTagBeforeDrawRect).
class SuperviewWithTagConfigurable {
public:
    virtual ~SuperviewWithTagConfigurable() = default;
    virtual void superviewWithTagConfigure() = 0;
};

// Frame accessors that every view of the application can use, in points of the superview's coordinates. Each
// setter replaces one part of the frame and keeps the rest.
namespace SuperviewWithTag {

void setSize(UIView&, CGSize);
CGSize size(const UIView&);
void setOrigin(UIView&, CGPoint);
CGPoint origin(const UIView&);
void setWidth(UIView&, double);
double width(const UIView&);
void setHeight(UIView&, double);
double height(const UIView&);
void setX(UIView&, double);
double x(const UIView&);
void setY(UIView&, double);
double y(const UIView&);

// Replaces one field of the frame: 0 the width, 1 the height, 2 the x, 3 the y. Any other code changes nothing.
void change(UIView&, int field, double value);

// Exchanges two subviews of `view` in its subview order. Both must be subviews of `view`; otherwise nothing
// changes.
void exchangeSubview(UIView& view, const UIView& subview, const UIView& withSubview);

// The view itself when its tag is `tag` or more, else the nearest superview that has such a tag; null when none has.
// The view found stays owned by its tree.
UIView* superviewWithTagGreaterThan(UIView&, int64_t tag);
// Once per view, at its first drawing: a view still tagged 0 is tagged 1, and when the nearest view up the chain
// tagged 1000 or more is tagged exactly 1002, it is configured. Any other tag means the check has run already.
void superviewWithTagBeforeDrawRect(UIView&);
// The view's own configuration when it has one (SuperviewWithTagConfigurable); nothing for other views.
void superviewWithTagConfigure(UIView&);

}
