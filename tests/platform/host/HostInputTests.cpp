#include "platform/host/HeadlessHost.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UIEvent.h"
#include "platform/ui/UIPinchGestureRecognizer.h"
#include "platform/ui/UIRotationGestureRecognizer.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UITouch.h"
#include "platform/ui/UIWindow.h"
#include "tests/support/MainRunLoopTest.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

// Writes down every touch phase it gets, with the number of fingers and the first finger's place.
class TouchRecorder : public UIView {
public:
    static std::shared_ptr<TouchRecorder> make(CGRect frame) { return finishMaking(new TouchRecorder(frame)); }

    void touchesBegan(const UITouchSet& touches, UIEvent*) override { note("began", touches); }
    void touchesMoved(const UITouchSet& touches, UIEvent*) override { note("moved", touches); }
    void touchesEnded(const UITouchSet& touches, UIEvent*) override { note("ended", touches); }
    void touchesCancelled(const UITouchSet& touches, UIEvent*) override { note("cancelled", touches); }

    std::vector<std::string> phases;
    std::vector<CGPoint> locations;

private:
    using UIView::UIView;
    void note(const char* phase, const UITouchSet& touches)
    {
        phases.push_back(std::string(phase) + " " + std::to_string(touches.size()));
        locations.push_back(touches.front()->locationInView(this));
    }
};

class ShakeWindow : public UIWindow {
public:
    static std::shared_ptr<ShakeWindow> make(CGRect frame) { return finishMaking(new ShakeWindow(frame)); }
    void motionBegan(UIEventSubtype subtype, UIEvent*) override
    {
        motions.push_back(subtype == UIEventSubtype::MotionShake ? "shake began" : "?");
    }
    void motionEnded(UIEventSubtype subtype, UIEvent*) override
    {
        motions.push_back(subtype == UIEventSubtype::MotionShake ? "shake ended" : "?");
    }
    std::vector<std::string> motions;

private:
    using UIWindow::UIWindow;
};

class HostInputTests : public MainRunLoopTest {
protected:
    void SetUp() override
    {
        MainRunLoopTest::SetUp();
        host = std::make_unique<HeadlessHost>();
        window = ShakeWindow::make(UIScreen::mainScreen()->bounds());
        window->makeKeyAndVisible();
        recorder = TouchRecorder::make(window->bounds());
        window->addSubview(recorder);
    }
    void TearDown() override
    {
        recorder.reset();
        window.reset();
        host.reset();
        UIApplication::sharedApplication()->resetForTesting();
        MainRunLoopTest::TearDown();
    }

    std::unique_ptr<HeadlessHost> host;
    std::shared_ptr<ShakeWindow> window;
    std::shared_ptr<TouchRecorder> recorder;
};

}

TEST_F(HostInputTests, APressIsOneFingerFromDownToUp)
{
    host->input().pointerDown({ 10, 20 }, false);
    host->input().pointerMoved({ 15, 25 });
    host->input().pointerUp({ 15, 25 });
    host->input().pointerMoved({ 30, 30 });

    EXPECT_EQ(recorder->phases, (std::vector<std::string> { "began 1", "moved 1", "ended 1" }));
    EXPECT_EQ(recorder->locations.back(), CGPointMake(15, 25));
    EXPECT_FALSE(host->input().isPointerDown());
}

TEST_F(HostInputTests, ModifierPressIsTwoFingersMirroredThroughTheCentreThatPinchAndRotate)
{
    double pinchScale = 0, rotation = 0;
    auto pinch = UIPinchGestureRecognizer::make([&](UIGestureRecognizer& recognizer) {
        pinchScale = static_cast<UIPinchGestureRecognizer&>(recognizer).scale();
    });
    auto rotate = UIRotationGestureRecognizer::make([&](UIGestureRecognizer& recognizer) {
        rotation = static_cast<UIRotationGestureRecognizer&>(recognizer).rotation();
    });
    recorder->addGestureRecognizer(pinch);
    EXPECT_EQ(HostInput::mirroredPoint({ 287.5, 333.5 }, { 375, 667 }), CGPointMake(87.5, 333.5));

    CGPoint center { 187.5, 333.5 };
    host->input().pointerDown({ center.x + 50, center.y }, true);
    for (int step = 1; step <= 10; ++step) {
        clock->advance(std::chrono::milliseconds(16));
        host->input().pointerMoved({ center.x + 50 + 5 * step, center.y });
    }
    host->input().pointerUp({ center.x + 100, center.y });
    EXPECT_EQ(recorder->phases.front(), "began 2");
    EXPECT_NEAR(pinchScale, 2, 0.05);

    recorder->removeGestureRecognizer(pinch.get());
    recorder->addGestureRecognizer(rotate);
    host->input().pointerDown({ center.x + 100, center.y }, true);
    for (int step = 1; step <= 10; ++step) {
        clock->advance(std::chrono::milliseconds(16));
        double angle = M_PI / 2 * step / 10;
        host->input().pointerMoved({ center.x + 100 * std::cos(angle), center.y + 100 * std::sin(angle) });
    }
    host->input().pointerUp({ center.x, center.y + 100 });
    EXPECT_NEAR(rotation, M_PI / 2, 0.05);
}

TEST_F(HostInputTests, ATouchStaysWithTheTopmostWindowItBeganIn)
{
    auto alertWindow = UIWindow::make(CGRectMake(0, 0, 375, 100));
    alertWindow->setWindowLevel(UIWindowLevelAlert);
    alertWindow->setHidden(false);
    auto alertRecorder = TouchRecorder::make(alertWindow->bounds());
    alertWindow->addSubview(alertRecorder);

    host->input().pointerDown({ 10, 50 }, false);
    host->input().pointerMoved({ 10, 300 });
    host->input().pointerUp({ 10, 300 });
    host->input().pointerDown({ 10, 300 }, false);
    host->input().pointerCancelled();

    EXPECT_EQ(alertRecorder->phases, (std::vector<std::string> { "began 1", "moved 1", "ended 1" }));
    EXPECT_EQ(recorder->phases, (std::vector<std::string> { "began 1", "cancelled 1" }));
}

TEST_F(HostInputTests, TheKeyShakesTheKeyWindow)
{
    host->input().shake();
    EXPECT_EQ(window->motions, (std::vector<std::string> { "shake began", "shake ended" }));
}

TEST_F(HostInputTests, AResizeIsASizeTransitionOfTheScreenAndItsWindows)
{
    std::vector<std::pair<CGSize, CGSize>> transitions;
    host->input().setSizeTransitionHandler([&](CGSize from, CGSize to) {
        EXPECT_EQ(UIScreen::mainScreen()->bounds().size, from);
        transitions.push_back({ from, to });
    });
    auto smallWindow = UIWindow::make(CGRectMake(0, 0, 100, 100));

    host->input().resize({ 667, 375 });
    host->input().resize({ 667, 375 });

    ASSERT_EQ(transitions.size(), 1u);
    EXPECT_EQ(transitions[0].first, CGSizeMake(375, 667));
    EXPECT_EQ(UIScreen::mainScreen()->bounds().size, CGSizeMake(667, 375));
    EXPECT_EQ(window->frame(), CGRectMake(0, 0, 667, 375));
    EXPECT_EQ(smallWindow->frame(), CGRectMake(0, 0, 100, 100));
    EXPECT_TRUE(UIDeviceOrientationIsLandscape(UIDevice::currentDevice()->orientation()));
    host->displayFrame();
    EXPECT_EQ(recorder->frame().size, CGSizeMake(375, 667));
}
