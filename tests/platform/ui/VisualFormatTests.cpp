#include "platform/ui/VisualFormat.h"

#include "platform/foundation/NSLog.h"
#include "platform/ui/NSLayoutConstraint.h"
#include "platform/ui/UIView.h"

#include <cctype>
#include <gtest/gtest.h>
#include <map>

static void PrintTo(const CGRect& rect, std::ostream* out)
{
    *out << "(" << rect.origin.x << ", " << rect.origin.y << ", " << rect.size.width << ", " << rect.size.height << ")";
}

namespace {

struct Format {
    const char* text;
    NSLayoutFormatOptions options { NSLayoutFormatDirectionLeadingToTrailing };
};

struct FormatCase {
    const char* name;
    std::vector<Format> formats;
    // Frames of a, b and c after layout in a 320 x 480 root; views the case does not place keep (0, 0, 0, 0).
    CGRect a {};
    CGRect b {};
    CGRect c {};
};

// Views a, b, c (and _a, _b, _c, the same views under the names code passes with an underscore) inside a
// 320 x 480 root, placed by constraints only.
class VisualFormatLayout : public testing::TestWithParam<FormatCase> {
protected:
    void SetUp() override
    {
        for (auto* view : { &a, &b, &c }) {
            *view = UIView::make();
            (*view)->setTranslatesAutoresizingMaskIntoConstraints(false);
            root->addSubview(*view);
        }
        views = { { "a", a }, { "b", b }, { "c", c }, { "_a", a }, { "_b", b }, { "_c", c } };
    }

    std::shared_ptr<UIView> root { UIView::make(CGRectMake(0, 0, 320, 480)) };
    std::shared_ptr<UIView> a, b, c;
    std::map<std::string, std::shared_ptr<UIView>> views;
    std::map<std::string, double> metrics { { "margin", 12 }, { "side", 30 } };
};

TEST_P(VisualFormatLayout, PlacesViews)
{
    for (auto& format : GetParam().formats) {
        auto constraints = NSLayoutConstraint::constraintsWithVisualFormat(format.text, format.options, metrics, views);
        ASSERT_FALSE(constraints.empty()) << format.text;
        root->addConstraints(constraints);
    }
    root->layoutIfNeeded();
    EXPECT_EQ(a->frame(), GetParam().a) << "a";
    EXPECT_EQ(b->frame(), GetParam().b) << "b";
    EXPECT_EQ(c->frame(), GetParam().c) << "c";
}

INSTANTIATE_TEST_SUITE_P(VisualFormat, VisualFormatLayout,
    testing::Values(FormatCase { "FullWidthBar", { { "H:|[a]|" }, { "V:[a(44)]|" } }, CGRectMake(0, 436, 320, 44) },
        FormatCase { "FullHeight", { { "V:|[a]|" }, { "H:|[a(10)]" } }, CGRectMake(0, 0, 10, 480) },
        FormatCase { "ColumnThreeApart",
            { { "V:[a]-3-[b]-3-[c]" }, { "V:|-10-[a(6)]" }, { "V:[b(6)]" }, { "V:[c(6)]" }, { "H:|[a(6)]" },
                { "H:|[b(6)]" }, { "H:|[c(6)]" } },
            CGRectMake(0, 10, 6, 6), CGRectMake(0, 19, 6, 6), CGRectMake(0, 28, 6, 6) },
        FormatCase { "FlushWithRightEdge", { { "H:[a(6)]|" }, { "V:|[a(==6)]" } }, CGRectMake(314, 0, 6, 6) },
        FormatCase { "GapThenFlushAlignedOnBaseline",
            { { "H:[_a(40)]-5-[_b(50)][_c(60)]", NSLayoutFormatAlignAllLastBaseline }, { "H:|-100-[_b]" },
                { "V:|-20-[_b(10)]" }, { "V:[_a(10)]" }, { "V:[_c(10)]" } },
            CGRectMake(55, 20, 40, 10), CGRectMake(100, 20, 50, 10), CGRectMake(150, 20, 60, 10) },
        FormatCase { "StandardSpacing", { { "H:|-[a]-[b(100)]-|" }, { "V:|[a(5)]" }, { "V:|[b(5)]" } },
            CGRectMake(20, 0, 172, 5), CGRectMake(200, 0, 100, 5) },
        FormatCase { "MetricsNamesForGapsAndSizes", { { "H:|-margin-[a(side)]" }, { "V:|-margin-[a(==side)]" } },
            CGRectMake(12, 12, 30, 30) },
        FormatCase {
            "OptionalPredicateGivesWay", { { "H:|[a(>=150@750,<=100)]" }, { "V:|[a(1)]" } }, CGRectMake(0, 0, 100, 1) },
        FormatCase { "EqualToAnotherView", { { "H:|[a(==b)][b]|" }, { "V:|[a(1)]" }, { "V:|[b(1)]" } },
            CGRectMake(0, 0, 160, 1), CGRectMake(160, 0, 160, 1) },
        FormatCase { "BareViewNameAsSize", { { "H:|[a(b)]-10-[b]|" }, { "V:|[a(1)]" }, { "V:|[b(1)]" } },
            CGRectMake(0, 0, 155, 1), CGRectMake(165, 0, 155, 1) },
        FormatCase {
            "GapAtLeast", { { "H:|-(>=30)-[a(10)]-(==400@300)-|" }, { "V:|[a(1)]" } }, CGRectMake(30, 0, 10, 1) },
        FormatCase { "TrailingGapToSuperview", { { "H:[a(100)]-20-|" }, { "V:|[a(1)]" } }, CGRectMake(200, 0, 100, 1) },
        FormatCase { "RightToLeft",
            { { "H:|-10-[a(20)]-5-[b(30)]", NSLayoutFormatDirectionRightToLeft }, { "V:|[a(1)]" }, { "V:|[b(1)]" } },
            CGRectMake(290, 0, 20, 1), CGRectMake(255, 0, 30, 1) },
        FormatCase { "AlignAllTopAndBottom",
            { { "H:|[a(20)][b(30)]", NSLayoutFormatAlignAllTop | NSLayoutFormatAlignAllBottom }, { "V:|-7-[a(10)]" } },
            CGRectMake(0, 7, 20, 10), CGRectMake(20, 7, 30, 10) },
        FormatCase {
            "SpacesAreIgnored", { { " H: | - 4 - [ a ( 10 ) ] " }, { "V:|[a(1)]" } }, CGRectMake(4, 0, 10, 1) },
        FormatCase {
            "OrientationDefaultsToHorizontal", { { "|-4-[a(10)]" }, { "V:|[a(1)]" } }, CGRectMake(4, 0, 10, 1) }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(VisualFormat, ConstraintsAreMadeInactiveWithTheExpectedTerms)
{
    auto root = UIView::make(CGRectMake(0, 0, 100, 100));
    auto circle = UIView::make();
    root->addSubview(circle);
    auto constraints = VisualFormat::constraints(
        "H:[circle(>=6@750)]-(<=4)-|", NSLayoutFormatDirectionLeadingToTrailing, {}, { { "circle", circle } });
    ASSERT_EQ(constraints.size(), 2u);
    auto& size = *constraints[0];
    EXPECT_EQ(size.firstAttribute(), NSLayoutAttribute::Width);
    EXPECT_EQ(size.relation(), NSLayoutRelation::GreaterThanOrEqual);
    EXPECT_EQ(size.secondAttribute(), NSLayoutAttribute::NotAnAttribute);
    EXPECT_EQ(size.constant(), 6);
    EXPECT_EQ(size.priority(), 750);
    // The gap to the superview reads superview.trailing <= circle.trailing + 4.
    auto& gap = *constraints[1];
    EXPECT_EQ(gap.firstItem().view(), root);
    EXPECT_EQ(gap.firstAttribute(), NSLayoutAttribute::Trailing);
    EXPECT_EQ(gap.relation(), NSLayoutRelation::LessThanOrEqual);
    EXPECT_EQ(gap.secondItem().view(), circle);
    EXPECT_EQ(gap.secondAttribute(), NSLayoutAttribute::Trailing);
    EXPECT_EQ(gap.constant(), 4);
    EXPECT_EQ(gap.priority(), UILayoutPriorityRequired);
    for (auto& constraint : constraints)
        EXPECT_FALSE(constraint->isActive());
}

class MalformedVisualFormat : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        NSLogSetObserver([this](const std::string& line) { log.push_back(line); });
    }
    void TearDown() override { NSLogSetObserver(nullptr); }
    std::vector<std::string> log;
};

TEST_P(MalformedVisualFormat, LogsAndMakesNoConstraints)
{
    auto root = UIView::make(CGRectMake(0, 0, 100, 100));
    auto a = UIView::make(), b = UIView::make(), orphan = UIView::make();
    root->addSubview(a);
    root->addSubview(b);
    auto constraints = VisualFormat::constraints(GetParam(), NSLayoutFormatAlignAllTop, { { "m", 4 } },
        { { "a", a }, { "b", b }, { "orphan", orphan }, { "gone", nullptr } });
    EXPECT_TRUE(constraints.empty());
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("layout format"), std::string::npos) << log[0];
}

