#include "app/SmartButtonDecorator.h"

#include "platform/ui/CALayer.h"
#include "platform/ui/UIButton.h"
#include "tests/support/ui/UIHarness.h"

#include <gtest/gtest.h>

namespace {

class SmartButtonDecoratorTest : public UIHarnessTest {
protected:
    std::shared_ptr<UIButton> decoratedButton(bool keepHighlighted)
    {
        auto button = UIButton::buttonWithType(UIButtonType::Custom);
        button->setFrame(CGRectMake(100, 100, 100, 40));
        ui->rootView()->addSubview(button);
        SmartButtonDecorator::decorateButton(button, keepHighlighted);
        return button;
    }

    CGPoint middle { 150, 120 };
    CGPoint farAway { 150, 400 };
};

TEST_F(SmartButtonDecoratorTest, AButtonIsDimmedOnlyWhileItIsHighlighted)
{
    auto button = decoratedButton(false);
    auto decorator = std::dynamic_pointer_cast<SmartButtonDecorator>(button->subviews().back());
    ASSERT_NE(decorator, nullptr);
    EXPECT_EQ(decorator->frame(), CGRectZero);
    EXPECT_EQ(decorator->button(), button);

    ui->touchDown(1, middle);
    EXPECT_DOUBLE_EQ(button->alpha(), 0.2);
    ui->touchUp(1, middle);
    EXPECT_DOUBLE_EQ(button->alpha(), 1);
    EXPECT_FALSE(button->isSelected());
    // Back to full alpha over 0.3 s.
    ui->advance(0.15);
    double shown = button->layer().presentationState().opacity;
    EXPECT_GT(shown, 0.2);
    EXPECT_LT(shown, 1);
    ui->advance(0.2);
    EXPECT_DOUBLE_EQ(button->layer().presentationState().opacity, 1);
}

TEST_F(SmartButtonDecoratorTest, KeepHighlightedHoldsTheButtonSelectedUntilTheFingerLeavesOrItIsDeselected)
{
    auto button = decoratedButton(true);
    ui->tap(middle);
    EXPECT_TRUE(button->isSelected());
    EXPECT_DOUBLE_EQ(button->alpha(), 0.2);
    button->setSelected(false);
    EXPECT_DOUBLE_EQ(button->alpha(), 1);
    // The button takes no touches while the fade back runs.
    ui->advance(0.35);

    ui->touchDown(1, middle);
    EXPECT_TRUE(button->isSelected());
    ui->touchMove(1, farAway);
    EXPECT_FALSE(button->isSelected());
    EXPECT_DOUBLE_EQ(button->alpha(), 1);
    // Dragging back on selects it again.
    ui->touchMove(1, middle);
    EXPECT_TRUE(button->isSelected());
    ui->touchUp(1, middle);
    EXPECT_TRUE(button->isSelected());
    EXPECT_DOUBLE_EQ(button->alpha(), 0.2);
}

TEST_F(SmartButtonDecoratorTest, ADisabledButtonComesBackAtOnce)
{
    auto button = decoratedButton(true);
    ui->tap(middle);
    button->setEnabled(false);
    button->setSelected(false);
    EXPECT_DOUBLE_EQ(button->alpha(), 1);
    EXPECT_FALSE(button->layer().hasAnimations());
}

TEST_F(SmartButtonDecoratorTest, ARemovedDecoratorStopsWatching)
{
    auto button = decoratedButton(false);
    std::weak_ptr<UIView> decorator = button->subviews().back();
    decorator.lock()->removeFromSuperview();
    EXPECT_TRUE(decorator.expired());
    button->setHighlighted(true);
    EXPECT_DOUBLE_EQ(button->alpha(), 1);
}

TEST_F(SmartButtonDecoratorTest, RoundBorderGivesFullyRoundedEndsInTheTintColour)
{
    auto button = UIButton::buttonWithType(UIButtonType::System);
    button->setFrame(CGRectMake(0, 0, 120, 50));
    button->setTintColor(UIColor::redColor());
    SmartButtonDecorator::roundBorderForButton(*button, 0.5);
    EXPECT_TRUE(button->layer().masksToBounds());
    EXPECT_DOUBLE_EQ(button->layer().cornerRadius(), 25);
    EXPECT_DOUBLE_EQ(button->layer().borderWidth(), 0.5);
    EXPECT_EQ(button->layer().borderColor(), UIColor::redColor());
}

}
