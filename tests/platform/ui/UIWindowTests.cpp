#include "platform/ui/UIWindow.h"

#include "platform/ui/GestureDelivery.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIEvent.h"
#include "platform/ui/UITouch.h"
#include "tests/support/ui/UIHarness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Logs the touches it receives as "phase@x,y" in its own coordinates; can be told what to do on touch-down.
class TouchView : public UIView {
public:
    static std::shared_ptr<TouchView> make(std::string name, std::vector<std::string>& log, CGRect frame)
    {
        auto view = finishMaking(new TouchView(frame));
        view->m_name = std::move(name);
        view->m_log = &log;
        return view;
    }

    std::function<void(TouchView&, const UITouchSet&)> onBegan;
    UITouchSet lastTouches;

    void touchesBegan(const UITouchSet& touches, UIEvent*) override
    {
        record("began", touches);
        if (onBegan)
            onBegan(*this, touches);
    }
    void touchesMoved(const UITouchSet& touches, UIEvent*) override { record("moved", touches); }
    void touchesEnded(const UITouchSet& touches, UIEvent*) override { record("ended", touches); }
    void touchesCancelled(const UITouchSet& touches, UIEvent*) override { record("cancelled", touches); }

private:
    using UIView::UIView;
    void record(const char* phase, const UITouchSet& touches)
    {
        lastTouches = touches;
        for (auto& touch : touches) {
            CGPoint p = touch->locationInView(this);
            m_log->push_back(m_name + "." + phase + "@" + std::to_string(int(p.x)) + "," + std::to_string(int(p.y)));
        }
    }

    std::string m_name;
    std::vector<std::string>* m_log { nullptr };
};

class UIWindowTest : public UIHarnessTest {
protected:
    std::shared_ptr<TouchView> addTouchView(const std::string& name, CGRect frame, UIView* parent = nullptr)
    {
        auto view = TouchView::make(name, log, frame);
        (parent ? parent : ui->rootView().get())->addSubview(view);
        return view;
    }
    std::vector<std::string> log;
};

TEST_F(UIWindowTest, ATouchStaysWithTheViewItBeganInWhereverTheFingerGoes)
{
    auto view = addTouchView("view", CGRectMake(100, 100, 50, 50));
    ui->touchDown(1, { 110, 120 });
    clock->advance(std::chrono::milliseconds(250));
    ui->touchMove(1, { 300, 400 });
    ui->touchUp(1, { 310, 410 });
    EXPECT_EQ(log, (std::vector<std::string> { "view.began@10,20", "view.moved@200,300", "view.ended@210,310" }));
    auto& touch = *view->lastTouches.front();
    EXPECT_EQ(touch.previousLocationInView(view.get()), CGPointMake(200, 300));
    EXPECT_EQ(touch.locationInWindow(), CGPointMake(310, 410));
    EXPECT_DOUBLE_EQ(touch.timestamp(), 0.25);
    EXPECT_EQ(touch.window(), ui->windowPointer());
    EXPECT_FALSE(ui->window().isTrackingTouches());
}

TEST_F(UIWindowTest, TouchesAViewDoesNotHandleClimbTheResponderChain)
{
    auto parent = addTouchView("parent", CGRectMake(0, 0, 200, 200));
    auto plain = UIView::make(CGRectMake(50, 50, 50, 50));
    parent->addSubview(plain);
    ui->tap({ 60, 60 });
    EXPECT_EQ(log, (std::vector<std::string> { "parent.began@60,60", "parent.ended@60,60" }));
    EXPECT_EQ(parent->lastTouches.front()->view(), plain);
    EXPECT_EQ(plain->nextResponder(), parent);
    EXPECT_EQ(ui->window().nextResponder(), UIApplication::sharedApplication());
}

TEST_F(UIWindowTest, QuickTapsAtAboutTheSamePlaceCountUp)
{
    struct Case {
        NSTimeInterval pause;
        double distance;
        int expectedCount;
    };
    const Case cases[] = { { 0.1, 0, 2 }, { 0.3, 20, 2 }, { 0.4, 0, 1 }, { 0.1, 30, 1 } };
    for (auto& testCase : cases) {
        auto view = addTouchView("view", CGRectMake(0, 0, 300, 300));
        ui->tap({ 100, 100 });
        ui->advance(testCase.pause);
        ui->touchDown(1, { 100 + testCase.distance, 100 });
        EXPECT_EQ(view->lastTouches.front()->tapCount(), testCase.expectedCount)
            << testCase.pause << " s, " << testCase.distance << " pt";
        ui->touchUp(1, { 100 + testCase.distance, 100 });
        ui->advance(1);
        view->removeFromSuperview();
    }
}

