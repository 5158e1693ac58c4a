#pragma once

#include "platform/graphics/CGRect.h"

class UIView;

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

}
