#include "platform/ui/UIVisualEffectView.h"

#include "platform/ui/UIBlurEffect.h"
#include "platform/ui/UIVibrancyEffect.h"

#include <gtest/gtest.h>

namespace {

TEST(UIVisualEffectView, ABlurIsATranslucentFillBehindTheContentThatFillsTheView)
{
    auto dark = UIBlurEffect::effectWithStyle(UIBlurEffectStyle::Dark);
    auto light = UIBlurEffect::effectWithStyle(UIBlurEffectStyle::Light);
    EXPECT_LT(dark->tintColor().alpha, 1);
    EXPECT_LT(dark->tintColor().brightness(), 0.5);
    EXPECT_GT(light->tintColor().brightness(), 0.5);

    auto view = UIVisualEffectView::make(dark, CGRectMake(0, 0, 100, 50));
    ASSERT_EQ(view->subviews().size(), 2u);
    auto backdrop = view->subviews().front();
    EXPECT_EQ(view->subviews().back(), view->contentView());
    EXPECT_EQ(backdrop->backgroundColor(), dark->tintColor());

    view->setFrame(CGRectMake(0, 0, 200, 80));
    EXPECT_EQ(view->contentView()->frame(), CGRectMake(0, 0, 200, 80));
    EXPECT_EQ(backdrop->frame(), CGRectMake(0, 0, 200, 80));

    view->setEffect(UIVibrancyEffect::widgetPrimaryVibrancyEffect());
    EXPECT_EQ(backdrop->backgroundColor(), std::nullopt);
    EXPECT_TRUE(std::dynamic_pointer_cast<UIVibrancyEffect>(view->effect())->isWidgetEffect());
}

}
