#include "platform/ui/UIView.h"

#include "platform/foundation/NSLog.h"
#include "platform/ui/CALayer.h"
#include "platform/ui/UIWindow.h"
#include "tests/support/MainRunLoopTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// Writes every callback it hears into a shared log, prefixed with its name.
class LoggingView : public UIView {
public:
    static std::shared_ptr<LoggingView> make(std::string name, std::vector<std::string>& log, CGRect frame = CGRectZero)
    {
        auto view = finishMaking(new LoggingView(frame));
        view->m_name = std::move(name);
        view->m_log = &log;
        return view;
    }

    int layoutCount { 0 };
    std::function<void(LoggingView&)> onLayout;

    void willMoveToSuperview(UIView* superview) override
    {
        note(superview ? "willMoveToSuperview" : "willMoveToSuperview(null)");
    }
    void didMoveToSuperview() override { note("didMoveToSuperview"); }
    void willMoveToWindow(UIWindow* window) override { note(window ? "willMoveToWindow" : "willMoveToWindow(null)"); }
    void didMoveToWindow() override { note("didMoveToWindow"); }
    void didAddSubview(UIView*) override { note("didAddSubview"); }
    void willRemoveSubview(UIView*) override { note("willRemoveSubview"); }
    void tintColorDidChange() override { note("tintColorDidChange"); }
    void layoutSubviews() override
    {
        layoutCount++;
        UIView::layoutSubviews();
        if (onLayout)
            onLayout(*this);
    }

private:
    using UIView::UIView;
    void note(const std::string& what) { m_log->push_back(m_name + "." + what); }

    std::string m_name;
    std::vector<std::string>* m_log { nullptr };
};

std::string order(const UIView& parent)
{
    std::string tags;
    for (auto& subview : parent.subviews())
        tags += std::to_string(subview->tag());
    return tags;
}

void expectRectNear(CGRect actual, CGRect expected)
{
    EXPECT_NEAR(actual.origin.x, expected.origin.x, 1e-9);
    EXPECT_NEAR(actual.origin.y, expected.origin.y, 1e-9);
    EXPECT_NEAR(actual.size.width, expected.size.width, 1e-9);
    EXPECT_NEAR(actual.size.height, expected.size.height, 1e-9);
}

class UIViewTest : public MainRunLoopTest {
protected:
    std::shared_ptr<UIView> tagged(int64_t tag)
    {
        auto view = UIView::make();
        view->setTag(tag);
        return view;
    }
    std::vector<std::string> log;
};

TEST_F(UIViewTest, SubviewOrderFollowsEveryInsertAndMove)
{
    auto parent = UIView::make();
    auto one = tagged(1), two = tagged(2), three = tagged(3), four = tagged(4);
    parent->addSubview(one);
    parent->addSubview(two);
    parent->insertSubviewAtIndex(three, 0);
    EXPECT_EQ(order(*parent), "312");
    parent->insertSubviewAboveSubview(four, three.get());
    EXPECT_EQ(order(*parent), "3412");
    parent->insertSubviewBelowSubview(three, two.get());
    EXPECT_EQ(order(*parent), "4132");
    parent->insertSubviewAboveSubview(four, two.get());
    EXPECT_EQ(order(*parent), "1324");
    parent->bringSubviewToFront(one.get());
    EXPECT_EQ(order(*parent), "3241");
    parent->sendSubviewToBack(four.get());
    EXPECT_EQ(order(*parent), "4321");
    parent->exchangeSubviewAtIndex(0, 3);
    EXPECT_EQ(order(*parent), "1324");
    parent->exchangeSubviewAtIndex(0, 9);
    parent->insertSubviewAtIndex(two, 99);
    EXPECT_EQ(order(*parent), "1342");
    parent->addSubview(three);
    EXPECT_EQ(order(*parent), "1423");
    three->removeFromSuperview();
    EXPECT_EQ(order(*parent), "142");
    EXPECT_EQ(three->superview(), nullptr);
    EXPECT_EQ(one->superview(), parent);
}

