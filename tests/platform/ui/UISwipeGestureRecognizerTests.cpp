#include "tests/platform/ui/GestureTestSupport.h"

#include "platform/ui/UISwipeGestureRecognizer.h"

namespace {

using namespace GestureTesting;

struct SwipeCase {
    std::string name;
    UISwipeGestureRecognizerDirection direction;
    CGPoint travel;
    NSTimeInterval duration;
    States expected;
};

class UISwipeGestureRecognizerTest : public GestureTest, public ::testing::WithParamInterface<SwipeCase> { };

TEST_P(UISwipeGestureRecognizerTest, RecognizesQuickStrokesInTheAllowedDirections)
{
    auto& param = GetParam();
    auto swipe = Recorded<UISwipeGestureRecognizer>::make();
    swipe->setDirection(param.direction);
    view->addGestureRecognizer(swipe);

    ui->swipe(inView(), inView(param.travel.x, param.travel.y), param.duration);
    ui->advance(1);

    EXPECT_EQ(swipe->states, param.expected);
}

const auto vertical = UISwipeGestureRecognizerDirectionUp | UISwipeGestureRecognizerDirectionDown;

INSTANTIATE_TEST_SUITE_P(Cases, UISwipeGestureRecognizerTest,
    ::testing::Values(
        SwipeCase { "Right", UISwipeGestureRecognizerDirectionRight, { 100, 0 }, 0.15, { State::Recognized } },
        SwipeCase {
            "RightSlightlyUp", UISwipeGestureRecognizerDirectionRight, { 100, -40 }, 0.15, { State::Recognized } },
        SwipeCase { "RightWhenOnlyLeft", UISwipeGestureRecognizerDirectionLeft, { 100, 0 }, 0.15, { State::Failed } },
        SwipeCase { "Down", vertical, { 0, 80 }, 0.15, { State::Recognized } },
        SwipeCase { "Up", vertical, { 0, -80 }, 0.15, { State::Recognized } },
        SwipeCase { "Diagonal", vertical, { 80, 80 }, 0.15, { State::Failed } },
        SwipeCase { "TooShort", UISwipeGestureRecognizerDirectionRight, { 40, 0 }, 0.15, { State::Failed } },
        SwipeCase { "TooSlow", UISwipeGestureRecognizerDirectionRight, { 100, 0 }, 1.5, { State::Failed } }),
    [](auto& info) { return info.param.name; });

class UISwipeGestureRecognizerFingersTest : public GestureTest { };

TEST_F(UISwipeGestureRecognizerFingersTest, RecognizesWhileTheRequiredFingersStillMove)
{
    auto swipe = Recorded<UISwipeGestureRecognizer>::make();
    swipe->setNumberOfTouchesRequired(2);
    view->addGestureRecognizer(swipe);

    ui->swipe(inView(), inView(100, 0));
    EXPECT_EQ(swipe->states, States { State::Failed });

    swipe->states.clear();
    ui->advance(1);
    auto fingersAt = [&](double dx, UITouchPhase phase) {
        return std::vector<UITouchInput> { { 1, phase, inView(dx, -20) }, { 2, phase, inView(dx, 20) } };
    };
    ui->touches(fingersAt(0, UITouchPhase::Began));
    ui->advance(0.05);
    ui->touches(fingersAt(60, UITouchPhase::Moved));
    EXPECT_EQ(swipe->states, States { State::Recognized });
    ui->touches(fingersAt(60, UITouchPhase::Ended));
}

}
