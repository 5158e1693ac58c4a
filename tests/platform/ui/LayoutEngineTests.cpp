#include "platform/ui/LayoutEngine.h"

#include "platform/foundation/NSLog.h"
#include "platform/graphics/CGAffineTransform.h"
#include "platform/ui/NSLayoutAnchor.h"
#include "platform/ui/NSLayoutConstraint.h"
#include "platform/ui/UILayoutGuide.h"
#include "platform/ui/UIView.h"
#include "platform/ui/UIWindow.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MainRunLoopTest.h"

#include <gtest/gtest.h>

static void PrintTo(const CGRect& rect, std::ostream* out)
{
    *out << "(" << rect.origin.x << ", " << rect.origin.y << ", " << rect.size.width << ", " << rect.size.height << ")";
}

namespace {

using X = NSLayoutXAxisAnchor;
using Y = NSLayoutYAxisAnchor;
using D = NSLayoutDimension;

// A view with a size of its own and text baselines, like a label.
class ContentView : public UIView {
public:
    static std::shared_ptr<ContentView> make(CGSize intrinsic)
    {
        auto view = finishMaking(new ContentView(intrinsic));
        view->setTranslatesAutoresizingMaskIntoConstraints(false);
        return view;
    }
    CGSize intrinsicContentSize() const override { return m_intrinsic; }
    void setIntrinsic(CGSize size)
    {
        m_intrinsic = size;
        invalidateIntrinsicContentSize();
    }
    double firstBaselineOffsetFromTop() const override { return 10; }
    double lastBaselineOffsetFromBottom() const override { return m_lastBaselineFromBottom; }
    double m_lastBaselineFromBottom { 4 };

private:
    explicit ContentView(CGSize intrinsic)
        : UIView(CGRectZero)
        , m_intrinsic(intrinsic)
    {
    }
    CGSize m_intrinsic;
};

// Lays out nothing of its own, not even what constraints say.
class InertView : public UIView {
public:
    static std::shared_ptr<InertView> make(CGRect frame) { return finishMaking(new InertView(frame)); }
    void layoutSubviews() override { }

private:
    using UIView::UIView;
};

std::shared_ptr<UIView> constrainedView(const std::shared_ptr<UIView>& superview)
{
    auto view = UIView::make();
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    superview->addSubview(view);
    return view;
}

void addFormat(const std::shared_ptr<UIView>& holder, const char* format,
    const std::map<std::string, std::shared_ptr<UIView>>& views)
{
    auto constraints = NSLayoutConstraint::constraintsWithVisualFormat(format, {}, {}, views);
    ASSERT_FALSE(constraints.empty()) << format;
    holder->addConstraints(constraints);
}

struct ContentCase {
    const char* name;
    double rowWidth;
    UILayoutPriority aHugging, bHugging, aCompression, bCompression;
    double expectedA, expectedB;
};

class ContentSizePriorities : public testing::TestWithParam<ContentCase> { };

TEST_P(ContentSizePriorities, TheLowerPriorityGivesWay)
{
    auto& param = GetParam();
    auto root = UIView::make(CGRectMake(0, 0, param.rowWidth, 100));
    auto a = ContentView::make({ 50, 20 }), b = ContentView::make({ 60, 30 });
    root->addSubview(a);
    root->addSubview(b);
    a->setContentHuggingPriority(param.aHugging, UILayoutConstraintAxis::Horizontal);
    b->setContentHuggingPriority(param.bHugging, UILayoutConstraintAxis::Horizontal);
    a->setContentCompressionResistancePriority(param.aCompression, UILayoutConstraintAxis::Horizontal);
    b->setContentCompressionResistancePriority(param.bCompression, UILayoutConstraintAxis::Horizontal);
    addFormat(root, "H:|[a][b]|", { { "a", a }, { "b", b } });
    addFormat(root, "V:|[a]", { { "a", a } });
    addFormat(root, "V:|[b]", { { "b", b } });
    root->layoutIfNeeded();
    EXPECT_EQ(a->frame(), CGRectMake(0, 0, param.expectedA, 20));
    EXPECT_EQ(b->frame(), CGRectMake(param.expectedA, 0, param.expectedB, 30));
}

INSTANTIATE_TEST_SUITE_P(LayoutEngine, ContentSizePriorities,
    testing::Values(ContentCase { "ExactFit", 110, 250, 250, 750, 750, 50, 60 },
        ContentCase { "LowerHuggingStretches", 200, 250, 251, 750, 750, 140, 60 },
        ContentCase { "OtherLowerHuggingStretches", 200, 300, 251, 750, 750, 50, 150 },
        ContentCase { "LowerCompressionShrinks", 80, 250, 250, 750, 749, 50, 30 },
        ContentCase { "OtherLowerCompressionShrinks", 80, 250, 250, 100, 749, 20, 60 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LayoutEngine, IntrinsicSizeChangeShowsAtTheNextPass)
{
    auto root = UIView::make(CGRectMake(0, 0, 300, 100));
    auto label = ContentView::make({ 40, 12 });
    root->addSubview(label);
    X::centerX(label).constraintEqualToAnchor(X::centerX(root)).get()->setActive(true);
    Y::top(label).constraintEqualToAnchor(Y::top(root)).get()->setActive(true);
    root->layoutIfNeeded();
    EXPECT_EQ(label->frame(), CGRectMake(130, 0, 40, 12));
    label->setIntrinsic({ 100, 14 });
    root->layoutIfNeeded();
    EXPECT_EQ(label->frame(), CGRectMake(100, 0, 100, 14));
}

TEST(LayoutEngine, ConstantChangedAtRunTimeMovesTheView)
{
    // An indicator sliding along a track as a pager scrolls.
    auto root = UIView::make(CGRectMake(0, 0, 200, 44));
    auto track = constrainedView(root);
    auto indicator = constrainedView(track);
    addFormat(root, "H:|-12-[track]-12-|", { { "track", track } });
    addFormat(root, "V:[track(2.5)]|", { { "track", track } });
    auto left = X::leading(indicator).constraintEqualToAnchor(X::leading(track));
    NSLayoutConstraint::activateConstraints({ left, D::width(indicator).constraintEqualToConstant(28),
        Y::top(indicator).constraintEqualToAnchor(Y::top(track)),
        D::height(indicator).constraintEqualToAnchor(D::height(track)) });
    root->layoutIfNeeded();
    EXPECT_EQ(track->frame(), CGRectMake(12, 41.5, 176, 2.5));
    EXPECT_EQ(indicator->frame(), CGRectMake(0, 0, 28, 2.5));
    for (double offset : { 52.0, 13.5, 104.0, -20.0, 0.0 }) {
        left->setConstant(offset);
        root->layoutIfNeeded();
        EXPECT_EQ(indicator->frame(), CGRectMake(offset, 0, 28, 2.5)) << offset;
    }
}

class LayoutEngineWindow : public MainRunLoopTest {
protected:
    void SetUp() override
    {
        MainRunLoopTest::SetUp();
        window->setWindowSafeAreaInsets(UIEdgeInsetsMake(44, 0, 34, 0));
        window->addSubview(root);
    }

    std::shared_ptr<UIWindow> window { UIWindow::make(CGRectMake(0, 0, 375, 812)) };
    std::shared_ptr<UIView> root { UIView::make(CGRectMake(0, 0, 375, 812)) };
};

TEST_F(LayoutEngineWindow, SafeAreaGuideFollowsTheInsets)
{
    // A bottom toolbar: on the safe area's bottom while shown, one point below the view while hidden.
    auto toolbar = ContentView::make({ UIViewNoIntrinsicMetric, 44 });
    root->addSubview(toolbar);
    auto guide = root->safeAreaLayoutGuide();
    ASSERT_NE(guide, nullptr);
    EXPECT_EQ(guide->layoutFrame(), CGRectMake(0, 44, 375, 734));
    auto shown = Y::bottom(toolbar).constraintEqualToAnchor(guide->bottomAnchor());
    auto hidden = Y::top(toolbar).constraintEqualToAnchor(Y::bottom(root), 1);
    shown->setActive(true);
    addFormat(root, "H:|[toolbar]|", { { "toolbar", toolbar } });
    root->layoutIfNeeded();
    EXPECT_EQ(toolbar->frame(), CGRectMake(0, 734, 375, 44));

    shown->setActive(false);
    hidden->setActive(true);
    root->layoutIfNeeded();
    EXPECT_EQ(toolbar->frame(), CGRectMake(0, 813, 375, 44));

    hidden->setActive(false);
    shown->setActive(true);
    window->setWindowSafeAreaInsets(UIEdgeInsetsMake(20, 0, 0, 0));
    root->setNeedsLayout();
    root->layoutIfNeeded();
    EXPECT_EQ(toolbar->frame(), CGRectMake(0, 768, 375, 44));
}

TEST_F(LayoutEngineWindow, SafeAreaOfAPlacedViewIsReadWhereItIs)
{
    auto content = constrainedView(root);
    addFormat(root, "H:|[content]|", { { "content", content } });
    addFormat(root, "V:|[content]|", { { "content", content } });
    auto badge = constrainedView(content);
    NSLayoutConstraint::activateConstraints(
        { Y::top(badge).constraintEqualToAnchor(content->safeAreaLayoutGuide()->topAnchor()),
            X::left(badge).constraintEqualToAnchor(X::left(content)), D::width(badge).constraintEqualToConstant(10),
            D::height(badge).constraintEqualToConstant(10) });
    root->layoutIfNeeded();
    EXPECT_EQ(content->frame(), CGRectMake(0, 0, 375, 812));
    EXPECT_EQ(badge->frame(), CGRectMake(0, 44, 10, 10));
}

TEST(LayoutEngine, ConflictingRequiredConstraintsLogAndTheLaterGivesWay)
{
    LogCapture log;
    auto root = UIView::make(CGRectMake(0, 0, 300, 100));
    auto view = constrainedView(root);
    auto narrow = D::width(view).constraintEqualToConstant(100);
    auto wide = D::width(view).constraintEqualToConstant(200);
    wide->setIdentifier("wide");
    NSLayoutConstraint::activateConstraints(
        { X::left(view).constraintEqualToAnchor(X::left(root)), Y::top(view).constraintEqualToAnchor(Y::top(root)),
            D::height(view).constraintEqualToConstant(10), narrow, wide });
    root->layoutIfNeeded();
    EXPECT_EQ(view->frame(), CGRectMake(0, 0, 100, 10));
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].find("'wide'"), std::string::npos) << log.lines()[0];

    // Nothing new to say on the next pass; once the other one goes, the broken one holds again.
    root->setNeedsLayout();
    root->layoutIfNeeded();
    EXPECT_EQ(log.lines().size(), 1u);
    narrow->setActive(false);
    root->layoutIfNeeded();
    EXPECT_EQ(view->frame(), CGRectMake(0, 0, 200, 10));
}

TEST(LayoutEngine, UnsatisfiableChainDoesNotHang)
{
    LogCapture log;
    auto root = UIView::make(CGRectMake(0, 0, 100, 100));
    std::vector<std::shared_ptr<UIView>> views;
    for (int i = 0; i < 20; ++i)
        views.push_back(constrainedView(root));
    std::vector<std::shared_ptr<NSLayoutConstraint>> constraints;
    for (size_t i = 0; i < views.size(); ++i) {
        auto& view = views[i];
        auto& next = views[(i + 1) % views.size()];
        // Each view strictly right of the next one, round in a circle.
        constraints.push_back(X::left(view).constraintGreaterThanOrEqualToAnchor(X::right(next), 1));
        constraints.push_back(D::width(view).constraintEqualToConstant(5));
    }
    NSLayoutConstraint::activateConstraints(constraints);
    root->layoutIfNeeded();
    // The views' own widths come first; the step that closes the impossible circle gives way.
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].find(".left >= "), std::string::npos) << log.lines()[0];
    for (auto& view : views)
        EXPECT_EQ(view->frame().size.width, 5);
}