TEST_F(UIViewTest, AViewCannotBeAddedToItselfOrBelowItself)
{
    std::vector<std::string> lines;
    NSLogSetObserver([&](const std::string& line) { lines.push_back(line); });
    auto outer = UIView::make();
    auto inner = UIView::make();
    outer->addSubview(inner);
    outer->addSubview(outer);
    inner->addSubview(outer);
    inner->insertSubviewAtIndex(outer, 0);
    NSLogSetObserver(nullptr);

    EXPECT_EQ(lines.size(), 3u);
    EXPECT_EQ(outer->superview(), nullptr);
    EXPECT_TRUE(inner->subviews().empty());
    EXPECT_EQ(outer->subviews().size(), 1u);
}

TEST_F(UIViewTest, MovingBetweenSuperviewsAndWindowsTellsEachSideInOrder)
{
    auto window = UIWindow::make(CGRectMake(0, 0, 100, 100));
    auto parent = LoggingView::make("parent", log);
    auto view = LoggingView::make("view", log);
    auto child = LoggingView::make("child", log);
    view->addSubview(child);
    log.clear();

    window->addSubview(parent);
    EXPECT_EQ(log,
        (std::vector<std::string> { "parent.willMoveToSuperview", "parent.willMoveToWindow", "parent.didMoveToWindow",
            "parent.didMoveToSuperview" }));
    log.clear();
    parent->addSubview(view);
    EXPECT_EQ(log,
        (std::vector<std::string> { "view.willMoveToSuperview", "view.willMoveToWindow", "child.willMoveToWindow",
            "child.didMoveToWindow", "view.didMoveToWindow", "view.didMoveToSuperview", "parent.didAddSubview" }));
    EXPECT_EQ(child->window(), window);
    log.clear();
    view->removeFromSuperview();
    EXPECT_EQ(log,
        (std::vector<std::string> { "parent.willRemoveSubview", "view.willMoveToSuperview(null)",
            "view.willMoveToWindow(null)", "child.willMoveToWindow(null)", "child.didMoveToWindow",
            "view.didMoveToWindow", "view.didMoveToSuperview" }));
    EXPECT_EQ(child->window(), nullptr);
}

TEST_F(UIViewTest, AViewMayLeaveItsSuperviewFromItsOwnCallback)
{
    auto window = UIWindow::make(CGRectMake(0, 0, 100, 100));
    auto parent = UIView::make();
    window->addSubview(parent);
    class Leaving : public UIView {
    public:
        static std::shared_ptr<Leaving> make() { return finishMaking(new Leaving(CGRectZero)); }
        void didMoveToWindow() override
        {
            if (window())
                removeFromSuperview();
        }

    private:
        using UIView::UIView;
    };
    std::weak_ptr<Leaving> weak;
    {
        auto leaving = Leaving::make();
        weak = leaving;
        parent->addSubview(leaving);
    }
    EXPECT_TRUE(parent->subviews().empty());
    EXPECT_TRUE(weak.expired());
}

TEST_F(UIViewTest, FrameIsTheBoxOfTheTransformedBoundsAroundTheCenter)
{
    auto view = UIView::make(CGRectMake(10, 20, 100, 50));
    EXPECT_EQ(view->bounds(), CGRectMake(0, 0, 100, 50));
    EXPECT_EQ(view->center(), CGPointMake(60, 45));

    view->setTransform(CGAffineTransformMakeScale(2, 2));
    expectRectNear(view->frame(), CGRectMake(-40, -5, 200, 100));
    EXPECT_EQ(view->bounds(), CGRectMake(0, 0, 100, 50));
    view->setTransform(CGAffineTransformMakeRotation(M_PI / 2));
    expectRectNear(view->frame(), CGRectMake(35, -5, 50, 100));

    // Under a transform a new frame keeps the transform and picks the bounds whose box it is.
    view->setTransform(CGAffineTransformMakeScale(2, 2));
    view->setFrame(CGRectMake(0, 0, 100, 100));
    expectRectNear(view->bounds(), CGRectMake(0, 0, 50, 50));
    EXPECT_EQ(view->center(), CGPointMake(50, 50));
    expectRectNear(view->frame(), CGRectMake(0, 0, 100, 100));
}

