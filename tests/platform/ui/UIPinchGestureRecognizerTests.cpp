#include "tests/platform/ui/GestureTestSupport.h"

#include "platform/ui/UIPinchGestureRecognizer.h"

namespace {

using namespace GestureTesting;

class UIPinchGestureRecognizerTest : public GestureTest { };

TEST_F(UIPinchGestureRecognizerTest, ScaleIsTheDistanceNowOverTheDistanceAtTouchDown)
{
    std::vector<double> scales;
    double velocityWhileSpreading = 0;
    auto pinch = Recorded<UIPinchGestureRecognizer>::make();
    pinch->addTarget([&](UIGestureRecognizer& r) {
        auto& p = static_cast<UIPinchGestureRecognizer&>(r);
        scales.push_back(p.scale());
        if (p.state() == State::Changed)
            velocityWhileSpreading = p.velocity();
    });
    view->addGestureRecognizer(pinch);

    // 100 to 200 points apart in ten steps of 0.03 s.
    ui->pinch(inView(), 100, 200);

    EXPECT_EQ(folded(pinch->states), (States { State::Began, State::Changed, State::Ended }));
    ASSERT_EQ(scales.size(), 11u);
    EXPECT_NEAR(scales.front(), 1.1, 1e-9);
    EXPECT_NEAR(scales.back(), 2, 1e-9);
    // 0.1 of scale every 0.03 s.
    EXPECT_NEAR(velocityWhileSpreading, 0.1 / 0.03, 1e-6);
}

TEST_F(UIPinchGestureRecognizerTest, SetScaleStartsTheNextStepFromTheValueSet)
{
    std::vector<double> steps;
    auto pinch = UIPinchGestureRecognizer::make([&](UIGestureRecognizer& r) {
        auto& p = static_cast<UIPinchGestureRecognizer&>(r);
        steps.push_back(p.scale());
        p.setScale(1);
    });
    view->addGestureRecognizer(pinch);

    ui->pinch(inView(), 180, 90, 4);

    double product = 1;
    for (auto step : steps)
        product *= step;
    EXPECT_NEAR(product, 0.5, 1e-9);
}

TEST_F(UIPinchGestureRecognizerTest, FailsWithoutEnoughChangeOrWithOneFinger)
{
    auto pinch = Recorded<UIPinchGestureRecognizer>::make();
    view->addGestureRecognizer(pinch);

    ui->pinch(inView(), 100, 108);
    EXPECT_EQ(pinch->states, States { State::Failed });

    pinch->states.clear();
    ui->drag(inView(), inView(80, 80));
    EXPECT_EQ(pinch->states, States { State::Failed });
}

}