TEST(LayoutEngine, ConstraintsAndAutoresizingShareOneTree)
{
    auto root = UIView::make(CGRectMake(0, 0, 320, 480));
    // A container placed by constraints holds a child placed by its autoresizing mask...
    auto container = UIView::make(CGRectMake(0, 0, 300, 100));
    container->setTranslatesAutoresizingMaskIntoConstraints(false);
    root->addSubview(container);
    auto flexible = UIView::make(CGRectMake(5, 5, 290, 90));
    flexible->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    container->addSubview(flexible);
    addFormat(root, "H:|-10-[container]-10-|", { { "container", container } });
    addFormat(root, "V:|-20-[container(100)]", { { "container", container } });
    // ...and a sibling placed by constraints against that child, and below a view with a fixed frame.
    auto fixed = UIView::make(CGRectMake(0, 300, 50, 30));
    root->addSubview(fixed);
    auto follower = constrainedView(root);
    NSLayoutConstraint::activateConstraints({ X::left(follower).constraintEqualToAnchor(X::right(flexible)),
        Y::top(follower).constraintEqualToAnchor(Y::bottom(fixed), 4), D::width(follower).constraintEqualToConstant(5),
        D::height(follower).constraintEqualToConstant(5) });
    root->layoutIfNeeded();
    EXPECT_EQ(container->frame(), CGRectMake(10, 20, 300, 100));
    EXPECT_EQ(flexible->frame(), CGRectMake(5, 5, 290, 90));
    EXPECT_EQ(follower->frame(), CGRectMake(305, 334, 5, 5));

    root->setFrame(CGRectMake(0, 0, 420, 480));
    root->layoutIfNeeded();
    EXPECT_EQ(container->frame(), CGRectMake(10, 20, 400, 100));
    EXPECT_EQ(flexible->frame(), CGRectMake(5, 5, 390, 90));
    EXPECT_EQ(follower->frame(), CGRectMake(405, 334, 5, 5));
}