TEST_F(UIViewTest, GeometryThatIsNotFiniteIsRefusedAndNegativeSizesAreStandardised)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    auto view = UIView::make(CGRectMake(1, 2, 3, 4));
    NSLogSetObserver([](const std::string&) {});
    for (CGRect bad :
        { CGRectMake(nan, 0, 1, 1), CGRectMake(0, inf, 1, 1), CGRectMake(0, 0, -inf, 1), CGRectMake(0, 0, 1, nan) }) {
        view->setFrame(bad);
        view->setBounds(bad);
        EXPECT_EQ(view->frame(), CGRectMake(1, 2, 3, 4));
    }
    view->setCenter({ nan, 1 });
    view->setTransform(CGAffineTransformMakeScale(inf, 1));
    view->setAlpha(nan);
    NSLogSetObserver(nullptr);
    EXPECT_EQ(view->frame(), CGRectMake(1, 2, 3, 4));
    EXPECT_EQ(view->alpha(), 1);

    view->setFrame(CGRectMake(10, 10, -4, -6));
    EXPECT_EQ(view->frame(), CGRectMake(6, 4, 4, 6));
    view->setAlpha(3);
    EXPECT_EQ(view->alpha(), 1);
    EXPECT_EQ(UIView::make(CGRectMake(nan, 0, 5, 5))->frame(), CGRectZero);
}

TEST_F(UIViewTest, PointsConvertThroughTransformsAndScrollOffsets)
{
    auto root = UIView::make(CGRectMake(0, 0, 400, 400));
    auto scroller = UIView::make(CGRectMake(50, 50, 200, 200));
    scroller->setBounds(CGRectMake(0, 100, 200, 200));
    auto scaled = UIView::make(CGRectMake(0, 100, 50, 50));
    scaled->setTransform(CGAffineTransformMakeScale(2, 2));
    root->addSubview(scroller);
    scroller->addSubview(scaled);

    // The scaled view's top left corner sits at (-25, 75) of the scroller's content, 100 points scrolled away.
    CGPoint inRoot = scaled->convertPointToView({ 0, 0 }, root.get());
    EXPECT_DOUBLE_EQ(inRoot.x, 25);
    EXPECT_DOUBLE_EQ(inRoot.y, 25);
    CGPoint back = scaled->convertPointFromView(inRoot, root.get());
    EXPECT_NEAR(back.x, 0, 1e-9);
    EXPECT_NEAR(back.y, 0, 1e-9);
    EXPECT_EQ(scaled->convertPointToView({ 0, 0 }, nullptr), inRoot);
    expectRectNear(scaled->convertRectToView(scaled->bounds(), scroller.get()), CGRectMake(-25, 75, 100, 100));

    auto sibling = UIView::make(CGRectMake(300, 300, 10, 10));
    root->addSubview(sibling);
    CGPoint between = scaled->convertPointToView({ 25, 25 }, sibling.get());
    EXPECT_NEAR(between.x, -225, 1e-9);
    EXPECT_NEAR(between.y, -225, 1e-9);
}

