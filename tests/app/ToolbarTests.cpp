#include "app/Toolbar.h"

#include "platform/ui/CALayer.h"
#include "platform/ui/NSLayoutConstraint.h"
#include "tests/support/ui/UIHarness.h"

#include <gtest/gtest.h>

namespace {

class ToolbarTest : public UIHarnessTest {
protected:
    DeviceProfile device() const override { return DeviceProfile::phoneWithNotch(); }
};

TEST_F(ToolbarTest, HidingMovesTheToolbarJustBelowTheViewAndShowingBringsItBackToTheSafeArea)
{
    auto host = ui->rootView();
    auto toolbar = Toolbar::toolbarForView(host);
    EXPECT_EQ(toolbar->superview(), host);
    EXPECT_FALSE(toolbar->isHidden());
    EXPECT_TRUE(toolbar->constraintY()->isActive());
    ui->drain();
    double safeBottom = host->bounds().size.height - host->safeAreaInsets().bottom;
    ASSERT_GT(host->safeAreaInsets().bottom, 0);
    EXPECT_EQ(toolbar->frame(), CGRectMake(0, safeBottom - 44, host->bounds().size.width, 44));

    toolbar->setHidden(true);
    EXPECT_TRUE(toolbar->isHidden());
    EXPECT_FALSE(toolbar->UIView::isHidden());
    EXPECT_FALSE(toolbar->constraintY()->isActive());
    EXPECT_TRUE(toolbar->constraintYHidden()->isActive());
    ui->drain();
    EXPECT_DOUBLE_EQ(CGRectGetMinY(toolbar->frame()), host->bounds().size.height + 1);

    toolbar->setHidden(false, true);
    EXPECT_TRUE(toolbar->layer().hasAnimations());
    ui->advance(0.3);
    EXPECT_DOUBLE_EQ(CGRectGetMaxY(toolbar->frame()), safeBottom);
    EXPECT_FALSE(toolbar->layer().hasAnimations());
}

}
