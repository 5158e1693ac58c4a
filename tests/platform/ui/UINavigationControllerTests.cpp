#include "platform/ui/UINavigationController.h"

#include "platform/foundation/NSRunLoop.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/CALayer.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UINavigationSlideAnimator.h"
#include "platform/ui/UIToolbar.h"
#include "platform/ui/UIViewControllerTransitioning.h"
#include "tests/platform/ui/ControllerTestSupport.h"
#include "tests/support/ui/UIHarness.h"

#include <gtest/gtest.h>

#ifndef ZORVANTA_SCREENSHOT_DIR
// Tests run in their build folder.
#define ZORVANTA_SCREENSHOT_DIR "screenshots"
#endif

namespace {

using Log = std::vector<std::string>;

// Adds the new view and completes after its duration, unless told never to complete.
class ManualAnimator : public UIViewControllerAnimatedTransitioning {
public:
    NSTimeInterval transitionDuration(UIViewControllerContextTransitioning*) override { return duration; }
    void animateTransition(UIViewControllerContextTransitioning& context) override
    {
        log->push_back("animator.animateTransition");
        // Placing the incoming view in the container is the animator's job; the custom animator
        // test later expects that view to be in the window.
        context.containerView()->addSubview(context.viewForKey(UITransitionContextKey::To));
        this->context = context.shared_from_this();
        if (!completes)
            return;
        // The scheduled block holds the context weakly, so a pending completion does not keep an
        // ended transition alive; if the context is gone when the delay runs out, the block does
        // nothing.
        std::weak_ptr<UIViewControllerContextTransitioning> weakContext = this->context;
        NSRunLoop::main().scheduleAfter(duration, [weakContext] {
            if (auto context = weakContext.lock())
                context->completeTransition(!context->transitionWasCancelled());
        });
    }
    // The flag separates the two endings in the log: true becomes "animator.ended", false becomes
    // "animator.cancelled", which is what the cancelled interactive push expects as its last
    // entry.
    void animationEnded(bool completed) override
    {
        log->push_back(completed ? "animator.ended" : "animator.cancelled");
    }

    std::shared_ptr<Log> log;
    // Used both as the reported duration and as the delay before completion, so the two agree.
    // Tests that wait for the time limit add it to the grace period.
    NSTimeInterval duration { 0.25 };
    // When false, animateTransition still adds the view and stores the context but schedules
    // nothing, which leaves the ending to the test or to the navigation controller's time limit.
    bool completes { true };
    std::weak_ptr<UIViewControllerContextTransitioning> context;
};

// Plays the part of a gesture: it puts the incoming view in place, then does nothing more, so
// progress, decision and completion come from the test through the stored context.
class ManualInteraction : public UIViewControllerInteractiveTransitioning {
public:
    void startInteractiveTransition(UIViewControllerContextTransitioning& context) override
    {
        context.containerView()->addSubview(context.viewForKey(UITransitionContextKey::To));
        this->context = context.shared_from_this();
    }
    // Filled while the push call is still running, so tests can lock it right afterwards. Being
    // weak, it does not prolong the transition it observes.
    std::weak_ptr<UIViewControllerContextTransitioning> context;
};

// Logs the delegate calls and answers with whatever the test has put in its two fields. The log
// pointer must be set before the delegate is installed, because the callbacks dereference it
// unchecked.
class RecordingDelegate : public UINavigationControllerDelegate {
public:
    void navigationControllerWillShowViewController(UINavigationController&, UIViewController&, bool) override
    {
        log->push_back("delegate.willShow");
    }
    void navigationControllerDidShowViewController(UINavigationController&, UIViewController&, bool) override
    {
        log->push_back("delegate.didShow");
    }
    std::shared_ptr<UIViewControllerAnimatedTransitioning> navigationControllerAnimationControllerForOperation(
        UINavigationController&, UINavigationControllerOperation, UIViewController&, UIViewController&) override
    {
        log->push_back("delegate.animator");
        return animator;
    }
    std::shared_ptr<UIViewControllerInteractiveTransitioning>
    navigationControllerInteractionControllerForAnimationController(
        UINavigationController&, UIViewControllerAnimatedTransitioning&) override
    {
        log->push_back("delegate.interaction");
        return interaction;
    }