TEST_F(UIViewTest, HitTestingSkipsViewsThatCannotTakeTouches)
{
    struct Case {
        const char* name;
        std::function<void(UIView&)> change;
        bool isHit;
    };
    const Case cases[] = {
        { "plain", [](UIView&) {}, true },
        { "hidden", [](UIView& v) { v.setHidden(true); }, false },
        { "interaction off", [](UIView& v) { v.setUserInteractionEnabled(false); }, false },
        { "alpha below 0.01", [](UIView& v) { v.setAlpha(0.009); }, false },
        { "alpha 0.01", [](UIView& v) { v.setAlpha(0.01); }, true },
        { "moved away",
            [](UIView& v) {
                v.setCenter({ 500, 500 });
            },
            false },
    };
    for (auto& testCase : cases) {
        auto root = UIView::make(CGRectMake(0, 0, 100, 100));
        auto child = UIView::make(CGRectMake(10, 10, 50, 50));
        root->addSubview(child);
        testCase.change(*child);
        EXPECT_EQ(root->hitTest({ 20, 20 }, nullptr), testCase.isHit ? child : root) << testCase.name;
    }

    // Front to back; a subview outside its superview's bounds cannot be hit there.
    auto root = UIView::make(CGRectMake(0, 0, 100, 100));
    auto back = UIView::make(CGRectMake(0, 0, 100, 100));
    auto front = UIView::make(CGRectMake(50, 50, 100, 100));
    root->addSubview(back);
    root->addSubview(front);
    EXPECT_EQ(root->hitTest({ 60, 60 }, nullptr), front);
    EXPECT_EQ(root->hitTest({ 40, 40 }, nullptr), back);
    EXPECT_EQ(root->hitTest({ 120, 120 }, nullptr), nullptr);
}

TEST_F(UIViewTest, ViewWithTagSearchesDepthFirstFromTheViewItself)
{
    auto root = tagged(7);
    auto first = tagged(1), deep = tagged(5), second = tagged(5);
    root->addSubview(first);
    first->addSubview(deep);
    root->addSubview(second);
    EXPECT_EQ(root->viewWithTag(7), root);
    EXPECT_EQ(root->viewWithTag(5), deep);
    EXPECT_EQ(root->viewWithTag(9), nullptr);
}

TEST_F(UIViewTest, TintIsInheritedDimmedAndAnnouncedWhereItChanges)
{
    auto root = LoggingView::make("root", log);
    auto own = LoggingView::make("own", log);
    auto inherits = LoggingView::make("inherits", log);
    own->setTintColor(UIColor::redColor());
    root->addSubview(own);
    root->addSubview(inherits);
    EXPECT_EQ(inherits->tintColor(), UIColor::systemBlueColor());
    auto tintChanges = [&] {
        std::vector<std::string> changes;
        for (auto& line : log) {
            if (line.ends_with("tintColorDidChange"))
                changes.push_back(line.substr(0, line.find('.')));
        }
        log.clear();
        return changes;
    };
    tintChanges();

    UIColor green = UIColor::colorWithRGB255(0, 128, 0);
    root->setTintColor(green);
    EXPECT_EQ(tintChanges(), (std::vector<std::string> { "root", "inherits" }));
    root->setTintColor(green);
    EXPECT_TRUE(tintChanges().empty());

    root->setTintAdjustmentMode(UIViewTintAdjustmentMode::Dimmed);
    EXPECT_EQ(inherits->effectiveTintAdjustmentMode(), UIViewTintAdjustmentMode::Dimmed);
    double hue, saturation, brightness, alpha;
    inherits->tintColor().getHue(&hue, &saturation, &brightness, &alpha);
    EXPECT_EQ(saturation, 0);
    EXPECT_DOUBLE_EQ(brightness, 128 / 255.0);
    EXPECT_EQ(tintChanges(), (std::vector<std::string> { "root", "own", "inherits" }));

    // A view that insists on its own mode and colour shows them whatever happens above it.
    own->setTintAdjustmentMode(UIViewTintAdjustmentMode::Normal);
    EXPECT_EQ(own->tintColor(), UIColor::redColor());
    EXPECT_EQ(tintChanges(), (std::vector<std::string> { "own" }));
    own->removeFromSuperview();
    inherits->removeFromSuperview();
    EXPECT_EQ(tintChanges(), (std::vector<std::string> { "inherits" }));
    EXPECT_EQ(inherits->tintColor(), UIColor::systemBlueColor());
}

