#include "app/SuperviewWithTag.h"

#include "platform/ui/UIView.h"

#include <gtest/gtest.h>

namespace {

TEST(SuperviewWithTag, ChangeReplacesOneFieldOfTheFrameByCode)
{
    struct Case {
        int field;
        CGRect expected;
    };
    const Case cases[] = {
        { 0, CGRectMake(10, 20, 99, 40) },
        { 1, CGRectMake(10, 20, 30, 99) },
        { 2, CGRectMake(99, 20, 30, 40) },
        { 3, CGRectMake(10, 99, 30, 40) },
        { 4, CGRectMake(10, 20, 30, 40) },
        { -1, CGRectMake(10, 20, 30, 40) },
    };
    for (const Case& c : cases) {
        auto view = UIView::make(CGRectMake(10, 20, 30, 40));
        SuperviewWithTag::change(*view, c.field, 99);
        EXPECT_EQ(view->frame(), c.expected) << "code " << c.field;
    }
}

TEST(SuperviewWithTag, AccessorsReadAndReplacePartsOfTheFrame)
{
    auto view = UIView::make(CGRectMake(10, 20, 30, 40));
    EXPECT_EQ(SuperviewWithTag::size(*view), CGSizeMake(30, 40));
    EXPECT_EQ(SuperviewWithTag::origin(*view), CGPointMake(10, 20));
    SuperviewWithTag::setSize(*view, { 5, 6 });
    EXPECT_EQ(view->frame(), CGRectMake(10, 20, 5, 6));
    SuperviewWithTag::setOrigin(*view, { 1, 2 });
    EXPECT_EQ(view->frame(), CGRectMake(1, 2, 5, 6));
    SuperviewWithTag::setWidth(*view, 7);
    SuperviewWithTag::setHeight(*view, 8);
    SuperviewWithTag::setX(*view, 3);
    SuperviewWithTag::setY(*view, 4);
    EXPECT_EQ(view->frame(), CGRectMake(3, 4, 7, 8));
    EXPECT_EQ(SuperviewWithTag::width(*view), 7);
    EXPECT_EQ(SuperviewWithTag::height(*view), 8);
    EXPECT_EQ(SuperviewWithTag::x(*view), 3);
    EXPECT_EQ(SuperviewWithTag::y(*view), 4);
}

TEST(SuperviewWithTag, ExchangeSubviewSwapsTwoSubviewsAndIgnoresStrangers)
{
    auto parent = UIView::make();
    auto a = UIView::make();
    auto b = UIView::make();
    auto c = UIView::make();
    parent->addSubview(a);
    parent->addSubview(b);
    parent->addSubview(c);
    SuperviewWithTag::exchangeSubview(*parent, *c, *a);
    EXPECT_EQ(parent->subviews(), (std::vector<std::shared_ptr<UIView>> { c, b, a }));

    auto stranger = UIView::make();
    SuperviewWithTag::exchangeSubview(*parent, *stranger, *a);
    EXPECT_EQ(parent->subviews(), (std::vector<std::shared_ptr<UIView>> { c, b, a }));
}

}
