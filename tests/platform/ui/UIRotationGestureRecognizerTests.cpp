#include "tests/platform/ui/GestureTestSupport.h"

#include "platform/ui/UIRotationGestureRecognizer.h"

#include <numbers>

namespace {

using namespace GestureTesting;

struct TurnCase {
    std::string name;
    double angle;
    States expected;
    double rotationAtEnd;
};

class UIRotationGestureRecognizerTest : public GestureTest, public ::testing::WithParamInterface<TurnCase> { };

TEST_P(UIRotationGestureRecognizerTest, RotationFollowsTheTurnOfTwoFingers)
{
    double rotation = 0;
    auto recognizer = Recorded<UIRotationGestureRecognizer>::make();
    recognizer->addTarget(
        [&](UIGestureRecognizer& r) { rotation = static_cast<UIRotationGestureRecognizer&>(r).rotation(); });
    view->addGestureRecognizer(recognizer);

    ui->rotate(inView(), 50, GetParam().angle, 20);

    EXPECT_EQ(folded(recognizer->states), GetParam().expected);
    EXPECT_NEAR(rotation, GetParam().rotationAtEnd, 1e-9);
}

const States turned { State::Began, State::Changed, State::Ended };

// Past half a turn the line between the fingers crosses the negative x axis, where its angle jumps by a full turn.
INSTANTIATE_TEST_SUITE_P(Cases, UIRotationGestureRecognizerTest,
    ::testing::Values(TurnCase { "Clockwise", 0.8, turned, 0.8 }, TurnCase { "Counterclockwise", -0.8, turned, -0.8 },
        TurnCase { "PastHalfATurn", 1.2 * std::numbers::pi, turned, 1.2 * std::numbers::pi },
        TurnCase { "TooLittle", 0.05, { State::Failed }, 0 }),
    [](auto& info) { return info.param.name; });

class UIRotationGestureRecognizerHandlerTest : public GestureTest { };

TEST_F(UIRotationGestureRecognizerHandlerTest, HandlerThatSetsRotationBackToZeroGetsOnlyTheNewPart)
{
    double applied = 0;
    double velocity = 0;
    auto recognizer = UIRotationGestureRecognizer::make([&](UIGestureRecognizer& r) {
        auto& rotation = static_cast<UIRotationGestureRecognizer&>(r);
        applied += rotation.rotation();
        if (rotation.state() == State::Changed)
            velocity = rotation.velocity();
        rotation.setRotation(0);
    });
    view->addGestureRecognizer(recognizer);

    ui->rotate(inView(), 50, 0.9, 10, 0.3);

    EXPECT_NEAR(applied, 0.9, 1e-9);
    // 0.09 radians every 0.03 s, setting the value back notwithstanding.
    EXPECT_NEAR(velocity, 3, 1e-6);
}

}
