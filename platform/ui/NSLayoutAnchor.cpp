#include "platform/ui/NSLayoutAnchor.h"

std::shared_ptr<NSLayoutConstraint> NSLayoutAnchor::constraint(
    NSLayoutRelation relation, const NSLayoutAnchor* other, double multiplier, double constant) const
{
    return NSLayoutConstraint::constraintWithItem(m_item, m_attribute, relation, other ? other->m_item : LayoutItem(),
        other ? other->m_attribute : NSLayoutAttribute::NotAnAttribute, multiplier, constant);
}

std::shared_ptr<NSLayoutConstraint> NSLayoutXAxisAnchor::constraintEqualToAnchor(
    const NSLayoutXAxisAnchor& other, double constant) const
{
    return constraint(NSLayoutRelation::Equal, &other, 1, constant);
}

std::shared_ptr<NSLayoutConstraint> NSLayoutXAxisAnchor::constraintGreaterThanOrEqualToAnchor(
    const NSLayoutXAxisAnchor& other, double constant) const
{
    return constraint(NSLayoutRelation::GreaterThanOrEqual, &other, 1, constant);
}

std::shared_ptr<NSLayoutConstraint> NSLayoutXAxisAnchor::constraintLessThanOrEqualToAnchor(
    const NSLayoutXAxisAnchor& other, double constant) const
{
    return constraint(NSLayoutRelation::LessThanOrEqual, &other, 1, constant);
}

std::shared_ptr<NSLayoutConstraint> NSLayoutYAxisAnchor::constraintEqualToAnchor(
    const NSLayoutYAxisAnchor& other, double constant) const
{
    return constraint(NSLayoutRelation::Equal, &other, 1, constant);
}

std::shared_ptr<NSLayoutConstraint> NSLayoutYAxisAnchor::constraintGreaterThanOrEqualToAnchor(
    const NSLayoutYAxisAnchor& other, double constant) const
{
    return constraint(NSLayoutRelation::GreaterThanOrEqual, &other, 1, constant);
}

std::shared_ptr<NSLayoutConstraint> NSLayoutYAxisAnchor::constraintLessThanOrEqualToAnchor(
    const NSLayoutYAxisAnchor& other, double constant) const
{
    return constraint(NSLayoutRelation::LessThanOrEqual, &other, 1, constant);
}

std::shared_ptr<NSLayoutConstraint> NSLayoutDimension::constraintEqualToAnchor(
    const NSLayoutDimension& other, double multiplier, double constant) const
{
    return constraint(NSLayoutRelation::Equal, &other, multiplier, constant);
}

std::shared_ptr<NSLayoutConstraint> NSLayoutDimension::constraintGreaterThanOrEqualToAnchor(
    const NSLayoutDimension& other, double multiplier, double constant) const
{
    return constraint(NSLayoutRelation::GreaterThanOrEqual, &other, multiplier, constant);
}

std::shared_ptr<NSLayoutConstraint> NSLayoutDimension::constraintLessThanOrEqualToAnchor(
    const NSLayoutDimension& other, double multiplier, double constant) const
{
    return constraint(NSLayoutRelation::LessThanOrEqual, &other, multiplier, constant);
}

std::shared_ptr<NSLayoutConstraint> NSLayoutDimension::constraintEqualToConstant(double constant) const
{
    return constraint(NSLayoutRelation::Equal, nullptr, 1, constant);
}

std::shared_ptr<NSLayoutConstraint> NSLayoutDimension::constraintGreaterThanOrEqualToConstant(double constant) const
{
    return constraint(NSLayoutRelation::GreaterThanOrEqual, nullptr, 1, constant);
}

std::shared_ptr<NSLayoutConstraint> NSLayoutDimension::constraintLessThanOrEqualToConstant(double constant) const
{
    return constraint(NSLayoutRelation::LessThanOrEqual, nullptr, 1, constant);
}
