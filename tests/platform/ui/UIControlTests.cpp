#include "platform/ui/UIControl.h"

#include "platform/ui/UIWindow.h"
#include "tests/support/MainRunLoopTest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class UIControlTest : public MainRunLoopTest {
protected:
    void SetUp() override
    {
        MainRunLoopTest::SetUp();
        window = UIWindow::make(CGRectMake(0, 0, 400, 400));
        window->makeKeyAndVisible();
        control = UIControl::make(CGRectMake(100, 100, 50, 50));
        window->addSubview(control);
        control->addTarget([this](UIControl&, UIEvent*) { events.push_back("down"); }, UIControlEventTouchDown);
        control->addTarget([this](UIControl&, UIEvent*) { events.push_back("repeat"); }, UIControlEventTouchDownRepeat);
        control->addTarget([this](UIControl&, UIEvent*) { events.push_back("in"); }, UIControlEventTouchDragInside);
        control->addTarget([this](UIControl&, UIEvent*) { events.push_back("out"); }, UIControlEventTouchDragOutside);
        control->addTarget([this](UIControl&, UIEvent*) { events.push_back("enter"); }, UIControlEventTouchDragEnter);
        control->addTarget([this](UIControl&, UIEvent*) { events.push_back("exit"); }, UIControlEventTouchDragExit);
        control->addTarget([this](UIControl&, UIEvent*) { events.push_back("up"); }, UIControlEventTouchUpInside);
        control->addTarget(
            [this](UIControl&, UIEvent*) { events.push_back("upOutside"); }, UIControlEventTouchUpOutside);
        control->addTarget([this](UIControl&, UIEvent*) { events.push_back("cancel"); }, UIControlEventTouchCancel);
    }

    void touch(UITouchPhase phase, CGPoint location)
    {
        window->handleTouches({ { 1, phase, location } });
        if (phase == UITouchPhase::Began || phase == UITouchPhase::Moved)
            highlights.push_back(control->isHighlighted());
    }

    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UIControl> control;
    std::vector<std::string> events;
    std::vector<bool> highlights;
};

TEST_F(UIControlTest, ATapSendsDownThenUpInsideAndHighlightsOnlyWhileTouched)
{
    touch(UITouchPhase::Began, { 125, 125 });
    EXPECT_TRUE(control->isTracking());
    touch(UITouchPhase::Ended, { 125, 125 });
    EXPECT_EQ(events, (std::vector<std::string> { "down", "up" }));
    EXPECT_EQ(highlights, (std::vector<bool> { true }));
    EXPECT_FALSE(control->isHighlighted());
    EXPECT_FALSE(control->isTracking());
}

TEST_F(UIControlTest, DraggingOffAndBackReportsEachCrossingAndTheTrackingMarginCountsAsInside)
{
    touch(UITouchPhase::Began, { 125, 125 });
    // 60 points outside the right edge is still within the tracking margin.
    touch(UITouchPhase::Moved, { 210, 125 });
    touch(UITouchPhase::Moved, { 300, 125 });
    touch(UITouchPhase::Moved, { 320, 125 });
    touch(UITouchPhase::Moved, { 130, 130 });
    touch(UITouchPhase::Moved, { 300, 125 });
    touch(UITouchPhase::Ended, { 300, 125 });
    EXPECT_EQ(events, (std::vector<std::string> { "down", "in", "exit", "out", "enter", "exit", "upOutside" }));
    EXPECT_EQ(highlights, (std::vector<bool> { true, true, false, false, true, false }));
    EXPECT_FALSE(control->isHighlighted());
}

TEST_F(UIControlTest, ACancelledTouchSendsCancelAndUnhighlights)
{
    touch(UITouchPhase::Began, { 125, 125 });
    window->cancelAllTouches();
    EXPECT_EQ(events, (std::vector<std::string> { "down", "cancel" }));
    EXPECT_FALSE(control->isHighlighted());
    EXPECT_FALSE(control->isTracking());
}

TEST_F(UIControlTest, ASecondQuickTapSendsDownRepeat)
{
    touch(UITouchPhase::Began, { 125, 125 });
    touch(UITouchPhase::Ended, { 125, 125 });
    clock->advance(std::chrono::milliseconds(100));
    touch(UITouchPhase::Began, { 126, 126 });
    touch(UITouchPhase::Ended, { 126, 126 });
    EXPECT_EQ(events, (std::vector<std::string> { "down", "up", "down", "repeat", "up" }));
}

TEST_F(UIControlTest, ADisabledControlLetsTouchesThroughToTheViewBehind)
{
    control->setEnabled(false);
    EXPECT_EQ(window->hitTest({ 125, 125 }, nullptr), window);
    touch(UITouchPhase::Began, { 125, 125 });
    touch(UITouchPhase::Ended, { 125, 125 });
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(control->state(), UIControlStateDisabled);
}

TEST_F(UIControlTest, DisablingUnderTheFingerEndsTheTrackingWithoutAnUp)
{
    control->addTarget([](UIControl& sender, UIEvent*) { sender.setEnabled(false); }, UIControlEventTouchDown);
    touch(UITouchPhase::Began, { 125, 125 });
    touch(UITouchPhase::Ended, { 125, 125 });
    EXPECT_EQ(events, (std::vector<std::string> { "down" }));
    EXPECT_FALSE(control->isHighlighted());
}

TEST_F(UIControlTest, AnActionMayRemoveTheControlAndDropItsLastOwner)
{
    std::weak_ptr<UIControl> weakControl = control;
    control->addTarget(
        [this](UIControl& sender, UIEvent*) {
            sender.removeFromSuperview();
            control = nullptr;
        },
        UIControlEventTouchUpInside);
    touch(UITouchPhase::Began, { 125, 125 });
    window->handleTouches({ { 1, UITouchPhase::Ended, { 125, 125 } } });
    EXPECT_EQ(events, (std::vector<std::string> { "down", "up" }));
    EXPECT_TRUE(weakControl.expired());
}

TEST_F(UIControlTest, RemovedActionsNoLongerRunAndCodeCanSendEvents)
{
    int changes = 0;
    auto token = control->addTarget(
        [&](UIControl&, UIEvent* event) {
            EXPECT_EQ(event, nullptr);
            ++changes;
        },
        UIControlEventValueChanged | UIControlEventTouchUpInside);
    EXPECT_TRUE(control->allControlEvents() & UIControlEventValueChanged);
    control->sendActionsForControlEvents(UIControlEventValueChanged);
    control->removeTarget(token);
    control->sendActionsForControlEvents(UIControlEventValueChanged);
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(control->allControlEvents() & UIControlEventValueChanged);
}

TEST_F(UIControlTest, StateObserversHearEveryChangeRequestWithOldAndNewValues)
{
    std::vector<std::string> seen;
    auto token = control->addStateObserver([&](const std::string& key, bool oldValue, bool newValue) {
        seen.push_back(key + ":" + std::to_string(oldValue) + std::to_string(newValue));
    });
    control->setSelected(true);
    control->setSelected(true);
    control->setEnabled(false);
    control->setHighlighted(true);
    EXPECT_EQ(control->state(), UIControlStateSelected | UIControlStateDisabled | UIControlStateHighlighted);
    control->removeStateObserver(token);
    control->setSelected(false);
    EXPECT_EQ(seen, (std::vector<std::string> { "selected:01", "selected:11", "enabled:10", "highlighted:01" }));
}

}
