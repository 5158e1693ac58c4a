#include "tests/platform/ui/GestureTestSupport.h"

#include "platform/ui/UITapGestureRecognizer.h"

namespace {

using namespace GestureTesting;

struct TapCase {
    std::string name;
    int taps;
    int touches;
    std::function<void(UIHarness&, CGPoint)> gesture;
    States expected;
};

class UITapGestureRecognizerTest : public GestureTest, public ::testing::WithParamInterface<TapCase> { };

TEST_P(UITapGestureRecognizerTest, RecognizesOnlyTheRequiredTaps)
{
    auto& param = GetParam();
    auto tap = Recorded<UITapGestureRecognizer>::make();
    tap->setNumberOfTapsRequired(param.taps);
    tap->setNumberOfTouchesRequired(param.touches);
    view->addGestureRecognizer(tap);

    param.gesture(*ui, inView());

    EXPECT_EQ(tap->states, param.expected);
}

void press(UIHarness& ui, const std::vector<std::pair<int64_t, CGPoint>>& fingers, UITouchPhase phase)
{
    std::vector<UITouchInput> inputs;
    for (auto& [finger, point] : fingers)
        inputs.push_back({ finger, phase, point });
    ui.touches(inputs);
}

INSTANTIATE_TEST_SUITE_P(Cases, UITapGestureRecognizerTest,
    ::testing::Values(TapCase { "SingleTap", 1, 1, [](UIHarness& ui, CGPoint p) { ui.tap(p); }, { State::Recognized } },
        TapCase { "MovedWithinAllowance", 1, 1,
            [](UIHarness& ui, CGPoint p) {
                ui.touchDown(1, p);
                ui.touchMove(1, { p.x + 8, p.y + 5 });
                ui.touchUp(1, { p.x + 8, p.y + 5 });
            },
            { State::Recognized } },
        TapCase { "MovedTooFar", 1, 1,
            [](UIHarness& ui, CGPoint p) {
                ui.touchDown(1, p);
                ui.touchMove(1, { p.x + 15, p.y });
                ui.touchMove(1, p);
                ui.touchUp(1, p);
            },
            { State::Failed } },
        TapCase { "Cancelled", 1, 1,
            [](UIHarness& ui, CGPoint p) {
                ui.touchDown(1, p);
                ui.touchCancel(1);
            },
            { State::Failed } },
        TapCase { "DoubleTapInTime", 2, 1,
            [](UIHarness& ui, CGPoint p) {
                ui.tap(p);
                ui.advance(0.3);
                ui.tap({ p.x + 20, p.y });
            },
            { State::Recognized } },
        TapCase { "SecondTapTooLate", 2, 1,
            [](UIHarness& ui, CGPoint p) {
                ui.tap(p);
                ui.advance(0.4);
                ui.tap(p);
            },
            { State::Failed } },
        TapCase { "SecondTapTooFarAway", 2, 1,
            [](UIHarness& ui, CGPoint p) {
                ui.tap(p);
                ui.tap({ p.x + 60, p.y });
            },
            { State::Failed } },
        TapCase { "TwoFingersTogether", 1, 2,
            [](UIHarness& ui, CGPoint p) {
                press(ui, { { 1, p }, { 2, { p.x + 30, p.y } } }, UITouchPhase::Began);
                press(ui, { { 1, p }, { 2, { p.x + 30, p.y } } }, UITouchPhase::Ended);
            },
            { State::Recognized } },
        TapCase { "TwoFingersOneAfterTheOther", 1, 2,
            [](UIHarness& ui, CGPoint p) {
                ui.touchDown(1, p);
                ui.touchDown(2, { p.x + 30, p.y });
                ui.touchUp(1, p);
                ui.touchUp(2, { p.x + 30, p.y });
            },
            { State::Recognized } },
        TapCase {
            "OneFingerWhereTwoAreRequired", 1, 2, [](UIHarness& ui, CGPoint p) { ui.tap(p); }, { State::Failed } },
        TapCase { "ThreeFingersWhereTwoAreRequired", 1, 2,
            [](UIHarness& ui, CGPoint p) {
                press(ui, { { 1, p }, { 2, { p.x + 30, p.y } }, { 3, { p.x, p.y + 30 } } }, UITouchPhase::Began);
                press(ui, { { 1, p }, { 2, { p.x + 30, p.y } }, { 3, { p.x, p.y + 30 } } }, UITouchPhase::Ended);
            },
            { State::Failed } }),
    [](auto& info) { return info.param.name; });

}
