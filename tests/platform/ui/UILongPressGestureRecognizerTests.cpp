#include "tests/platform/ui/GestureTestSupport.h"

#include "platform/ui/UILongPressGestureRecognizer.h"

namespace {

using namespace GestureTesting;

class UILongPressGestureRecognizerTest : public GestureTest { };

TEST_F(UILongPressGestureRecognizerTest, BeginsAfterTheMinimumDurationAndFollowsTheFinger)
{
    std::vector<CGPoint> locations;
    auto press = Recorded<UILongPressGestureRecognizer>::make();
    press->addTarget([&](UIGestureRecognizer& r) { locations.push_back(r.locationInView(view.get())); });
    press->setMinimumPressDuration(0.45);
    view->addGestureRecognizer(press);

    ui->touchDown(1, inView());
    ui->advance(0.44);
    EXPECT_EQ(press->state(), State::Possible);
    ui->advance(0.02);
    EXPECT_EQ(press->state(), State::Began);
    ui->touchMove(1, inView(40, 0));
    ui->touchUp(1, inView(40, 0));

    EXPECT_EQ(press->states, (States { State::Began, State::Changed, State::Ended }));
    EXPECT_EQ(locations, (std::vector<CGPoint> { { 100, 100 }, { 140, 100 }, { 140, 100 } }));
    EXPECT_EQ(view->phases, (std::vector<std::string> { "began", "cancelled" }));
}

struct PressCase {
    std::string name;
    int touchesRequired;
    std::function<void(UIHarness&, CGPoint)> gesture;
    States expected;
};

class LongPressCases : public GestureTest, public ::testing::WithParamInterface<PressCase> { };

TEST_P(LongPressCases, BeginOnlyForFingersHeldStillLongEnough)
{
    auto press = Recorded<UILongPressGestureRecognizer>::make();
    press->setNumberOfTouchesRequired(GetParam().touchesRequired);
    view->addGestureRecognizer(press);

    GetParam().gesture(*ui, inView());

    EXPECT_EQ(press->states, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, LongPressCases,
    ::testing::Values(
        PressCase { "Held", 1, [](UIHarness& ui, CGPoint p) { ui.longPress(p, 0.6); }, { State::Began, State::Ended } },
        PressCase { "LiftedEarly", 1, [](UIHarness& ui, CGPoint p) { ui.longPress(p, 0.4); }, { State::Failed } },
        PressCase { "MovedWithinAllowance", 1,
            [](UIHarness& ui, CGPoint p) {
                ui.touchDown(1, p);
                ui.touchMove(1, { p.x + 6, p.y + 6 });
                ui.advance(0.6);
                ui.touchUp(1, p);
            },
            { State::Began, State::Ended } },
        PressCase { "MovedTooFarFirst", 1,
            [](UIHarness& ui, CGPoint p) {
                ui.touchDown(1, p);
                ui.touchMove(1, { p.x + 11, p.y });
                ui.advance(0.6);
                ui.touchUp(1, p);
            },
            { State::Failed } },
        PressCase { "TwoFingersHeld", 2,
            [](UIHarness& ui, CGPoint p) {
                ui.touchDown(1, p);
                ui.advance(0.3);
                ui.touchDown(2, { p.x + 40, p.y });
                // The time counts from the second finger.
                ui.advance(0.4);
                ui.touchMove(1, { p.x, p.y + 1 });
                ui.advance(0.2);
                ui.touchUp(1, p);
                ui.touchUp(2, { p.x + 40, p.y });
            },
            { State::Began, State::Ended } },
        PressCase { "OneFingerOfTwo", 2, [](UIHarness& ui, CGPoint p) { ui.longPress(p, 1); }, { State::Failed } },
        PressCase { "ExtraFinger", 1,
            [](UIHarness& ui, CGPoint p) {
                ui.touchDown(1, p);
                ui.touchDown(2, { p.x + 40, p.y });
                ui.advance(0.6);
                ui.touchUp(1, p);
                ui.touchUp(2, { p.x + 40, p.y });
            },
            { State::Failed } }),
    [](auto& info) { return info.param.name; });

}