TEST(LayoutEngine, ContainerTakesTheSizeOfItsContent)
{
    // Like a navigation title view: two 52 x 28 icons with 8 points above and below.
    auto root = UIView::make(CGRectMake(0, 0, 320, 100));
    auto title = constrainedView(root);
    auto first = constrainedView(title), second = constrainedView(title);
    NSLayoutConstraint::activateConstraints({
        X::left(title).constraintEqualToAnchor(X::left(root), 8),
        Y::top(title).constraintEqualToAnchor(Y::top(root), 8),
        D::height(first).constraintEqualToConstant(28),
        D::width(first).constraintEqualToAnchor(D::height(first), 1, 24),
        Y::top(first).constraintEqualToAnchor(Y::top(title), 8),
        X::leading(first).constraintEqualToAnchor(X::leading(title)),
        X::leading(second).constraintEqualToAnchor(X::trailing(first)),
        D::width(second).constraintEqualToAnchor(D::width(first)),
        D::height(second).constraintEqualToAnchor(D::height(first)),
        Y::top(second).constraintEqualToAnchor(Y::top(first)),
        X::right(second).constraintEqualToAnchor(X::right(title)),
        Y::bottom(title).constraintEqualToAnchor(Y::bottom(first), 8),
    });
    root->layoutIfNeeded();
    EXPECT_EQ(title->frame(), CGRectMake(8, 8, 104, 44));
    EXPECT_EQ(first->frame(), CGRectMake(0, 8, 52, 28));
    EXPECT_EQ(second->frame(), CGRectMake(52, 8, 52, 28));
}