TEST_F(UIWindowTest, ExclusiveTouchKeepsOtherFingersAway)
{
    auto exclusive = addTouchView("exclusive", CGRectMake(0, 0, 100, 100));
    auto other = addTouchView("other", CGRectMake(200, 0, 100, 100));
    exclusive->setExclusiveTouch(true);

    ui->touchDown(1, { 10, 10 });
    ui->touchDown(2, { 210, 10 });
    ui->touchUp(2, { 210, 10 });
    ui->touchUp(1, { 10, 10 });
    ui->touchDown(3, { 210, 10 });
    ui->touchDown(4, { 10, 10 });
    ui->touchUp(4, { 10, 10 });
    ui->touchUp(3, { 210, 10 });
    EXPECT_EQ(log,
        (std::vector<std::string> {
            "exclusive.began@10,10", "exclusive.ended@10,10", "other.began@10,10", "other.ended@10,10" }));
}

TEST_F(UIWindowTest, WhileInteractionIsIgnoredNewTouchesAreDropped)
{
    addTouchView("view", CGRectMake(0, 0, 100, 100));
    auto application = UIApplication::sharedApplication();
    application->beginIgnoringInteractionEvents();
    ui->tap({ 10, 10 });
    application->endIgnoringInteractionEvents();
    application->endIgnoringInteractionEvents();
    EXPECT_TRUE(log.empty());
    ui->tap({ 10, 10 });
    EXPECT_EQ(log.size(), 2u);
}

TEST_F(UIWindowTest, AViewMayRemoveItselfWhileHandlingItsOwnTouch)
{
    std::weak_ptr<TouchView> weak;
    {
        auto view = addTouchView("view", CGRectMake(0, 0, 100, 100));
        view->onBegan = [](TouchView& self, const UITouchSet&) { self.removeFromSuperview(); };
        weak = view;
    }
    ui->touchDown(1, { 10, 10 });
    EXPECT_TRUE(weak.expired());
    ui->touchMove(1, { 20, 20 });
    ui->touchUp(1, { 20, 20 });
    EXPECT_EQ(log, (std::vector<std::string> { "view.began@10,10" }));
    // Unknown fingers and second touch-downs of a finger are ignored.
    ui->touchUp(7, { 0, 0 });
    ui->touches({ { 8, UITouchPhase::Began, { 50, 50 } }, { 8, UITouchPhase::Began, { 60, 60 } } });
    ui->touchCancel(8);
}

TEST_F(UIWindowTest, TouchesCancelledInTheirViewsReachThemNoMore)
{
    auto view = addTouchView("view", CGRectMake(0, 0, 100, 100));
    ui->touchDown(1, { 10, 10 });
    auto touches = view->lastTouches;
    auto event = UIEvent::make(UIEventType::Touches);
    ui->window().cancelTouchesInViews(touches, *event);
    ui->window().cancelTouchesInViews(touches, *event);
    ui->touchMove(1, { 20, 20 });
    ui->touchUp(1, { 20, 20 });
    EXPECT_EQ(log, (std::vector<std::string> { "view.began@10,10", "view.cancelled@10,10" }));

    log.clear();
    ui->touchDown(2, { 10, 10 });
    ui->window().cancelAllTouches();
    EXPECT_EQ(log, (std::vector<std::string> { "view.began@10,10", "view.cancelled@10,10" }));
    EXPECT_FALSE(ui->window().isTrackingTouches());
}

// Gives every touch one recognizer and keeps the touches to itself until told to let them through.
class HoldingDelivery : public GestureDelivery {
public:
    std::vector<std::string> phases;
    UITouchSet held;
    bool passesThrough { false };

    void recognizerWasAdded(UIView&, const std::shared_ptr<UIGestureRecognizer>&) override { }
    void recognizerWasRemoved(UIView&, const std::shared_ptr<UIGestureRecognizer>&) override { }
    std::vector<std::shared_ptr<UIGestureRecognizer>> recognizersForTouch(UITouch&, UIView&) override
    {
        // The window only stores and counts recognizers, so any non-null pointer stands for one.
        auto owner = std::make_shared<int>(0);
        return { std::shared_ptr<UIGestureRecognizer>(owner, reinterpret_cast<UIGestureRecognizer*>(owner.get())) };
    }
    void deliverTouches(UIWindow& window, UIEvent& event, const UITouchSet& touches) override
    {
        for (auto& touch : touches)
            phases.push_back(std::to_string(int(touch->phase())));
        if (passesThrough)
            window.deliverTouchesToViews(touches, event);
        else
            held.insert(held.end(), touches.begin(), touches.end());
    }
};