    std::shared_ptr<Log> log;
    // Null selects the built-in slide. The exact logs of the first two tests also show that no
    // interaction is asked for in that case: "delegate.animator" is followed directly by
    // "delegate.willShow".
    std::shared_ptr<UIViewControllerAnimatedTransitioning> animator;
    // Null lets the animator run by itself; when set, the interaction starts the transition and
    // the animator's animateTransition is not called.
    std::shared_ptr<UIViewControllerInteractiveTransitioning> interaction;
};

class UINavigationControllerTest : public UIHarnessTest {
protected:
    void SetUp() override
    {
        // The base class comes first because the lines below already use the harness window.
        UIHarnessTest::SetUp();
        root = RecordingController::make("root", log);
        root->setTitle("Root");
        navigation = UINavigationController::make(root);
        // Being the window's root puts the root screen through its first appearance. Draining and
        // then clearing the log keeps those entries out of the lists the tests compare.
        ui->window().setRootViewController(navigation);
        ui->drain();
        // The delegate is prepared but not installed; tests that want its entries in the log call
        // setDelegate themselves.
        delegate->log = log;
        log->clear();
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: the navigation controller leaves the window before the base
        // class teardown runs.
        ui->window().setRootViewController(nullptr);
        UIHarnessTest::TearDown();
    }

    // The name serves as log prefix and as title, so a controller made as "other" logs
    // "other.viewDidLoad" and gives the back button the text "other".
    std::shared_ptr<RecordingController> controller(const std::string& name)
    {
        auto made = RecordingController::make(name, log);
        made->setTitle(name);
        return made;
    }

    // An animated push through the delegate's animator, which does not complete by itself, and its interaction.
    struct InteractivePush {
        std::shared_ptr<ManualAnimator> animator { std::make_shared<ManualAnimator>() };
        std::shared_ptr<ManualInteraction> interaction { std::make_shared<ManualInteraction>() };
    };
    // Both objects go into the delegate before the push, since the delegate is questioned during
    // that call. The delegate is still installed on return; tests that want later changes to use
    // the built-in slide clear it.
    InteractivePush pushInteractively(const std::shared_ptr<UIViewController>& next)
    {
        InteractivePush push;
        push.animator->log = log;
        // With the interaction in charge the test decides when the transition ends, so no timed
        // completion may compete with it.
        push.animator->completes = false;
        delegate->animator = push.animator;
        delegate->interaction = push.interaction;
        navigation->setDelegate(delegate);
        navigation->pushViewController(next, true);
        return push;
    }

