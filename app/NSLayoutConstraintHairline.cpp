#include "app/NSLayoutConstraintHairline.h"

#include "platform/ui/UIScreen.h"

#include <cfloat>
#include <cmath>

std::shared_ptr<NSLayoutConstraintHairline> NSLayoutConstraintHairline::make(const LayoutItem& first,
    NSLayoutAttribute firstAttribute, NSLayoutRelation relation, const LayoutItem& second,
    NSLayoutAttribute secondAttribute, double multiplier, double constant)
{
    // The base factory holds the rules of what makes a usable constraint.
    if (!NSLayoutConstraint::constraintWithItem(
            first, firstAttribute, relation, second, secondAttribute, multiplier, constant))
        return nullptr;
    return std::shared_ptr<NSLayoutConstraintHairline>(
        new NSLayoutConstraintHairline(first, firstAttribute, relation, second, secondAttribute, multiplier, constant));
}

void NSLayoutConstraintHairline::awakeFromNib()
{
    if (std::fabs(std::fabs(constant()) - 1) < FLT_EPSILON)
        setConstant(constant() / UIScreen::mainScreen()->scale());
}
