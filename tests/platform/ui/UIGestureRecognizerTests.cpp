#include "tests/platform/ui/GestureTestSupport.h"

#include "platform/ui/UILongPressGestureRecognizer.h"
#include "platform/ui/UIPanGestureRecognizer.h"
#include "platform/ui/UIPinchGestureRecognizer.h"
#include "platform/ui/UIRotationGestureRecognizer.h"
#include "platform/ui/UITapGestureRecognizer.h"

#include <cmath>

namespace {

using namespace GestureTesting;

using Strings = std::vector<std::string>;

class UIGestureRecognizerTest : public GestureTest {
protected:
    // Two fingers about the view's centre that spread from 80 to 160 points apart while turning by 0.6 radians.
    void spreadAndTurn()
    {
        auto fingersAt = [&](double t, UITouchPhase phase) {
            double radius = 40 + 40 * t;
            double angle = 0.6 * t;
            CGPoint offset { radius * std::cos(angle), radius * std::sin(angle) };
            auto center = inView();
            return std::vector<UITouchInput> { { 1, phase, { center.x - offset.x, center.y - offset.y } },
                { 2, phase, { center.x + offset.x, center.y + offset.y } } };
        };
        ui->touches(fingersAt(0, UITouchPhase::Began));
        for (int i = 1; i <= 10; ++i) {
            ui->advance(0.02);
            ui->touches(fingersAt(i / 10.0, UITouchPhase::Moved));
        }
        ui->touches(fingersAt(1, UITouchPhase::Ended));
    }
};

TEST_F(UIGestureRecognizerTest, ActionsRunInTheOrderAddedAtEveryReportedChange)
{
    Strings calls;
    auto pan = UIPanGestureRecognizer::make(
        [&](UIGestureRecognizer& r) { calls.push_back("first " + std::to_string(int(r.state()))); });
    pan->addTarget([&](UIGestureRecognizer& r) { calls.push_back("second " + std::to_string(int(r.state()))); });
    view->addGestureRecognizer(pan);

    ui->drag(inView(), inView(60, 0), 3);

    EXPECT_EQ(calls,
        (Strings { "first 1", "second 1", "first 2", "second 2", "first 2", "second 2", "first 3", "second 3" }));
    EXPECT_EQ(pan->state(), State::Possible);
}

TEST_F(UIGestureRecognizerTest, SingleTapWaitsForTheDoubleTapToFail)
{
    auto single = Recorded<UITapGestureRecognizer>::make();
    auto doubleTap = Recorded<UITapGestureRecognizer>::make();
    doubleTap->setNumberOfTapsRequired(2);
    single->requireGestureRecognizerToFail(doubleTap);
    view->addGestureRecognizer(single);
    view->addGestureRecognizer(doubleTap);

    ui->tap(inView());
    ui->advance(0.3);
    EXPECT_EQ(single->states, States {});
    EXPECT_EQ(view->phases, (Strings { "began" }));

    ui->advance(0.1);
    EXPECT_EQ(doubleTap->states, States { State::Failed });
    EXPECT_EQ(single->states, States { State::Recognized });
    EXPECT_EQ(view->phases, (Strings { "began", "cancelled" }));
}

TEST_F(UIGestureRecognizerTest, DoubleTapMakesTheWaitingSingleTapFail)
{
    auto single = Recorded<UITapGestureRecognizer>::make();
    auto doubleTap = Recorded<UITapGestureRecognizer>::make();
    doubleTap->setNumberOfTapsRequired(2);
    single->requireGestureRecognizerToFail(doubleTap);
    view->addGestureRecognizer(single);
    view->addGestureRecognizer(doubleTap);

    ui->doubleTap(inView());
    ui->advance(1);

    EXPECT_EQ(doubleTap->states, States { State::Recognized });
    EXPECT_EQ(single->states, States { State::Failed });
    EXPECT_EQ(view->phases, (Strings { "began", "began", "cancelled", "cancelled" }));
}

TEST_F(UIGestureRecognizerTest, FirstToBeginShutsOutTheOthersOfItsTouches)
{
    auto superviewPan = Recorded<UIPanGestureRecognizer>::make();
    auto pan = Recorded<UIPanGestureRecognizer>::make();
    auto press = Recorded<UILongPressGestureRecognizer>::make();
    ui->rootView()->addGestureRecognizer(superviewPan);
    view->addGestureRecognizer(press);
    view->addGestureRecognizer(pan);

    ui->drag(inView(), inView(0, 80));

    EXPECT_EQ(folded(pan->states), (States { State::Began, State::Changed, State::Ended }));
    EXPECT_EQ(press->states, States { State::Failed });
    EXPECT_EQ(superviewPan->states, States { State::Failed });
}

TEST_F(UIGestureRecognizerTest, OthersFailAsSoonAsOneBegins)
{
    auto pan = Recorded<UIPanGestureRecognizer>::make();
    auto press = Recorded<UILongPressGestureRecognizer>::make();
    press->setAllowableMovement(1000);
    view->addGestureRecognizer(pan);
    view->addGestureRecognizer(press);

    ui->touchDown(1, inView());
    ui->touchMove(1, inView(30, 0));
    EXPECT_EQ(press->state(), State::Failed);
    ui->advance(1);
    ui->touchUp(1, inView(30, 0));

    EXPECT_EQ(folded(pan->states), (States { State::Began, State::Ended }));
    EXPECT_EQ(press->states, States { State::Failed });
}

TEST_F(UIGestureRecognizerTest, TouchThatJoinsARunningGestureCannotStartAnother)
{
    auto pan = Recorded<UIPanGestureRecognizer>::make();
    view->addGestureRecognizer(pan);
    auto inner = UIView::make({ 0, 0, 60, 60 });
    view->addSubview(inner);
    auto tap = Recorded<UITapGestureRecognizer>::make();
    inner->addGestureRecognizer(tap);

    ui->touchDown(1, inView());
    ui->touchMove(1, inView(30, 0));
    ui->tap(inView(-70, -70));
    ui->touchUp(1, inView(30, 0));

    EXPECT_EQ(folded(pan->states), (States { State::Began, State::Ended }));
    EXPECT_EQ(tap->states, States { State::Failed });
}

struct SimultaneityCase {
    bool pinchDelegateAllows;
    bool rotationDelegateAllows;
    States pinchStates;
    States rotationStates;
};

class SimultaneousRecognition : public UIGestureRecognizerTest,
                                public ::testing::WithParamInterface<SimultaneityCase> { };

TEST_P(SimultaneousRecognition, EitherDelegateLetsPinchAndRotationRunTogether)
{
    auto& param = GetParam();
    auto pinch = Recorded<UIPinchGestureRecognizer>::make();
    auto rotation = Recorded<UIRotationGestureRecognizer>::make();
    auto pinchDelegate = std::make_shared<ConfigurableGestureDelegate>();
    auto rotationDelegate = std::make_shared<ConfigurableGestureDelegate>();
    pinchDelegate->recognizesSimultaneously = param.pinchDelegateAllows;
    rotationDelegate->recognizesSimultaneously = param.rotationDelegateAllows;
    pinch->setDelegate(pinchDelegate);
    rotation->setDelegate(rotationDelegate);
    view->addGestureRecognizer(pinch);
    view->addGestureRecognizer(rotation);

    spreadAndTurn();

    EXPECT_EQ(folded(pinch->states), param.pinchStates);
    EXPECT_EQ(folded(rotation->states), param.rotationStates);
}

const States ran { State::Began, State::Changed, State::Ended };

INSTANTIATE_TEST_SUITE_P(Delegates, SimultaneousRecognition,
    ::testing::Values(SimultaneityCase { true, false, ran, ran }, SimultaneityCase { false, true, ran, ran },
        SimultaneityCase { false, false, ran, { State::Failed } }),
    [](const auto& info) -> std::string {
        if (info.param.pinchDelegateAllows)
            return "PinchDelegateAllows";
        return info.param.rotationDelegateAllows ? "RotationDelegateAllows" : "NeitherDelegateAllows";
    });

TEST_F(UIGestureRecognizerTest, DelegateThatRefusesToBeginMakesItFail)
{
    auto tap = Recorded<UITapGestureRecognizer>::make();
    auto delegate = std::make_shared<ConfigurableGestureDelegate>();
    delegate->shouldBegin = false;
    tap->setDelegate(delegate);
    view->addGestureRecognizer(tap);

    ui->tap(inView());

    EXPECT_EQ(tap->states, States { State::Failed });
    EXPECT_EQ(view->phases, (Strings { "began", "ended" }));
}

TEST_F(UIGestureRecognizerTest, DelegateThatRefusesATouchKeepsTheRecognizerAwayFromIt)
{
    auto tap = Recorded<UITapGestureRecognizer>::make();
    auto delegate = std::make_shared<ConfigurableGestureDelegate>();
    int asked = 0;
    delegate->shouldReceiveTouch = [&](UIGestureRecognizer&, UITouch& touch) {
        ++asked;
        return touch.locationInView(view.get()).x > 100;
    };
    tap->setDelegate(delegate);
    view->addGestureRecognizer(tap);

    ui->tap(inView(-50, 0));
    EXPECT_EQ(tap->states, States {});
    EXPECT_EQ(view->phases, (Strings { "began", "ended" }));

    ui->advance(1);
    ui->tap(inView(50, 0));
    EXPECT_EQ(tap->states, States { State::Recognized });
    EXPECT_EQ(asked, 2);
}

struct CancelCase {
    std::string name;
    bool cancelsTouchesInView;
    Strings viewPhases;
};

class CancelsTouchesInView : public UIGestureRecognizerTest, public ::testing::WithParamInterface<CancelCase> { };

TEST_P(CancelsTouchesInView, DecidesWhetherTheViewHearsTheEndOfARecognizedTouch)
{
    auto pan = UIPanGestureRecognizer::make();
    pan->setCancelsTouchesInView(GetParam().cancelsTouchesInView);
    view->addGestureRecognizer(pan);

    ui->drag(inView(), inView(0, 60), 3);

    EXPECT_EQ(view->phases, GetParam().viewPhases);
}

INSTANTIATE_TEST_SUITE_P(Pan, CancelsTouchesInView,
    ::testing::Values(CancelCase { "Cancels", true, { "began", "cancelled" } },
        CancelCase { "Keeps", false, { "began", "moved", "ended" } }),
    [](auto& info) { return info.param.name; });

TEST_F(UIGestureRecognizerTest, DelaysTouchesBeganKeepsTheTouchFromTheViewUntilTheRecognizerFails)
{
    auto press = UILongPressGestureRecognizer::make();
    press->setDelaysTouchesBegan(true);
    view->addGestureRecognizer(press);

    ui->touchDown(1, inView());
    ui->advance(0.1);
    ui->touchMove(1, inView(3, 0));
    EXPECT_EQ(view->phases, Strings {});
    ui->touchUp(1, inView(3, 0));
    EXPECT_EQ(view->phases, (Strings { "began", "moved", "ended" }));

    view->phases.clear();
    ui->longPress(inView());
    EXPECT_EQ(view->phases, Strings {});
}

struct DelayEndCase {
    std::string name;
    bool delaysTouchesEnded;
    Strings phasesAtLift;
};

class DelaysTouchesEnded : public UIGestureRecognizerTest, public ::testing::WithParamInterface<DelayEndCase> { };

TEST_P(DelaysTouchesEnded, HoldsTheEndOfATapUntilTheDoubleTapFails)
{
    auto doubleTap = UITapGestureRecognizer::make();
    doubleTap->setNumberOfTapsRequired(2);
    doubleTap->setDelaysTouchesEnded(GetParam().delaysTouchesEnded);
    view->addGestureRecognizer(doubleTap);

    ui->tap(inView());
    EXPECT_EQ(view->phases, GetParam().phasesAtLift);
    ui->advance(0.5);
    EXPECT_EQ(view->phases, (Strings { "began", "ended" }));
}

INSTANTIATE_TEST_SUITE_P(DoubleTap, DelaysTouchesEnded,
    ::testing::Values(
        DelayEndCase { "Delays", true, { "began" } }, DelayEndCase { "Passes", false, { "began", "ended" } }),
    [](auto& info) { return info.param.name; });

TEST_F(UIGestureRecognizerTest, DisablingARunningRecognizerCancelsItUntilEnabledAgain)
{
    auto pan = Recorded<UIPanGestureRecognizer>::make();
    view->addGestureRecognizer(pan);

    ui->touchDown(1, inView());
    ui->touchMove(1, inView(20, 0));
    pan->setEnabled(false);
    ui->touchMove(1, inView(40, 0));
    pan->setEnabled(true);
    ui->touchMove(1, inView(60, 0));
    ui->touchUp(1, inView(60, 0));
    EXPECT_EQ(pan->states, (States { State::Began, State::Cancelled }));

    pan->states.clear();
    ui->drag(inView(), inView(40, 0), 2);
    EXPECT_EQ(folded(pan->states), (States { State::Began, State::Changed, State::Ended }));
}

TEST_F(UIGestureRecognizerTest, RecognizerRemovedFromInsideItsOwnActionHearsNoMore)
{
    auto pan = Recorded<UIPanGestureRecognizer>::make();
    pan->addTarget([&](UIGestureRecognizer& recognizer) { recognizer.view()->removeGestureRecognizer(&recognizer); });
    view->addGestureRecognizer(pan);

    ui->drag(inView(), inView(60, 0), 4);

    EXPECT_EQ(pan->states, States { State::Began });
    EXPECT_EQ(pan->state(), State::Possible);
    EXPECT_EQ(pan->view(), nullptr);
    EXPECT_TRUE(view->gestureRecognizers().empty());
    EXPECT_EQ(view->phases, (Strings { "began", "cancelled" }));
}

TEST_F(UIGestureRecognizerTest, ViewDestroyedFromInsideAnActionEndsTheGestureSafely)
{
    auto press = Recorded<UILongPressGestureRecognizer>::make();
    press->addTarget([&](UIGestureRecognizer&) {
        if (view) {
            view->removeFromSuperview();
            view.reset();
        }
    });
    auto overlap = UITapGestureRecognizer::make();
    ui->rootView()->addGestureRecognizer(overlap);
    view->addGestureRecognizer(press);

    ui->touchDown(1, inView());
    ui->advance(0.6);
    ASSERT_EQ(view, nullptr);
    ui->touchMove(1, inView(30, 0));
    ui->touchUp(1, inView(30, 0));
    ui->advance(1);

    EXPECT_EQ(press->states, States { State::Began });
    EXPECT_EQ(press->view(), nullptr);
    EXPECT_EQ(overlap->state(), State::Possible);
}

TEST_F(UIGestureRecognizerTest, RecognizerSwappedFromInsideAnActionSeesTheNextTouchOnly)
{
    auto second = Recorded<UITapGestureRecognizer>::make();
    auto first = UITapGestureRecognizer::make([&](UIGestureRecognizer& recognizer) {
        view->addGestureRecognizer(second);
        view->removeGestureRecognizer(&recognizer);
    });
    view->addGestureRecognizer(first);

    ui->tap(inView());
    EXPECT_EQ(second->states, States {});
    EXPECT_EQ(view->gestureRecognizers(), std::vector<std::shared_ptr<UIGestureRecognizer>> { second });

    ui->advance(1);
    ui->tap(inView());
    EXPECT_EQ(second->states, States { State::Recognized });
}

TEST_F(UIGestureRecognizerTest, RecognizerAddedToASecondViewLeavesTheFirst)
{
    auto other = TouchLogView::make({ 50, 400, 100, 100 });
    ui->rootView()->addSubview(other);
    auto tap = Recorded<UITapGestureRecognizer>::make();
    view->addGestureRecognizer(tap);
    other->addGestureRecognizer(tap);

    EXPECT_TRUE(view->gestureRecognizers().empty());
    EXPECT_EQ(tap->view(), other);
    ui->tap(inView());
    EXPECT_EQ(tap->states, States {});
    ui->advance(1);
    ui->tap(ui->centerOf(*other));
    EXPECT_EQ(tap->states, States { State::Recognized });
}

TEST_F(UIGestureRecognizerTest, LocationsFollowTheFingersAndStayWhereTheyLifted)
{
    CGPoint atRecognition;
    size_t touchesAtRecognition = 0;
    auto tap = UITapGestureRecognizer::make([&](UIGestureRecognizer& r) {
        atRecognition = r.locationInView(view.get());
        touchesAtRecognition = r.numberOfTouches();
    });
    tap->setNumberOfTouchesRequired(2);
    view->addGestureRecognizer(tap);

    ui->touches({ { 1, UITouchPhase::Began, inView(-20, 0) }, { 2, UITouchPhase::Began, inView(20, 10) } });
    EXPECT_EQ(tap->numberOfTouches(), 2u);
    EXPECT_EQ(tap->locationOfTouch(1, nullptr), inView(20, 10));
    EXPECT_EQ(tap->locationOfTouch(2, nullptr), CGPointZero);
    ui->touches({ { 1, UITouchPhase::Ended, inView(-20, 0) }, { 2, UITouchPhase::Ended, inView(20, 10) } });

    EXPECT_EQ(touchesAtRecognition, 2u);
    EXPECT_EQ(atRecognition, CGPointMake(100, 105));
}

}