TEST(LayoutEngine, EachViewIsPlacedByItsOwnSuperview)
{
    for (bool superviewLaysOut : { true, false }) {
        auto root = UIView::make(CGRectMake(0, 0, 320, 100));
        std::shared_ptr<UIView> middle = superviewLaysOut
            ? UIView::make(CGRectMake(10, 10, 200, 50))
            : std::shared_ptr<UIView>(InertView::make(CGRectMake(10, 10, 200, 50)));
        root->addSubview(middle);
        auto inner = constrainedView(middle);
        // Held by the root, about a view two levels down.
        NSLayoutConstraint::activateConstraints({ X::left(inner).constraintEqualToAnchor(X::left(root), 30),
            Y::top(inner).constraintEqualToAnchor(Y::top(middle)), D::width(inner).constraintEqualToConstant(20),
            D::height(inner).constraintEqualToConstant(20) });
        ASSERT_EQ(root->constraints().size(), 1u);
        root->layoutIfNeeded();
        EXPECT_EQ(inner->frame(), superviewLaysOut ? CGRectMake(20, 0, 20, 20) : CGRectZero) << superviewLaysOut;
    }
}

TEST(LayoutEngine, TransformedViewIsPlacedBeforeItsTransform)
{
    auto root = UIView::make(CGRectMake(0, 0, 320, 200));
    auto view = constrainedView(root);
    view->setTransform(CGAffineTransformMakeScale(2, 2));
    addFormat(root, "H:|-50-[view(100)]", { { "view", view } });
    addFormat(root, "V:|-50-[view(50)]", { { "view", view } });
    root->layoutIfNeeded();
    EXPECT_EQ(view->bounds().size, CGSizeMake(100, 50));
    EXPECT_EQ(view->center(), CGPointMake(100, 75));
    EXPECT_EQ(view->frame(), CGRectMake(0, 25, 200, 100));
    EXPECT_EQ(view->transform(), CGAffineTransformMakeScale(2, 2));
}