TEST_F(UIViewTest, AutoresizingSharesASizeChangeAmongTheFlexibleParts)
{
    struct Case {
        UIViewAutoresizing mask;
        CGRect frame;
        CGRect expected;
    };
    // The superview grows from 200 x 100 to 300 x 160.
    const Case cases[] = {
        { UIViewAutoresizingNone, CGRectMake(50, 20, 100, 60), CGRectMake(50, 20, 100, 60) },
        { UIViewAutoresizingFlexibleWidth, CGRectMake(50, 20, 100, 60), CGRectMake(50, 20, 200, 60) },
        { UIViewAutoresizingFlexibleLeftMargin, CGRectMake(50, 20, 100, 60), CGRectMake(150, 20, 100, 60) },
        { UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin, CGRectMake(20, 20, 100, 60),
            CGRectMake(40, 20, 100, 60) },
        { UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleWidth
                | UIViewAutoresizingFlexibleRightMargin,
            CGRectMake(50, 20, 100, 60), CGRectMake(75, 20, 150, 60) },
        { UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight, CGRectMake(0, 0, 200, 100),
            CGRectMake(0, 0, 300, 160) },
        { UIViewAutoresizingFlexibleTopMargin | UIViewAutoresizingFlexibleHeight, CGRectMake(0, 20, 10, 60),
            CGRectMake(0, 35, 10, 105) },
        // Flexible parts that are all zero share the change evenly.
        { UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleWidth, CGRectMake(0, 0, 0, 10),
            CGRectMake(50, 0, 50, 10) },
    };
    for (auto& testCase : cases) {
        auto parent = UIView::make(CGRectMake(0, 0, 200, 100));
        auto child = UIView::make(testCase.frame);
        child->setAutoresizingMask(testCase.mask);
        parent->addSubview(child);
        parent->setFrame(CGRectMake(0, 0, 300, 160));
        expectRectNear(child->frame(), testCase.expected);
    }

    auto parent = UIView::make(CGRectMake(0, 0, 200, 100));
    auto byConstraints = UIView::make(CGRectMake(0, 0, 10, 10));
    byConstraints->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    byConstraints->setTranslatesAutoresizingMaskIntoConstraints(false);
    parent->addSubview(byConstraints);
    parent->setBounds(CGRectMake(0, 0, 400, 100));
    EXPECT_EQ(byConstraints->frame().size.width, 10);
}

TEST_F(UIViewTest, LayoutRunsOnceAtTheEndOfTheRunLoopTurnForViewsInAWindow)
{
    auto window = UIWindow::make(CGRectMake(0, 0, 100, 100));
    auto view = LoggingView::make("view", log, CGRectMake(0, 0, 50, 50));
    window->addSubview(view);
    loop.drain();
    int before = view->layoutCount;
    EXPECT_GE(before, 1);

    view->setNeedsLayout();
    view->setNeedsLayout();
    EXPECT_EQ(view->layoutCount, before);
    loop.drain();
    EXPECT_EQ(view->layoutCount, before + 1);

    // A size change asks for layout; layoutIfNeeded does it now, and nothing is left for the run loop.
    view->setBounds(CGRectMake(0, 0, 60, 60));
    view->layoutIfNeeded();
    EXPECT_EQ(view->layoutCount, before + 2);
    loop.drain();
    EXPECT_EQ(view->layoutCount, before + 2);

    // A pass dropped unrun (a test discarding pending work) does not stop the next one from being scheduled.
    view->setNeedsLayout();
    loop.discardPendingWork();
    view->setNeedsLayout();
    loop.drain();
    EXPECT_EQ(view->layoutCount, before + 3);

    // Outside a window nothing happens by itself.
    auto loose = LoggingView::make("loose", log);
    loose->setNeedsLayout();
    loop.drain();
    EXPECT_EQ(loose->layoutCount, 0);
    loose->layoutIfNeeded();
    EXPECT_EQ(loose->layoutCount, 1);
}

