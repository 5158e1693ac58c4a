#include "app/SuperviewWithTag.h"

#include "platform/ui/UIView.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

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

// Counts its configurations.
class ConfigurableView : public UIView, public SuperviewWithTagConfigurable {
public:
    static std::shared_ptr<ConfigurableView> make() { return finishMaking(new ConfigurableView); }
    void superviewWithTagConfigure() override { ++configurations; }
    int configurations { 0 };

protected:
    ConfigurableView()
        : UIView(CGRectZero)
    {
    }
};

// A chain of views tagged from the top down, the last one the given view.
std::vector<std::shared_ptr<UIView>> chainOf(const std::vector<int64_t>& tags, const std::shared_ptr<UIView>& bottom)
{
    std::vector<std::shared_ptr<UIView>> chain;
    for (int64_t tag : tags) {
        auto view = UIView::make();
        view->setTag(tag);
        if (!chain.empty())
            chain.back()->addSubview(view);
        chain.push_back(view);
    }
    if (!chain.empty())
        chain.back()->addSubview(bottom);
    chain.push_back(bottom);
    return chain;
}

TEST(SuperviewWithTag, SuperviewWithTagGreaterThanFindsTheNearestQualifyingView)
{
    auto bottom = UIView::make();
    auto chain = chainOf({ 2000, 5, 1001, 0 }, bottom);
    EXPECT_EQ(SuperviewWithTag::superviewWithTagGreaterThan(*bottom, 1000), chain[2].get());
    EXPECT_EQ(SuperviewWithTag::superviewWithTagGreaterThan(*bottom, 1001), chain[2].get());
    EXPECT_EQ(SuperviewWithTag::superviewWithTagGreaterThan(*bottom, 1002), chain[0].get());
    EXPECT_EQ(SuperviewWithTag::superviewWithTagGreaterThan(*bottom, 2001), nullptr);
    // The view itself counts.
    bottom->setTag(1500);
    EXPECT_EQ(SuperviewWithTag::superviewWithTagGreaterThan(*bottom, 1000), bottom.get());
    auto alone = UIView::make();
    EXPECT_EQ(SuperviewWithTag::superviewWithTagGreaterThan(*alone, 1), nullptr);
}

// The check runs once per view, and configures only views whose nearest mark of 1000 or more is exactly 1002.
TEST(SuperviewWithTag, BeforeDrawRectConfiguresOnceInsideTheBandOnly)
{
    struct Case {
        std::vector<int64_t> above;
        int64_t ownTag;
        int configurations;
        int64_t tagAfter;
    };
    const Case cases[] = {
        { { 1002 }, 0, 1, 1 },
        { { 1002, 0, 7 }, 0, 1, 1 },
        { { 1000 }, 0, 0, 1 },
        { { 1001 }, 0, 0, 1 },
        { { 1003 }, 0, 0, 1 },
        // The nearest mark wins: a band further up does not reach through another mark.
        { { 1002, 1000 }, 0, 0, 1 },
        { { 1000, 1002 }, 0, 1, 1 },
        { {}, 0, 0, 1 },
        // Already looked at, or tagged by someone else: nothing happens.
        { { 1002 }, 1, 0, 1 },
        { { 1002 }, 42, 0, 42 },
    };
    for (const Case& c : cases) {
        auto view = ConfigurableView::make();
        view->setTag(c.ownTag);
        auto chain = chainOf(c.above, view);
        SuperviewWithTag::superviewWithTagBeforeDrawRect(*view);
        SuperviewWithTag::superviewWithTagBeforeDrawRect(*view);
        EXPECT_EQ(view->configurations, c.configurations)
            << "case with own tag " << c.ownTag << ", " << c.above.size() << " above";
        EXPECT_EQ(view->tag(), c.tagAfter);
    }

    // A plain view has nothing to configure.
    auto plain = UIView::make();
    auto chain = chainOf({ 1002 }, plain);
    SuperviewWithTag::superviewWithTagBeforeDrawRect(*plain);
    SuperviewWithTag::superviewWithTagConfigure(*plain);
    EXPECT_EQ(plain->tag(), 1);
}

}
