#include "platform/ui/UIDevice.h"

#include "platform/foundation/NSNotificationCenter.h"
#include "tests/support/MainRunLoopTest.h"

#include <gtest/gtest.h>

namespace {

class UIDeviceTest : public MainRunLoopTest {
protected:
    void TearDown() override
    {
        device->resetForTesting();
        MainRunLoopTest::TearDown();
    }
    std::shared_ptr<UIDevice> device { UIDevice::currentDevice() };
};

TEST_F(UIDeviceTest, IdiomNamesTheModelAndOrientationChangesAreAnnouncedOnce)
{
    EXPECT_EQ(device->userInterfaceIdiom(), UIUserInterfaceIdiom::Phone);
    EXPECT_EQ(device->model(), "iPhone");
    EXPECT_EQ(device->systemName(), "iOS");
    device->setUserInterfaceIdiom(UIUserInterfaceIdiom::Pad);
    EXPECT_EQ(device->model(), "iPad");

    int announcements = 0;
    auto token = NSNotificationCenter::defaultCenter().addObserverForName(
        UIDeviceOrientationDidChangeNotification, nullptr, [&](const NSNotification&) { announcements++; });
    device->setOrientation(UIDeviceOrientation::LandscapeLeft);
    device->setOrientation(UIDeviceOrientation::LandscapeLeft);
    NSNotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_EQ(announcements, 1);
    EXPECT_TRUE(UIDeviceOrientationIsLandscape(device->orientation()));
    EXPECT_FALSE(UIDeviceOrientationIsPortrait(device->orientation()));
}

}
