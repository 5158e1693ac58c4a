#include "tests/platform/ui/GestureTestSupport.h"

#include "platform/ui/UIPanGestureRecognizer.h"

namespace {

using namespace GestureTesting;

class UIPanGestureRecognizerTest : public GestureTest { };

TEST_F(UIPanGestureRecognizerTest, BeginsAfterTenPointsAndMeasuresFromTouchDown)
{
    std::vector<CGPoint> translations;
    auto pan = Recorded<UIPanGestureRecognizer>::make();
    pan->addTarget([&](UIGestureRecognizer& r) {
        translations.push_back(static_cast<UIPanGestureRecognizer&>(r).translationInView(view.get()));
    });
    view->addGestureRecognizer(pan);

    ui->touchDown(1, inView());
    ui->touchMove(1, inView(6, 6));
    EXPECT_EQ(pan->state(), State::Possible);
    ui->touchMove(1, inView(12, 0));
    ui->touchMove(1, inView(40, 30));
    ui->touchUp(1, inView(40, 30));

    EXPECT_EQ(pan->states, (States { State::Began, State::Changed, State::Ended }));
    EXPECT_EQ(translations, (std::vector<CGPoint> { { 12, 0 }, { 40, 30 }, { 40, 30 } }));
}

TEST_F(UIPanGestureRecognizerTest, TranslationIsInTheCoordinatesOfTheViewAskedAbout)
{
    auto pan = UIPanGestureRecognizer::make();
    view->addGestureRecognizer(pan);
    auto zoomed = UIView::make({ 0, 0, 50, 50 });
    zoomed->setTransform(CGAffineTransformMakeScale(2, 2));
    view->addSubview(zoomed);

    ui->touchDown(1, inView());
    ui->touchMove(1, inView(40, -20));
    EXPECT_EQ(pan->translationInView(nullptr), CGPointMake(40, -20));
    EXPECT_EQ(pan->translationInView(zoomed.get()), CGPointMake(20, -10));

    pan->setTranslation(CGPointMake(5, 5), zoomed.get());
    EXPECT_EQ(pan->translationInView(view.get()), CGPointMake(10, 10));
    ui->touchMove(1, inView(50, -20));
    EXPECT_EQ(pan->translationInView(zoomed.get()), CGPointMake(10, 5));
    ui->touchUp(1, inView(50, -20));
}

TEST_F(UIPanGestureRecognizerTest, VelocityFollowsTheLastMovesOnTheRunLoopClock)
{
    CGPoint velocityAtEnd;
    auto pan = UIPanGestureRecognizer::make([&](UIGestureRecognizer& r) {
        if (r.state() == State::Ended)
            velocityAtEnd = static_cast<UIPanGestureRecognizer&>(r).velocityInView(nullptr);
    });
    view->addGestureRecognizer(pan);

    // Slow at first, then 10 points every 0.01 s.
    ui->drag(inView(-100, 0), inView(-80, 0), 4, 0.4);
    EXPECT_NEAR(velocityAtEnd.x, 50, 1e-6);
    ui->touchDown(1, inView(-100, 0));
    for (int i = 1; i <= 10; ++i) {
        ui->advance(0.1);
        ui->touchMove(1, inView(-100 + 2 * i, 0));
    }
    for (int i = 1; i <= 15; ++i) {
        ui->advance(0.01);
        ui->touchMove(1, inView(-80 + 10 * i, 0));
    }
    ui->touchUp(1, inView(70, 0));
    EXPECT_NEAR(velocityAtEnd.x, 1000, 1e-6);
    EXPECT_NEAR(velocityAtEnd.y, 0, 1e-9);

    // A finger that stops before it lifts ends still.
    ui->touchDown(1, inView());
    ui->touchMove(1, inView(30, 0));
    ui->advance(0.5);
    ui->touchUp(1, inView(30, 0));
    EXPECT_EQ(velocityAtEnd, CGPointZero);
}

TEST_F(UIPanGestureRecognizerTest, FingerJoiningMidDragDoesNotMakeTheTranslationJump)
{
    auto pan = Recorded<UIPanGestureRecognizer>::make();
    view->addGestureRecognizer(pan);

    ui->touchDown(1, inView());
    ui->touchMove(1, inView(40, 0));
    ui->touchDown(2, inView(-80, 50));
    EXPECT_EQ(pan->translationInView(nullptr), CGPointMake(40, 0));
    ui->touchMove(1, inView(60, 0));
    EXPECT_EQ(pan->translationInView(nullptr), CGPointMake(50, 0));
    ui->touchUp(1, inView(60, 0));
    ui->touchMove(2, inView(-70, 50));
    EXPECT_EQ(pan->translationInView(nullptr), CGPointMake(60, 0));
    ui->touchUp(2, inView(-70, 50));

    EXPECT_EQ(folded(pan->states), (States { State::Began, State::Changed, State::Ended }));
}

struct FingerCase {
    std::string name;
    int minimum;
    int maximum;
    int fingers;
    States expected;
};

class PanFingers : public GestureTest, public ::testing::WithParamInterface<FingerCase> { };

TEST_P(PanFingers, BeginsOnlyWithinTheNumberOfTouches)
{
    auto& param = GetParam();
    auto pan = Recorded<UIPanGestureRecognizer>::make();
    pan->setMinimumNumberOfTouches(param.minimum);
    pan->setMaximumNumberOfTouches(param.maximum);
    view->addGestureRecognizer(pan);

    auto fingersAt = [&](double dy, UITouchPhase phase) {
        std::vector<UITouchInput> inputs;
        for (int i = 0; i < param.fingers; ++i)
            inputs.push_back({ i + 1, phase, inView(-40 + 30 * i, dy) });
        return inputs;
    };
    ui->touches(fingersAt(0, UITouchPhase::Began));
    for (int step = 1; step <= 4; ++step)
        ui->touches(fingersAt(-15 * step, UITouchPhase::Moved));
    ui->touches(fingersAt(-60, UITouchPhase::Ended));

    EXPECT_EQ(folded(pan->states), param.expected);
}

const States panned { State::Began, State::Changed, State::Ended };

INSTANTIATE_TEST_SUITE_P(Cases, PanFingers,
    ::testing::Values(FingerCase { "OneOfAny", 1, 100, 1, panned }, FingerCase { "TwoOfAtLeastTwo", 2, 100, 2, panned },
        FingerCase { "OneOfAtLeastTwo", 2, 100, 1, { State::Failed } },
        FingerCase { "ThreeOfAtMostTwo", 1, 2, 3, { State::Failed } }),
    [](auto& info) { return info.param.name; });

// A handle that follows the finger from touch-down, before any movement.
class ImmediatePan : public Recorded<UIPanGestureRecognizer> {
public:
    static std::shared_ptr<ImmediatePan> make()
    {
        std::shared_ptr<ImmediatePan> pan(new ImmediatePan);
        pan->addTarget([raw = pan.get()](UIGestureRecognizer&) { raw->states.push_back(raw->state()); });
        return pan;
    }

protected:
    void touchesBegan(const UITouchSet& touches, UIEvent* event) override
    {
        UIPanGestureRecognizer::touchesBegan(touches, event);
        setState(UIGestureRecognizerState::Began);
    }
};

TEST_F(UIPanGestureRecognizerTest, SubclassMayBeginAtTouchDown)
{
    auto pan = ImmediatePan::make();
    view->addGestureRecognizer(pan);

    ui->touchDown(1, inView());
    EXPECT_EQ(pan->states, States { State::Began });
    EXPECT_EQ(pan->translationInView(view.get()), CGPointZero);
    ui->touchMove(1, inView(3, 2));
    EXPECT_EQ(pan->translationInView(view.get()), CGPointMake(3, 2));
    ui->touchUp(1, inView(3, 2));

    EXPECT_EQ(pan->states, (States { State::Began, State::Changed, State::Ended }));
    // Taken before its view heard of it, the touch never reaches the view.
    EXPECT_TRUE(view->phases.empty());
}

}