TEST_F(UIViewTest, LayoutIfNeededStartsAtTheTopmostAncestorThatNeedsIt)
{
    auto outer = LoggingView::make("outer", log);
    auto middle = LoggingView::make("middle", log);
    auto inner = LoggingView::make("inner", log);
    outer->addSubview(middle);
    middle->addSubview(inner);
    outer->layoutIfNeeded();
    std::vector<std::string> order;
    outer->onLayout = [&](LoggingView&) { order.push_back("outer"); };
    inner->onLayout = [&](LoggingView&) { order.push_back("inner"); };

    outer->setNeedsLayout();
    inner->setNeedsLayout();
    inner->layoutIfNeeded();
    EXPECT_EQ(order, (std::vector<std::string> { "outer", "inner" }));
    EXPECT_EQ(middle->layoutCount, 1);
}

TEST_F(UIViewTest, AViewThatKeepsAskingForLayoutDoesNotHangTheRunLoop)
{
    auto window = UIWindow::make(CGRectMake(0, 0, 100, 100));
    auto restless = LoggingView::make("restless", log);
    restless->onLayout = [](LoggingView& view) {
        if (auto superview = view.superview())
            superview->setNeedsLayout();
        view.setNeedsLayout();
    };
    window->addSubview(restless);
    loop.drain();
    EXPECT_GT(restless->layoutCount, 0);
    EXPECT_LE(restless->layoutCount, 3);
}

TEST_F(UIViewTest, SizeToFitTakesSizeThatFitsAndKeepsTheOrigin)
{
    class Fitting : public UIView {
    public:
        static std::shared_ptr<Fitting> make(CGRect frame) { return finishMaking(new Fitting(frame)); }
        CGSize sizeThatFits(CGSize) const override { return { 30, 12 }; }

    private:
        using UIView::UIView;
    };
    auto view = Fitting::make(CGRectMake(5, 6, 100, 100));
    view->sizeToFit();
    EXPECT_EQ(view->frame(), CGRectMake(5, 6, 30, 12));
    auto plain = UIView::make(CGRectMake(1, 1, 8, 9));
    plain->sizeToFit();
    EXPECT_EQ(plain->frame(), CGRectMake(1, 1, 8, 9));
    EXPECT_EQ(plain->intrinsicContentSize(), CGSizeMake(UIViewNoIntrinsicMetric, UIViewNoIntrinsicMetric));
}

TEST_F(UIViewTest, SafeAreaInsetsAreThePartsOfTheWindowsInsetsInsideTheView)
{
    auto window = UIWindow::make(CGRectMake(0, 0, 375, 812));
    window->setWindowSafeAreaInsets(UIEdgeInsetsMake(44, 0, 34, 0));
    auto full = UIView::make(window->bounds());
    auto top = UIView::make(CGRectMake(0, 20, 100, 100));
    auto middle = UIView::make(CGRectMake(0, 300, 100, 100));
    window->addSubview(full);
    window->addSubview(top);
    window->addSubview(middle);
    EXPECT_EQ(full->safeAreaInsets(), UIEdgeInsetsMake(44, 0, 34, 0));
    EXPECT_EQ(top->safeAreaInsets(), UIEdgeInsetsMake(24, 0, 0, 0));
    EXPECT_EQ(middle->safeAreaInsets(), UIEdgeInsetsZero);
    EXPECT_EQ(UIView::make(CGRectMake(0, 0, 10, 10))->safeAreaInsets(), UIEdgeInsetsZero);
}

TEST_F(UIViewTest, ClassNameIsTheClassAsWritten)
{
    EXPECT_EQ(UIView::make()->className(), "UIView");
    EXPECT_EQ(UIWindow::make(CGRectZero)->className(), "UIWindow");
}

}
