#include "platform/ui/UISwitch.h"

#include "platform/ui/CALayer.h"
#include "platform/ui/UIWindow.h"
#include "tests/support/MainRunLoopTest.h"

#include <gtest/gtest.h>

namespace {

class UISwitchTest : public MainRunLoopTest {
protected:
    void SetUp() override
    {
        MainRunLoopTest::SetUp();
        window = UIWindow::make(CGRectMake(0, 0, 300, 300));
        window->makeKeyAndVisible();
        toggle = UISwitch::make(CGRectMake(100, 100, 200, 200));
        window->addSubview(toggle);
        toggle->addTarget([this](UIControl&, UIEvent*) { ++valueChanges; }, UIControlEventValueChanged);
    }

    // x in the switch's coordinates, along its middle line.
    void drag(double fromX, double toX)
    {
        window->handleTouches({ { 1, UITouchPhase::Began, { 100 + fromX, 115 } } });
        window->handleTouches({ { 1, UITouchPhase::Moved, { 100 + toX, 115 } } });
        window->handleTouches({ { 1, UITouchPhase::Ended, { 100 + toX, 115 } } });
    }

    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UISwitch> toggle;
    int valueChanges { 0 };
};

TEST_F(UISwitchTest, KeepsItsOwnSizeWhateverFrameItIsGiven)
{
    EXPECT_EQ(toggle->frame(), CGRectMake(100, 100, UISwitch::width, UISwitch::height));
    toggle->setFrame(CGRectMake(5, 6, 10, 10));
    EXPECT_EQ(toggle->frame(), CGRectMake(5, 6, 51, 31));
    toggle->setFrame(CGRectMake(100, 100, 51, 31));
}

TEST_F(UISwitchTest, TapsToggleAndReportTheChangeButCodeDoesNot)
{
    drag(20, 20);
    EXPECT_TRUE(toggle->isOn());
    drag(20, 22);
    EXPECT_FALSE(toggle->isOn());
    EXPECT_EQ(valueChanges, 2);

    toggle->setOn(true, true);
    EXPECT_TRUE(toggle->isOn());
    EXPECT_EQ(valueChanges, 2);
}

TEST_F(UISwitchTest, ADragSetsTheSideTheFingerEndsOn)
{
    struct Case {
        bool startsOn;
        double fromX;
        double toX;
        bool endsOn;
        int changes;
    };
    const Case cases[] = {
        { false, 5, 45, true, 1 },
        { false, 45, 5, false, 0 },
        { true, 45, 5, false, 1 },
        { true, 5, 45, true, 0 },
    };
    for (const Case& c : cases) {
        toggle->setOn(c.startsOn);
        valueChanges = 0;
        drag(c.fromX, c.toX);
        EXPECT_EQ(toggle->isOn(), c.endsOn) << c.fromX << " to " << c.toX;
        EXPECT_EQ(valueChanges, c.changes) << c.fromX << " to " << c.toX;
    }
}

TEST_F(UISwitchTest, OnFillsTheTrackWithTheOnTintAndOffOutlinesItInTheTint)
{
    auto engine = UIColor::colorWithRGB255(200, 10, 10);
    toggle->setOnTintColor(engine);
    toggle->setTintColor(engine);
    auto track = toggle->subviews().front();

    toggle->setOn(true);
    EXPECT_EQ(track->backgroundColor(), engine);
    EXPECT_DOUBLE_EQ(CGRectGetMaxX(toggle->thumbView()->frame()), UISwitch::width - 2);

    toggle->setOn(false);
    EXPECT_EQ(track->backgroundColor(), std::nullopt);
    EXPECT_EQ(track->layer().borderColor(), engine);
    EXPECT_GT(track->layer().borderWidth(), 0);
    EXPECT_DOUBLE_EQ(CGRectGetMinX(toggle->thumbView()->frame()), 2);
}

}
