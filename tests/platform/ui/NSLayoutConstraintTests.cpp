#include "platform/ui/NSLayoutConstraint.h"

#include "platform/foundation/NSLog.h"
#include "platform/ui/UIView.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Attribute = NSLayoutAttribute;
using Relation = NSLayoutRelation;

// root
//   left
//     leftChild
//   right
class NSLayoutConstraintTest : public testing::Test {
protected:
    void SetUp() override
    {
        for (auto& view : { left, right, leftChild })
            view->setTranslatesAutoresizingMaskIntoConstraints(false);
        root->addSubview(left);
        root->addSubview(right);
        left->addSubview(leftChild);
    }

    static std::shared_ptr<NSLayoutConstraint> make(const std::shared_ptr<UIView>& first, Attribute firstAttribute,
        const std::shared_ptr<UIView>& second, Attribute secondAttribute, double constant = 0)
    {
        return NSLayoutConstraint::constraintWithItem(
            first, firstAttribute, Relation::Equal, second, secondAttribute, 1, constant);
    }

    std::shared_ptr<UIView> root { UIView::make(CGRectMake(0, 0, 300, 200)) };
    std::shared_ptr<UIView> left { UIView::make() };
    std::shared_ptr<UIView> right { UIView::make() };
    std::shared_ptr<UIView> leftChild { UIView::make() };
};

struct RefusedCase {
    const char* name;
    Attribute first;
    bool hasSecond;
    Attribute second;
    double multiplier;
};

class RefusedConstraint : public NSLayoutConstraintTest, public testing::WithParamInterface<RefusedCase> { };