TEST_F(UIWindowTest, TouchesWithRecognizersGoThroughTheGestureDelivery)
{
    auto delivery = std::make_shared<HoldingDelivery>();
    // The gesture code of the whole process gets its delivery back however the test ends.
    struct Restore {
        std::shared_ptr<GestureDelivery> previous;
        ~Restore() { GestureDelivery::install(previous); }
    } restore { GestureDelivery::install(delivery) };
    auto view = addTouchView("view", CGRectMake(0, 0, 100, 100));
    ui->touchDown(1, { 10, 10 });
    EXPECT_TRUE(log.empty());
    ASSERT_EQ(delivery->held.size(), 1u);
    EXPECT_EQ(delivery->held.front()->gestureRecognizers().size(), 1u);

    // Held back, then let through late: the view sees the touch begin once.
    auto event = UIEvent::make(UIEventType::Touches);
    ui->window().deliverTouchesToViews(delivery->held, *event);
    ui->window().deliverTouchesToViews(delivery->held, *event);
    delivery->passesThrough = true;
    ui->touchUp(1, { 10, 10 });
    EXPECT_EQ(delivery->phases, (std::vector<std::string> { "0", "3" }));
    EXPECT_EQ(log, (std::vector<std::string> { "view.began@10,10", "view.ended@10,10" }));
}

class ShakeWindow : public UIWindow {
public:
    static std::shared_ptr<ShakeWindow> make(CGRect frame) { return finishMaking(new ShakeWindow(frame)); }
    std::vector<UIEventSubtype> shakes;
    void motionEnded(UIEventSubtype motion, UIEvent* event) override
    {
        shakes.push_back(motion);
        UIWindow::motionEnded(motion, event);
    }

private:
    using UIWindow::UIWindow;
};

class FirstResponderView : public UIView {
public:
    static std::shared_ptr<FirstResponderView> make() { return finishMaking(new FirstResponderView(CGRectZero)); }
    bool canBecomeFirstResponder() const override { return true; }
    int motions { 0 };
    void motionEnded(UIEventSubtype, UIEvent*) override { motions++; }

private:
    using UIView::UIView;
};

TEST_F(UIWindowTest, AShakeGoesToTheFirstResponderElseToTheWindow)
{
    auto window = ShakeWindow::make(CGRectMake(0, 0, 100, 100));
    auto responder = FirstResponderView::make();
    window->addSubview(responder);
    window->handleMotion(UIEventSubtype::MotionShake, false);
    EXPECT_EQ(window->shakes, std::vector<UIEventSubtype> { UIEventSubtype::MotionShake });

    ASSERT_TRUE(responder->becomeFirstResponder());
    window->handleMotion(UIEventSubtype::MotionShake, false);
    EXPECT_EQ(responder->motions, 1);
    EXPECT_EQ(window->shakes.size(), 1u);
    // Leaving the window gives up first responder.
    responder->removeFromSuperview();
    EXPECT_FALSE(responder->isFirstResponder());
}

TEST_F(UIWindowTest, TheApplicationKnowsItsWindowsAndTheKeyOne)
{
    auto alert = UIWindow::make(CGRectMake(0, 0, 10, 10));
    alert->setWindowLevel(UIWindowLevelAlert);
    auto other = UIWindow::make(CGRectMake(0, 0, 10, 10));
    auto windows = UIApplication::sharedApplication()->windows();
    ASSERT_EQ(windows.size(), 3u);
    EXPECT_EQ(windows[0], ui->windowPointer());
    EXPECT_EQ(windows[1], other);
    EXPECT_EQ(windows[2], alert);
    EXPECT_TRUE(ui->window().isKeyWindow());
    EXPECT_TRUE(other->isHidden());
    other->makeKeyAndVisible();
    EXPECT_FALSE(other->isHidden());
    EXPECT_EQ(UIApplication::sharedApplication()->keyWindow(), other);
    EXPECT_EQ(other->window(), other);
}

}