// The format spelled out in words, behind its place in the list so that names stay unique.
std::string formatCaseName(const testing::TestParamInfo<const char*>& info)
{
    static const std::map<char, std::string> words { { '|', "Edge" }, { '[', "View" }, { ']', "" }, { '-', "Gap" },
        { '(', "Size" }, { ')', "" }, { '=', "Eq" }, { '>', "Ge" }, { '@', "At" }, { ',', "Comma" }, { '.', "Dot" },
        { ':', "" } };
    std::string name = "Case" + std::to_string(info.index) + "_";
    for (char c : std::string(info.param)) {
        if (std::isalnum(static_cast<unsigned char>(c)))
            name += c;
        else if (auto word = words.find(c); word != words.end())
            name += word->second;
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(VisualFormat, MalformedVisualFormat,
    testing::Values("", "H:", "H:|", "X:[a]", "H:[a", "H:[]", "H:[a]-", "H:[a]-4", "H:[a]-(4-[b]", "H:[a](4)",
        "H:[a]|[b]", "H:[a]||", "H:[nosuch]", "H:[gone]", "H:[a(==nosuch)]", "H:[a]-nosuch-[b]", "H:[a]-b-[b]",
        "H:[a(>=)]", "H:[a(@5)]", "H:[a(4@)]", "H:[a(4,)]", "H:[a(..)]", "H:|[orphan]", "H:[orphan]-|", "V:[a][b]",
        "H:[a]-(==4@m,)-[b]", "H:[a]--[b]", "H:[a][b]x"),
    formatCaseName);

}