TEST_P(RefusedConstraint, IsNullWithALogLine)
{
    LogCapture log;
    auto& param = GetParam();
    auto constraint = NSLayoutConstraint::constraintWithItem(left, param.first, Relation::Equal,
        param.hasSecond ? LayoutItem(right) : LayoutItem(), param.second, param.multiplier, 0);
    EXPECT_EQ(constraint, nullptr);
    EXPECT_EQ(log.lines().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(NSLayoutConstraint, RefusedConstraint,
    testing::Values(RefusedCase { "PositionEqualToConstant", Attribute::Left, false, Attribute::NotAnAttribute, 1 },
        RefusedCase { "NoFirstAttribute", Attribute::NotAnAttribute, true, Attribute::Left, 1 },
        RefusedCase { "SecondItemWithoutAttribute", Attribute::Width, true, Attribute::NotAnAttribute, 1 },
        RefusedCase { "AttributeWithoutSecondItem", Attribute::Width, false, Attribute::Width, 1 },
        RefusedCase { "PositionAgainstSize", Attribute::Left, true, Attribute::Width, 1 },
        RefusedCase { "AcrossAxes", Attribute::Top, true, Attribute::Left, 1 },
        RefusedCase { "LeadingAgainstLeft", Attribute::Leading, true, Attribute::Left, 1 },
        RefusedCase { "ZeroMultiplierPosition", Attribute::CenterX, true, Attribute::CenterX, 0 },
        RefusedCase { "MultiplierNotFinite", Attribute::Width, true, Attribute::Height, NAN }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NSLayoutConstraintTest, RefusesAConstraintWithoutFirstItem)
{
    LogCapture log;
    EXPECT_EQ(NSLayoutConstraint::constraintWithItem(
                  nullptr, Attribute::Width, Relation::Equal, nullptr, Attribute::NotAnAttribute, 1, 10),
        nullptr);
    EXPECT_EQ(log.lines().size(), 1u);
}

TEST_F(NSLayoutConstraintTest, ActivationGoesToTheNearestCommonAncestor)
{
    struct Case {
        std::shared_ptr<NSLayoutConstraint> constraint;
        std::shared_ptr<UIView> expectedContainer;
    };
    Case cases[] = {
        { NSLayoutConstraint::constraintWithItem(
              left, Attribute::Width, Relation::Equal, nullptr, Attribute::NotAnAttribute, 1, 10),
            left },
        { make(left, Attribute::Leading, right, Attribute::Trailing), root },
        { make(leftChild, Attribute::Top, left, Attribute::Top), left },
        { make(leftChild, Attribute::Width, right, Attribute::Width), root },
    };
    std::vector<std::shared_ptr<NSLayoutConstraint>> all;
    for (auto& c : cases)
        all.push_back(c.constraint);
    NSLayoutConstraint::activateConstraints(all);
    for (auto& c : cases) {
        EXPECT_TRUE(c.constraint->isActive()) << c.constraint->description();
        EXPECT_EQ(c.constraint->containerView(), c.expectedContainer) << c.constraint->description();
        auto& held = c.expectedContainer->constraints();
        EXPECT_NE(std::find(held.begin(), held.end(), c.constraint), held.end());
    }
    NSLayoutConstraint::deactivateConstraints(all);
    for (auto& c : cases) {
        EXPECT_FALSE(c.constraint->isActive());
        EXPECT_TRUE(c.expectedContainer->constraints().empty());
    }
}

TEST_F(NSLayoutConstraintTest, ActivityFollowsTheViewThatHoldsIt)
{
    auto constraint = make(left, Attribute::Left, root, Attribute::Left, 5);
    root->addConstraint(constraint);
    EXPECT_TRUE(constraint->isActive());
    EXPECT_EQ(constraint->containerView(), root);
    constraint->setActive(true);
    EXPECT_EQ(root->constraints().size(), 1u);
    root->removeConstraint(constraint.get());
    EXPECT_FALSE(constraint->isActive());
    constraint->setActive(false);
    EXPECT_TRUE(root->constraints().empty());
}

TEST_F(NSLayoutConstraintTest, ItemsWithoutCommonAncestorAreNotActivated)
{
    LogCapture log;
    auto stranger = UIView::make();
    auto constraint = make(left, Attribute::Width, stranger, Attribute::Width);
    ASSERT_NE(constraint, nullptr);
    constraint->setActive(true);
    EXPECT_FALSE(constraint->isActive());
    EXPECT_EQ(log.lines().size(), 1u);
}

TEST_F(NSLayoutConstraintTest, ConstantAndPriorityChangesAskForLayoutOfTheContainerAndAbove)
{
    auto inner = make(leftChild, Attribute::Width, nullptr, Attribute::NotAnAttribute, 10);
    inner->setActive(true);
    root->layoutIfNeeded();
    ASSERT_FALSE(root->needsLayout());
    ASSERT_FALSE(left->needsLayout());
    inner->setConstant(20);
    EXPECT_EQ(inner->constant(), 20);
    EXPECT_TRUE(leftChild->needsLayout());
    // left is placed by constraints, so its size may follow its content: its superview lays out too.
    EXPECT_TRUE(left->needsLayout());
    EXPECT_TRUE(root->needsLayout());
    root->layoutIfNeeded();
    inner->setPriority(5000);
    EXPECT_EQ(inner->priority(), UILayoutPriorityRequired);
    EXPECT_FALSE(root->needsLayout());
    inner->setPriority(-3);
    EXPECT_EQ(inner->priority(), 1);
    EXPECT_TRUE(root->needsLayout());
}

TEST_F(NSLayoutConstraintTest, NonFiniteConstantIsRefused)
{
    LogCapture log;
    auto constraint = make(left, Attribute::Left, root, Attribute::Left, 5);
    constraint->setConstant(INFINITY);
    constraint->setConstant(NAN);
    EXPECT_EQ(constraint->constant(), 5);
    EXPECT_EQ(log.lines().size(), 2u);
}

TEST_F(NSLayoutConstraintTest, DescriptionNamesItemsAttributesAndPriority)
{
    left->setAccessibilityIdentifier("picture");
    auto constraint = NSLayoutConstraint::constraintWithItem(
        left, Attribute::Width, Relation::GreaterThanOrEqual, right, Attribute::Height, 2, -4);
    constraint->setIdentifier("aspect");
    constraint->setPriority(750);
    std::string text = constraint->description();
    for (const char* part : { "'aspect'", "UIView:", "(picture).width >=", ".height * 2 - 4", "@750" })
        EXPECT_NE(text.find(part), std::string::npos) << part << " in " << text;
}

TEST_F(NSLayoutConstraintTest, ItemsAreHeldWeakly)
{
    auto constraint = make(leftChild, Attribute::Left, left, Attribute::Left);
    constraint->setActive(true);
    std::weak_ptr<UIView> child = leftChild;
    leftChild->removeFromSuperview();
    leftChild.reset();
    EXPECT_TRUE(child.expired());
    EXPECT_TRUE(constraint->firstItem().isEmpty());
    // The dead constraint stays in its view and is skipped by layout.
    root->setNeedsLayout();
    left->setNeedsLayout();
    root->layoutIfNeeded();
    EXPECT_TRUE(constraint->isActive());
}

}