    std::shared_ptr<Log> log { std::make_shared<Log>() };
    std::shared_ptr<RecordingController> root;
    std::shared_ptr<UINavigationController> navigation;
    std::shared_ptr<RecordingDelegate> delegate { std::make_shared<RecordingDelegate>() };
};

// The expected log is split at the return of the push: view loading, delegate questions and the
// "will" callbacks belong to the call itself, while the "did" callbacks wait for the end of the
// animation.
TEST_F(UINavigationControllerTest, AnimatedPushAsksTheDelegateDuringTheCallThenRunsTheLifecycleInOrder)
{
    auto next = controller("next");
    navigation->setDelegate(delegate);
    navigation->pushViewController(next, true);
    navigation->setDelegate(nullptr);
    EXPECT_EQ(*log,
        (Log { "next.willMoveToParent", "next.viewDidLoad", "delegate.animator", "delegate.willShow",
            "root.viewWillDisappear", "next.viewWillAppear" }));
    EXPECT_EQ(navigation->topViewController(), next);
    EXPECT_TRUE(navigation->isInTransition());
    log->clear();
    // The extra 0.05 carries the clock past the end of the slide instead of landing exactly on it.
    ui->advance(UINavigationSlideAnimator::duration + 0.05);
    EXPECT_FALSE(navigation->isInTransition());
    // The delegate slot was cleared after the call: it hears nothing more.
    EXPECT_EQ(*log, (Log { "root.viewDidDisappear", "next.viewDidAppear", "next.didMoveToParent" }));
    // After a push the covered screen stays on the stack, but its view leaves the hierarchy.
    EXPECT_EQ(root->view()->superview(), nullptr);
    EXPECT_TRUE(next->view()->window());
    EXPECT_EQ(next->view()->frame(), ui->window().bounds());
    EXPECT_EQ(navigation->navigationBar()->topItem(), next->navigationItem());
}

TEST_F(UINavigationControllerTest, PopAndSetRunTheLifecycleAndContainment)
{
    auto second = controller("second");
    auto third = controller("third");
    // The second controller goes in beneath the top, so its view is not loaded here. That is why
    // "second.viewDidLoad" turns up only in the log of the pop below.
    navigation->setViewControllers({ root, second, third }, false);
    EXPECT_EQ(navigation->navigationBar()->items().size(), 3u);
    log->clear();
    navigation->setDelegate(delegate);
    auto popped = navigation->popViewControllerAnimated(true);
    ui->advance(0.5);
    EXPECT_EQ(popped, third);
    // In an animated pop the leaving controller hears willMoveToNoParent first and
    // didMoveToNoParent last, after the delegate's didShow, so it is still contained while it
    // slides out.
    EXPECT_EQ(*log,
        (Log { "third.willMoveToNoParent", "second.viewDidLoad", "delegate.animator", "delegate.willShow",
            "third.viewWillDisappear", "second.viewWillAppear", "third.viewDidDisappear", "second.viewDidAppear",
            "delegate.didShow", "third.didMoveToNoParent" }));
    EXPECT_EQ(third->parentViewController(), nullptr);

    log->clear();
    auto replacement = controller("replacement");
    navigation->setViewControllers({ root, replacement }, false);
    // Without animation the containment calls are finished before the new view is loaded and
    // shown, and the delegate is not asked for an animator. Root is in both stacks and beneath the
    // top, so it logs nothing.
    EXPECT_EQ(*log,
        (Log { "replacement.willMoveToParent", "second.willMoveToNoParent", "second.didMoveToNoParent",
            "replacement.didMoveToParent", "replacement.viewDidLoad", "delegate.willShow", "second.viewWillDisappear",
            "replacement.viewWillAppear", "second.viewDidDisappear", "replacement.viewDidAppear",
            "delegate.didShow" }));
    EXPECT_EQ(navigation->viewControllers(), (std::vector<std::shared_ptr<UIViewController>> { root, replacement }));
    // The back title comes from the controller under the top one, here root with the title "Root"
    // given in SetUp.
    EXPECT_EQ(navigation->navigationBar()->backButtonTitle(), "Root");

    auto poppedToRoot = navigation->popToRootViewControllerAnimated(false);
    // The result lists the controllers that were removed; root stays and is not part of it.
    EXPECT_EQ(poppedToRoot, (std::vector<std::shared_ptr<UIViewController>> { replacement }));
    EXPECT_EQ(navigation->topViewController(), root);
}

// The stack holds root and second, so a refused change must leave a count of 2, start no
// transition and log the given fragment.
TEST_F(UINavigationControllerTest, BadStackChangesAreRefusedWithALogLine)
{
    auto second = controller("second");
    navigation->pushViewController(second, false);
    struct Case {
        const char* name;
        std::function<void()> change;
        const char* logged;
    };
    // The foreign controller exists only as a temporary, whose raw pointer stays valid until the
    // pop call returns. The lambdas capture by reference and run before the test ends.
    Case cases[] = {
        { "push of a controller on the stack", [&] { navigation->pushViewController(root, true); },
            "already on the stack" },
        { "pop to a foreign controller", [&] { navigation->popToViewController(controller("x").get(), true); },
            "not on the stack" },
        { "empty stack", [&] { navigation->setViewControllers({}, true); }, "empty stack" },
    };
    for (auto& entry : cases) {
        LogCapture capture;
        entry.change();
        EXPECT_TRUE(capture.contains(entry.logged)) << entry.name;
        EXPECT_EQ(navigation->viewControllers().size(), 2u) << entry.name;
        EXPECT_FALSE(navigation->isInTransition()) << entry.name;
    }
    // A controller that contains the navigation controller would end up containing itself.
    auto outer = controller("outer");
    outer->addChildViewController(navigation);
    // Covers an ancestor of the navigation controller and the navigation controller itself; both
    // would close a containment loop.
    for (auto& container : std::vector<std::shared_ptr<UIViewController>> { outer, navigation }) {
        LogCapture capture;
        navigation->pushViewController(container, true);
        // The two entry points react differently: the push is dropped whole, while setting a stack
        // leaves out just the offending entry. The stack {root, outer} therefore becomes {root},
        // which also removes second on the first pass.
        navigation->setViewControllers({ root, container }, false);
        EXPECT_TRUE(capture.contains("a push of a controller that contains the stack was refused"));
        EXPECT_TRUE(capture.contains("a controller that contains the stack was left out"));
        EXPECT_EQ(navigation->viewControllers(), (std::vector<std::shared_ptr<UIViewController>> { root }));
        // The refusal must not touch existing parents: outer has none, and the navigation
        // controller still belongs to outer.
        EXPECT_EQ(container->parentViewController(), container == outer ? nullptr : outer);
    }
    // Ends the temporary containment in outer before the last check.
    navigation->removeFromParentViewController();

    // The loop has left root alone on the stack, so this pop has nothing to remove: it returns
    // null, logs and keeps the count at 1.
    LogCapture capture;
    EXPECT_EQ(navigation->popViewControllerAnimated(true), nullptr);
    EXPECT_TRUE(capture.contains("pop of the root"));
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
}

TEST_F(UINavigationControllerTest, CustomAnimatorPlaysAndEnds)
{
    auto animator = std::make_shared<ManualAnimator>();
    animator->log = log;
    delegate->animator = animator;
    navigation->setDelegate(delegate);
    auto next = controller("next");
    navigation->pushViewController(next, true);
    // The animator starts inside the push call, after the other callbacks, so its entry is already
    // the last one.
    EXPECT_EQ(log->back(), "animator.animateTransition");
    ui->advance(0.1);
    // The bar follows its own clock while the animator reports no progress.
    EXPECT_GT(navigation->navigationBar()->itemTransitionProgress(), 0);
    // Together with the earlier 0.1 this makes 0.3, past the animator's 0.25, so its own scheduled
    // completion ends the transition.
    ui->advance(0.2);
    EXPECT_FALSE(navigation->isInTransition());
    EXPECT_EQ(log->back(), "animator.ended");
    EXPECT_EQ(root->view()->superview(), nullptr);
    EXPECT_TRUE(next->view()->window());
    EXPECT_TRUE(next->hasAppeared());
    EXPECT_FALSE(root->isAppearing());
}

struct InteractiveCase {
    const char* name;
    bool finishes;
};

// GoogleTest calls this to print the parameter, so a failure shows the case name instead of raw
// bytes.
void PrintTo(const InteractiveCase& entry, std::ostream* stream) { *stream << entry.name; }

class UINavigationControllerInteractiveTest : public UINavigationControllerTest,
                                              public ::testing::WithParamInterface<InteractiveCase> { };

TEST_P(UINavigationControllerInteractiveTest, ReportedProgressDrivesTheBarAndTheEndDecidesTheStack)
{
    auto next = controller("next");
    // The names bind in the order of the struct's fields: animator first, then interaction.
    auto [animator, interaction] = pushInteractively(next);
    auto context = interaction->context.lock();
    ASSERT_TRUE(context);
    EXPECT_TRUE(context->isInteractive());
    // An interactive transition begins with the interaction, so the animator must not have been
    // started.
    EXPECT_EQ(std::find(log->begin(), log->end(), "animator.animateTransition"), log->end());

    context->updateInteractiveTransition(0.4);
    // A whole second passes, well beyond the animator's 0.25, and the bar must still stand at the
    // reported 0.4: while progress is reported, the clock does not move it.
    ui->advance(1);
    EXPECT_DOUBLE_EQ(navigation->navigationBar()->itemTransitionProgress(), 0.4);
    EXPECT_TRUE(navigation->isInTransition());

    log->clear();
    if (GetParam().finishes)
        context->finishInteractiveTransition();
    else
        context->cancelInteractiveTransition();
    // Finishing or cancelling records the decision; this call ends the transition. After a cancel
    // transitionWasCancelled is true, so false is passed and the push is rolled back.
    context->completeTransition(!context->transitionWasCancelled());
    EXPECT_FALSE(navigation->isInTransition());
    EXPECT_FALSE(navigation->navigationBar()->isInItemTransition());
    if (GetParam().finishes) {
        EXPECT_EQ(navigation->topViewController(), next);
        EXPECT_EQ(navigation->navigationBar()->topItem(), next->navigationItem());
        EXPECT_EQ(*log,
            (Log { "root.viewDidDisappear", "next.viewDidAppear", "delegate.didShow", "next.didMoveToParent",
                "animator.ended" }));
    } else {
        EXPECT_EQ(navigation->viewControllers(), (std::vector<std::shared_ptr<UIViewController>> { root }));
        EXPECT_EQ(navigation->navigationBar()->topItem(), root->navigationItem());
        EXPECT_EQ(next->parentViewController(), nullptr);
        EXPECT_EQ(next->view()->superview(), nullptr);
        // Root had already heard viewWillDisappear and next viewWillAppear, so the rollback sends
        // both the opposite pair before next leaves its parent. The delegate gets no didShow, as
        // the push did not take place.
        EXPECT_EQ(*log,
            (Log { "next.viewWillDisappear", "next.viewDidDisappear", "root.viewWillAppear", "root.viewDidAppear",
                "next.willMoveToNoParent", "next.didMoveToNoParent", "animator.cancelled" }));
    }
}

// The lambda turns the case name into the test's suffix; GoogleTest accepts only letters, digits
// and underscores there.
INSTANTIATE_TEST_SUITE_P(Decisions, UINavigationControllerInteractiveTest,
    ::testing::Values(InteractiveCase { "Finish", true }, InteractiveCase { "Cancel", false }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UINavigationControllerTest, StackEditedWithoutAnimationDuringATransitionDoesNotDisturbIt)
{
    auto next = controller("next");
    auto other = controller("other");
    navigation->pushViewController(next, true);
    ui->advance(0.1);
    // The push of next is still sliding. The stack property takes both edits at once and counts
    // three controllers, while the bar goes on showing next until the running transition ends.
    navigation->setViewControllers({ root, other }, false);
    navigation->pushViewController(controller("third"), true);
    EXPECT_TRUE(navigation->isInTransition());
    EXPECT_EQ(navigation->navigationBar()->topItem(), next->navigationItem());
    EXPECT_EQ(navigation->viewControllers().size(), 3u);
    ui->advance(0.5);
    EXPECT_FALSE(navigation->isInTransition());
    // Once settled, the screen has caught up with the stack: third is shown, and next, which was
    // cut from the stack while sliding in, has lost its parent and its superview.
    auto top = navigation->topViewController();
    EXPECT_EQ(top->title(), "third");
    EXPECT_TRUE(top->hasAppeared());
    EXPECT_FALSE(next->isAppearing());
    EXPECT_EQ(next->parentViewController(), nullptr);
    EXPECT_EQ(next->view()->superview(), nullptr);
    EXPECT_EQ(navigation->navigationBar()->items().size(), 3u);
    EXPECT_EQ(navigation->navigationBar()->backButtonTitle(), "other");
}

TEST_F(UINavigationControllerTest, AnimatorThatNeverCompletesIsCompletedAndBackStillAnswers)
{
    auto animator = std::make_shared<ManualAnimator>();
    animator->log = log;
    animator->completes = false;
    delegate->animator = animator;
    navigation->setDelegate(delegate);
    auto next = controller("next");
    LogCapture capture;
    navigation->pushViewController(next, true);
    // With the delegate gone, the later back press uses the built-in slide; the stalled animator
    // would otherwise be handed out again.
    navigation->setDelegate(nullptr);
    // Waits for the animator's duration plus the grace period, with 0.1 to spare, after which the
    // navigation controller completes the transition itself and logs that.
    ui->advance(animator->duration + UINavigationController::transitionGracePeriod + 0.1);
    EXPECT_FALSE(navigation->isInTransition());
    EXPECT_TRUE(capture.contains("did not complete"));
    EXPECT_EQ(navigation->topViewController(), next);
    EXPECT_TRUE(next->hasAppeared());
    // Going back through the bar shows that the forced completion left the controller able to
    // start and finish another transition.
    navigation->navigationBar()->performBack();
    ui->advance(0.5);
    EXPECT_EQ(navigation->topViewController(), root);
    EXPECT_TRUE(root->hasAppeared());
}

TEST_F(UINavigationControllerTest, InteractionThatDecidesButNeverCompletesIsCompletedAndBackStillAnswers)
{
    for (bool finishes : { true, false }) {
        SCOPED_TRACE(finishes ? "finished" : "cancelled");
        // Gives both passes the same starting stack, whatever the previous pass left.
        navigation->setViewControllers({ root }, false);
        auto next = controller("next");
        auto [animator, interaction] = pushInteractively(next);
        navigation->setDelegate(nullptr);
        auto context = interaction->context.lock();
        ASSERT_TRUE(context);
        context->updateInteractiveTransition(0.5);
        if (finishes)
            context->finishInteractiveTransition();
        else
            context->cancelInteractiveTransition();
        // Drops the test's strong reference, so the test does not keep the context alive while the
        // time limit runs.
        context = nullptr;
        LogCapture capture;
        ui->advance(animator->duration + UINavigationController::transitionGracePeriod + 0.1);
        EXPECT_FALSE(navigation->isInTransition());
        EXPECT_TRUE(capture.contains("did not complete"));
        // The forced completion respects the decision already made: a finished push keeps next, a
        // cancelled one returns to root.
        EXPECT_EQ(navigation->topViewController(), finishes ? next : root);
        EXPECT_TRUE(navigation->topViewController()->hasAppeared());
        EXPECT_FALSE(navigation->navigationBar()->isInItemTransition());
        if (finishes) {
            navigation->navigationBar()->performBack();
            ui->advance(0.5);
            EXPECT_EQ(navigation->topViewController(), root);
        }
    }
}

TEST_F(UINavigationControllerTest, ControllerReleasedMidTransitionEndsCleanly)
{
    std::weak_ptr<UIViewController> weakNext;
    {
        // The inner scope ends the test's own ownership, so from here on next lives only through
        // the stack and the running transition.
        auto next = controller("next");
        weakNext = next;
        navigation->pushViewController(next, true);
    }
    ui->advance(0.1);
    navigation->setViewControllers({ root }, false);
    // The stack no longer holds next, yet the transition still does, because its view is on
    // screen. The reference must be gone once the transition has ended, as checked further down.
    EXPECT_FALSE(weakNext.expired());
    ui->advance(0.5);
    EXPECT_FALSE(navigation->isInTransition());
    EXPECT_TRUE(weakNext.expired());
    EXPECT_EQ(navigation->topViewController(), root);
    EXPECT_TRUE(root->hasAppeared());
}

TEST_F(UINavigationControllerTest, NavigationBarHidesAnimatedAndCustomBarClassIsUsed)
{
    // The constructor is private, so instances come from make, which the factory lambda passed to
    // the navigation controller calls.
    class Bar : public UINavigationBar {
    public:
        static std::shared_ptr<Bar> make() { return finishMaking(new Bar); }

    private:
        Bar()
            : UINavigationBar(CGRectZero)
        {
        }
    };
    auto custom = UINavigationController::make(controller("inner"), [] { return Bar::make(); });
    EXPECT_TRUE(std::dynamic_pointer_cast<Bar>(custom->navigationBar()));

    auto bar = navigation->navigationBar();
    EXPECT_EQ(bar->frame(), CGRectMake(0, 20, 375, UINavigationBar::barHeight));
    // The first argument hides the bar, the second animates it. The controller reports the new
    // state at once, but the bar view stays visible until the animation is over, so that its
    // movement can be seen.
    navigation->setNavigationBarHidden(true, true);
    EXPECT_TRUE(navigation->isNavigationBarHidden());
    EXPECT_FALSE(bar->isHidden());
    ui->advance(0.3);
    EXPECT_TRUE(bar->isHidden());
    navigation->setNavigationBarHidden(false, false);
    EXPECT_FALSE(bar->isHidden());
}

TEST_F(UINavigationControllerTest, ToolbarShowsTheTopControllersItems)
{
    auto next = controller("next");
    next->setToolbarItems({ UIBarButtonItem::make("Share", UIBarButtonItemStyle::Plain) });
    EXPECT_TRUE(navigation->isToolbarHidden());
    navigation->setToolbarHidden(false);
    navigation->pushViewController(next, false);
    // The toolbar follows the top controller: it takes next's items on the push and becomes empty
    // after the pop, since root has none.
    EXPECT_EQ(navigation->toolbar()->items(), next->toolbarItems());
    EXPECT_FALSE(navigation->toolbar()->isHidden());
    navigation->popViewControllerAnimated(false);
    EXPECT_TRUE(navigation->toolbar()->items().empty());
}

TEST_F(UINavigationControllerTest, ScreenshotMidPushShowsBothScreensSliding)
{
    // Red for the outgoing screen and blue for the incoming one let single pixels tell which of
    // the two is drawn at a given place.
    root->view()->setBackgroundColor(UIColor::colorWithRed(1, 0, 0));
    auto next = controller("next");
    next->view()->setBackgroundColor(UIColor::colorWithRed(0, 0, 1));
    navigation->pushViewController(next, true);
    ui->advance(0.1);
    // The presentation state holds the position currently on screen; strictly between 0 and the
    // window width of 375 means that the slide is really under way.
    double x = next->view()->layer().presentationState().frame().origin.x;
    EXPECT_GT(x, 0);
    EXPECT_LT(x, 375);
    auto image = ui->screenshot();
    ASSERT_TRUE(image);
    EXPECT_TRUE(ui->writeScreenshot(ZORVANTA_SCREENSHOT_DIR "/UINavigationController-mid-push.png"));
    // One sample lies 5 points from the left edge and one 5 points from the right. The incoming
    // screen enters from the right, so midway the left sample is still red and the right one
    // already blue.
    auto left = UIHarness::pixelAt(*image, CGPointMake(5, 400));
    auto right = UIHarness::pixelAt(*image, CGPointMake(370, 400));
    EXPECT_GT(left.red, 200);
    EXPECT_LT(left.blue, 50);
    EXPECT_GT(right.blue, 200);
    EXPECT_LT(right.red, 50);
    // Lets the slide finish, so teardown does not begin in the middle of a transition.
    ui->advance(0.5);
}

// A recording controller whose hooks can run extra code, as screens that redirect or clean up do.
class HookedController : public UIViewController {
public:
    static std::shared_ptr<HookedController> make(std::string name, std::shared_ptr<Log> log)
    {
        std::shared_ptr<HookedController> made(new HookedController);
        made->m_name = std::move(name);
        made->m_log = std::move(log);
        made->setTitle(made->m_name);
        return made;
    }
    void viewWillAppear(bool) override { hook("viewWillAppear", &onWillAppear); }
    void viewDidAppear(bool) override { hook("viewDidAppear", &onDidAppear); }
    void viewWillDisappear(bool) override { hook("viewWillDisappear", nullptr); }
    void viewDidDisappear(bool) override { hook("viewDidDisappear", nullptr); }
    void willMoveToParentViewController(UIViewController* parent) override
    {
        // A null parent means the controller is leaving, and only then is onWillLeave passed on;
        // joining a parent is just logged.
        hook(parent ? "willMoveToParent" : "willMoveToNoParent", parent ? nullptr : &onWillLeave);
    }

    std::function<void()> onWillAppear;
    std::function<void()> onDidAppear;
    std::function<void()> onWillLeave;

private:
    HookedController() = default;
    // The entry is logged before the action runs, so whatever the action causes appears after it.
    // A null action pointer means that the callback is only recorded.
    void hook(const char* what, std::function<void()>* action)
    {
        m_log->push_back(m_name + "." + what);
        if (!action)
            return;
        // The hook is emptied before it runs, so it fires at most once. A redirect can bring the
        // same callback round again, and a hook still in place would then push a second time.
        if (auto run = std::exchange(*action, nullptr))
            run();
    }

    std::string m_name;
    std::shared_ptr<Log> m_log;
};

// A screen that redirects from its appearance, or that pushes another as it leaves, changes the stack from inside a
// stack change: the stack ends with the redirect shown, without a second transition over the first, and the
// appearance pairs keep their order.
TEST_F(UINavigationControllerTest, CallbacksThatChangeTheStackEndWithTheirChangeShown)
{
    enum class Hook { WillAppear, DidAppear, WillLeave };
    struct Case {
        const char* name;
        Hook hook;
        bool animated;
    };
    const Case cases[] = {
        { "push from viewWillAppear", Hook::WillAppear, false },
        { "animated push from viewWillAppear", Hook::WillAppear, true },
        { "animated push from viewDidAppear", Hook::DidAppear, true },
        { "push from willMoveToParent(null)", Hook::WillLeave, false },
        { "animated push from willMoveToParent(null)", Hook::WillLeave, true },
    };
    // An absent entry yields the size of the log, so a missing disappearance of first fails the
    // comparisons below.
    auto indexOf = [&](const std::string& entry) { return std::find(log->begin(), log->end(), entry) - log->begin(); };
    for (auto& test : cases) {
        SCOPED_TRACE(test.name);
        navigation->setViewControllers({ root }, false);
        auto first = HookedController::make("first", log);
        auto redirect = HookedController::make("redirect", log);
        // Captures this pass's variables by reference, so the hook has to fire before the pass
        // ends.
        auto push = [&] { navigation->pushViewController(redirect, test.animated); };
        if (test.hook == Hook::WillAppear)
            first->onWillAppear = push;
        if (test.hook == Hook::DidAppear)
            first->onDidAppear = push;
        log->clear();
        navigation->pushViewController(first, test.animated);
        // To leave, first must be on screen already, so the hook is armed only after the push has
        // settled, and the pop sets it off.
        if (test.hook == Hook::WillLeave) {
            ui->advance(1);
            first->onWillLeave = push;
            log->clear();
            navigation->popViewControllerAnimated(test.animated);
        }
        bool appearedDuringATransition = false;
        // Samples the redirect before each step, since it must not count as appeared while a
        // transition is running. The limit of 100 steps of 0.05, five seconds in all, turns a
        // stuck transition into a failure instead of an endless loop.
        for (int step = 0; step < 100 && navigation->isInTransition(); ++step) {
            appearedDuringATransition |= redirect->hasAppeared();
            ui->advance(0.05);
        }
        EXPECT_FALSE(appearedDuringATransition);
        // Leaves time for anything started just after the loop saw no transition.
        ui->advance(0.5);
        EXPECT_FALSE(navigation->isInTransition());
        EXPECT_EQ(navigation->viewControllers().back(), redirect);
        EXPECT_TRUE(redirect->hasAppeared());
        EXPECT_FALSE(first->isAppearing());
        ASSERT_TRUE(redirect->view()->superview());
        // A single subview in the container shows that no view of root or first was left behind
        // the redirect.
        EXPECT_EQ(redirect->view()->superview()->subviews().size(), 1u);
        EXPECT_EQ(navigation->navigationBar()->topItem(), redirect->navigationItem());
        // In these cases the redirect is pushed over first, so both halves of first's
        // disappearance must come before the matching halves of the redirect's appearance.
        if (test.hook != Hook::WillLeave) {
            EXPECT_LT(indexOf("first.viewWillDisappear"), indexOf("redirect.viewWillAppear"));
            EXPECT_LT(indexOf("first.viewDidDisappear"), indexOf("redirect.viewDidAppear"));
        }
    }
}

TEST_F(UINavigationControllerTest, ControllerBackOnTheStackBeforeItsRemovalEndedHearsItStays)
{
    auto next = controller("next");
    navigation->pushViewController(next, false);
    navigation->popViewControllerAnimated(true);
    ui->advance(0.1);
    // The animated pop has run for only 0.1, so next is still being removed when it is put back on
    // the stack.
    navigation->pushViewController(next, false);
    ui->advance(1);
    // Searches backwards for the newest entry with the prefix. "next.willMove" matches both the
    // joining and the leaving callback, so the result tells which one next heard last; without a
    // match it is empty.
    auto last = [&](const std::string& prefix) {
        auto found = std::find_if(log->rbegin(), log->rend(), [&](auto& entry) { return entry.starts_with(prefix); });
        return found == log->rend() ? std::string() : *found;
    };
    // Whatever was sent during the interrupted removal, the last word must agree with the stack:
    // next stays and has its parent.
    EXPECT_EQ(last("next.willMove"), "next.willMoveToParent");
    EXPECT_EQ(last("next.didMove"), "next.didMoveToParent");
    EXPECT_EQ(navigation->topViewController(), next);
    EXPECT_EQ(next->parentViewController(), navigation);
    EXPECT_TRUE(next->hasAppeared());
    EXPECT_FALSE(root->isAppearing());

    // A real removal afterwards must still work and end with didMoveToNoParent, which shows that
    // the interrupted one left nothing behind to block it.
    navigation->navigationBar()->performBack();
    ui->advance(1);
    EXPECT_EQ(navigation->topViewController(), root);
    EXPECT_EQ(last("next.didMove"), "next.didMoveToNoParent");
    EXPECT_EQ(next->parentViewController(), nullptr);
    EXPECT_TRUE(root->hasAppeared());
}

}
