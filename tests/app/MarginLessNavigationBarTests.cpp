#include "app/MarginLessNavigationBar.h"

#include <gtest/gtest.h>

namespace {

class BarContentView : public UIView {
public:
    static std::shared_ptr<BarContentView> make() { return finishMaking(new BarContentView); }

protected:
    BarContentView()
        : UIView(CGRectZero)
    {
    }
};

TEST(MarginLessNavigationBarTest, LayoutClearsTheMarginsOfTheBarAndOfItsContentViewsOnly)
{
    auto bar = MarginLessNavigationBar::make(CGRectMake(0, 0, 320, 44));
    auto content = BarContentView::make();
    auto other = UIView::make();
    UIEdgeInsets margins { 8, 16, 8, 16 };
    for (auto& view : { std::shared_ptr<UIView>(bar), std::shared_ptr<UIView>(content), other })
        view->setLayoutMargins(margins);
    bar->addSubview(content);
    bar->addSubview(other);

    bar->layoutSubviews();
    EXPECT_EQ(bar->layoutMargins(), UIEdgeInsetsZero);
    EXPECT_EQ(content->layoutMargins(), UIEdgeInsetsZero);
    EXPECT_EQ(other->layoutMargins(), margins);
}

}