TEST(LayoutEngine, BaselinesFollowTheTextOffsets)
{
    auto root = UIView::make(CGRectMake(0, 0, 320, 200));
    auto a = ContentView::make({ 40, 20 }), b = ContentView::make({ 40, 30 });
    b->m_lastBaselineFromBottom = 6;
    root->addSubview(a);
    root->addSubview(b);
    addFormat(root, "H:|[a]-[b]", { { "a", a }, { "b", b } });
    auto last = Y::lastBaseline(b).constraintEqualToAnchor(Y::lastBaseline(a));
    NSLayoutConstraint::activateConstraints({ Y::top(a).constraintEqualToAnchor(Y::top(root), 50), last });
    root->layoutIfNeeded();
    // a's last baseline is at 50 + 20 - 4 = 66; b's bottom sits 6 below it.
    EXPECT_EQ(b->frame(), CGRectMake(48, 42, 40, 30));
    last->setActive(false);
    Y::firstBaseline(b).constraintEqualToAnchor(Y::lastBaseline(a)).get()->setActive(true);
    root->layoutIfNeeded();
    // Now b's first baseline, 10 below its top, is on a's last baseline.
    EXPECT_EQ(b->frame(), CGRectMake(48, 56, 40, 30));
}

TEST(LayoutEngine, ItemsLeavingTheTreeAreSkipped)
{
    auto root = UIView::make(CGRectMake(0, 0, 320, 200));
    auto a = constrainedView(root), b = constrainedView(root);
    auto follow = X::left(a).constraintEqualToAnchor(X::right(b), 10);
    NSLayoutConstraint::activateConstraints({ follow, X::left(b).constraintEqualToAnchor(X::left(root), 5),
        D::width(b).constraintEqualToConstant(20), D::width(a).constraintEqualToConstant(20) });
    root->layoutIfNeeded();
    EXPECT_EQ(a->frame().origin.x, 35);
    // Keep the constraint in root while b leaves the tree, then while it dies.
    b->removeFromSuperview();
    root->addConstraint(follow);
    root->setNeedsLayout();
    root->layoutIfNeeded();
    b.reset();
    root->setNeedsLayout();
    root->layoutIfNeeded();
    EXPECT_EQ(a->frame().size.width, 20);
}

TEST(LayoutEngine, NegativeSizesComeOutEmpty)
{
    auto root = UIView::make(CGRectMake(0, 0, 320, 200));
    auto view = constrainedView(root);
    addFormat(root, "H:|-200-[view]-200-|", { { "view", view } });
    addFormat(root, "V:|[view(-5)]", { { "view", view } });
    root->layoutIfNeeded();
    EXPECT_EQ(view->frame().size, CGSizeZero);
}

}
