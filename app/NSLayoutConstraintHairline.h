#pragma once

#include "platform/ui/NSLayoutConstraint.h"

#include <memory>

// A constraint drawn in an interface file as one point that should be one device pixel: once loaded, a constant
// of 1 or -1 is divided by the main screen's scale, its sign kept. Other constants stay as they are.
class NSLayoutConstraintHairline : public NSLayoutConstraint {
public:
    // Null for what NSLayoutConstraint::constraintWithItem refuses.
    static std::shared_ptr<NSLayoutConstraintHairline> make(const LayoutItem& first, NSLayoutAttribute firstAttribute,
        NSLayoutRelation, const LayoutItem& second, NSLayoutAttribute secondAttribute, double multiplier,
        double constant);

    // What the interface-file loader calls once the constraint is set up.
    void awakeFromNib();

protected:
    using NSLayoutConstraint::NSLayoutConstraint;
};
