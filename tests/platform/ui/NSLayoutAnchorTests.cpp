#include "platform/ui/NSLayoutAnchor.h"

#include "platform/ui/UILayoutGuide.h"
#include "platform/ui/UIView.h"

#include <gtest/gtest.h>

static void PrintTo(const CGRect& rect, std::ostream* out)
{
    *out << "(" << rect.origin.x << ", " << rect.origin.y << ", " << rect.size.width << ", " << rect.size.height << ")";
}

namespace {

using X = NSLayoutXAxisAnchor;
using Y = NSLayoutYAxisAnchor;
using D = NSLayoutDimension;

TEST(NSLayoutAnchor, MakesInactiveConstraintsOfItsAttributeAndRelation)
{
    auto a = UIView::make(), b = UIView::make();
    struct Case {
        std::shared_ptr<NSLayoutConstraint> constraint;
        NSLayoutAttribute first;
        NSLayoutRelation relation;
        NSLayoutAttribute second;
        double multiplier;
        double constant;
    };
    Case cases[] = {
        { X::leading(a).constraintEqualToAnchor(X::trailing(b), 8), NSLayoutAttribute::Leading, NSLayoutRelation::Equal,
            NSLayoutAttribute::Trailing, 1, 8 },
        { X::centerX(a).constraintGreaterThanOrEqualToAnchor(X::left(b)), NSLayoutAttribute::CenterX,
            NSLayoutRelation::GreaterThanOrEqual, NSLayoutAttribute::Left, 1, 0 },
        { Y::lastBaseline(a).constraintLessThanOrEqualToAnchor(Y::firstBaseline(b), -2),
            NSLayoutAttribute::LastBaseline, NSLayoutRelation::LessThanOrEqual, NSLayoutAttribute::FirstBaseline, 1,
            -2 },
        { D::width(a).constraintEqualToAnchor(D::height(b), 0.5, 3), NSLayoutAttribute::Width, NSLayoutRelation::Equal,
            NSLayoutAttribute::Height, 0.5, 3 },
        { D::height(a).constraintLessThanOrEqualToConstant(44), NSLayoutAttribute::Height,
            NSLayoutRelation::LessThanOrEqual, NSLayoutAttribute::NotAnAttribute, 1, 44 },
    };
    for (auto& c : cases) {
        ASSERT_NE(c.constraint, nullptr);
        EXPECT_EQ(c.constraint->firstItem().view(), a);
        EXPECT_EQ(c.constraint->firstAttribute(), c.first);
        EXPECT_EQ(c.constraint->relation(), c.relation);
        EXPECT_EQ(c.constraint->secondItem().view(), c.second == NSLayoutAttribute::NotAnAttribute ? nullptr : b);
        EXPECT_EQ(c.constraint->secondAttribute(), c.second);
        EXPECT_EQ(c.constraint->multiplier(), c.multiplier);
        EXPECT_EQ(c.constraint->constant(), c.constant);
        EXPECT_FALSE(c.constraint->isActive());
    }
}

TEST(NSLayoutAnchor, PlacesViewsAndGuides)
{
    auto root = UIView::make(CGRectMake(0, 0, 300, 200));
    auto a = UIView::make(), b = UIView::make();
    for (auto& view : { a, b }) {
        view->setTranslatesAutoresizingMaskIntoConstraints(false);
        root->addSubview(view);
    }
    // A guide owned by root holds the gap between a and b.
    auto gap = UILayoutGuide::make();
    gap->setOwningView(root);
    NSLayoutConstraint::activateConstraints({
        X::leading(a).constraintEqualToAnchor(X::leading(root), 10),
        Y::top(a).constraintEqualToAnchor(Y::top(root), 20),
        D::width(a).constraintEqualToConstant(50),
        D::height(a).constraintEqualToAnchor(D::width(a), 0.5),
        gap->leadingAnchor().constraintEqualToAnchor(X::trailing(a)),
        gap->trailingAnchor().constraintEqualToAnchor(X::leading(b)),
        gap->widthAnchor().constraintEqualToConstant(40),
        gap->topAnchor().constraintEqualToAnchor(Y::top(a)),
        gap->heightAnchor().constraintEqualToConstant(10),
        Y::top(b).constraintEqualToAnchor(Y::bottom(a), 5),
        D::width(b).constraintEqualToAnchor(gap->widthAnchor(), 2),
        D::height(b).constraintLessThanOrEqualToConstant(30),
        D::height(b).constraintGreaterThanOrEqualToConstant(30),
    });
    root->layoutIfNeeded();
    EXPECT_EQ(a->frame(), CGRectMake(10, 20, 50, 25));
    EXPECT_EQ(gap->layoutFrame(), CGRectMake(60, 20, 40, 10));
    EXPECT_EQ(b->frame(), CGRectMake(100, 50, 80, 30));
}

TEST(NSLayoutAnchor, ViewsHandOutTheirOwnAnchors)
{
    auto view = UIView::make();
    struct Case {
        NSLayoutAttribute attribute;
        NSLayoutAttribute expected;
    };
    const Case cases[] = {
        { view->leadingAnchor().constraintEqualToAnchor(view->trailingAnchor())->firstAttribute(),
            NSLayoutAttribute::Leading },
        { view->leftAnchor().constraintEqualToAnchor(view->rightAnchor())->secondAttribute(),
            NSLayoutAttribute::Right },
        { view->centerXAnchor().constraintEqualToAnchor(view->leftAnchor())->firstAttribute(),
            NSLayoutAttribute::CenterX },
        { view->topAnchor().constraintEqualToAnchor(view->bottomAnchor())->secondAttribute(),
            NSLayoutAttribute::Bottom },
        { view->centerYAnchor().constraintEqualToAnchor(view->firstBaselineAnchor())->secondAttribute(),
            NSLayoutAttribute::FirstBaseline },
        { view->lastBaselineAnchor().constraintEqualToAnchor(view->topAnchor())->firstAttribute(),
            NSLayoutAttribute::LastBaseline },
        { view->widthAnchor().constraintEqualToAnchor(view->heightAnchor())->secondAttribute(),
            NSLayoutAttribute::Height },
    };
    for (auto [attribute, expected] : cases)
        EXPECT_EQ(attribute, expected);
    EXPECT_EQ(view->widthAnchor().constraintEqualToConstant(5)->firstItem().view(), view);
}

}
