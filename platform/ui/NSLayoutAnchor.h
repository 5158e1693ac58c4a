#pragma once

#include "platform/ui/NSLayoutConstraint.h"

// One attribute of a view or layout guide, from which constraints are made without naming attributes:
// `a.leading().constraintEqualToAnchor(b.trailing(), 8)`. The three kinds below only pair with their own
// kind, so a horizontal position never meets a vertical one or a size. The constraints they make are not
// yet active. Plain values, cheap to copy; the item is held weakly.
class NSLayoutAnchor {
public:
    const LayoutItem& item() const { return m_item; }
    NSLayoutAttribute attribute() const { return m_attribute; }

protected:
    NSLayoutAnchor(LayoutItem item, NSLayoutAttribute attribute)
        : m_item(std::move(item))
        , m_attribute(attribute)
    {
    }

    std::shared_ptr<NSLayoutConstraint> constraint(
        NSLayoutRelation, const NSLayoutAnchor* other, double multiplier, double constant) const;

private:
    LayoutItem m_item;
    NSLayoutAttribute m_attribute;
};

// Left, right, leading, trailing and the horizontal center.
class NSLayoutXAxisAnchor : public NSLayoutAnchor {
public:
    static NSLayoutXAxisAnchor left(LayoutItem item) { return { std::move(item), NSLayoutAttribute::Left }; }
    static NSLayoutXAxisAnchor right(LayoutItem item) { return { std::move(item), NSLayoutAttribute::Right }; }
    static NSLayoutXAxisAnchor leading(LayoutItem item) { return { std::move(item), NSLayoutAttribute::Leading }; }
    static NSLayoutXAxisAnchor trailing(LayoutItem item) { return { std::move(item), NSLayoutAttribute::Trailing }; }
    static NSLayoutXAxisAnchor centerX(LayoutItem item) { return { std::move(item), NSLayoutAttribute::CenterX }; }

    // this = other + constant
    std::shared_ptr<NSLayoutConstraint> constraintEqualToAnchor(const NSLayoutXAxisAnchor&, double constant = 0) const;
    std::shared_ptr<NSLayoutConstraint> constraintGreaterThanOrEqualToAnchor(
        const NSLayoutXAxisAnchor&, double constant = 0) const;
    std::shared_ptr<NSLayoutConstraint> constraintLessThanOrEqualToAnchor(
        const NSLayoutXAxisAnchor&, double constant = 0) const;

private:
    NSLayoutXAxisAnchor(LayoutItem item, NSLayoutAttribute attribute)
        : NSLayoutAnchor(std::move(item), attribute)
    {
    }
};

// Top, bottom, the vertical center and the baselines.
class NSLayoutYAxisAnchor : public NSLayoutAnchor {
public:
    static NSLayoutYAxisAnchor top(LayoutItem item) { return { std::move(item), NSLayoutAttribute::Top }; }
    static NSLayoutYAxisAnchor bottom(LayoutItem item) { return { std::move(item), NSLayoutAttribute::Bottom }; }
    static NSLayoutYAxisAnchor centerY(LayoutItem item) { return { std::move(item), NSLayoutAttribute::CenterY }; }
    static NSLayoutYAxisAnchor firstBaseline(LayoutItem item)
    {
        return { std::move(item), NSLayoutAttribute::FirstBaseline };
    }
    static NSLayoutYAxisAnchor lastBaseline(LayoutItem item)
    {
        return { std::move(item), NSLayoutAttribute::LastBaseline };
    }

    std::shared_ptr<NSLayoutConstraint> constraintEqualToAnchor(const NSLayoutYAxisAnchor&, double constant = 0) const;
    std::shared_ptr<NSLayoutConstraint> constraintGreaterThanOrEqualToAnchor(
        const NSLayoutYAxisAnchor&, double constant = 0) const;
    std::shared_ptr<NSLayoutConstraint> constraintLessThanOrEqualToAnchor(
        const NSLayoutYAxisAnchor&, double constant = 0) const;

private:
    NSLayoutYAxisAnchor(LayoutItem item, NSLayoutAttribute attribute)
        : NSLayoutAnchor(std::move(item), attribute)
    {
    }
};

// Width and height, which may also be compared with a bare constant and scaled by a multiplier.
class NSLayoutDimension : public NSLayoutAnchor {
public:
    static NSLayoutDimension width(LayoutItem item) { return { std::move(item), NSLayoutAttribute::Width }; }
    static NSLayoutDimension height(LayoutItem item) { return { std::move(item), NSLayoutAttribute::Height }; }

    // this = other * multiplier + constant
    std::shared_ptr<NSLayoutConstraint> constraintEqualToAnchor(
        const NSLayoutDimension&, double multiplier = 1, double constant = 0) const;
    std::shared_ptr<NSLayoutConstraint> constraintGreaterThanOrEqualToAnchor(
        const NSLayoutDimension&, double multiplier = 1, double constant = 0) const;
    std::shared_ptr<NSLayoutConstraint> constraintLessThanOrEqualToAnchor(
        const NSLayoutDimension&, double multiplier = 1, double constant = 0) const;
    std::shared_ptr<NSLayoutConstraint> constraintEqualToConstant(double) const;
    std::shared_ptr<NSLayoutConstraint> constraintGreaterThanOrEqualToConstant(double) const;
    std::shared_ptr<NSLayoutConstraint> constraintLessThanOrEqualToConstant(double) const;

private:
    NSLayoutDimension(LayoutItem item, NSLayoutAttribute attribute)
        : NSLayoutAnchor(std::move(item), attribute)
    {
    }
};
