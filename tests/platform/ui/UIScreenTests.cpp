#include "platform/ui/UIScreen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

namespace {

TEST(UIScreen, MainScreenIsAPhoneUntilTheHostSetsItAndReadsFromAnyThread)
{
    auto screen = UIScreen::mainScreen();
    EXPECT_EQ(screen->bounds(), CGRectMake(0, 0, 375, 667));
    EXPECT_EQ(screen->scale(), 2);

    screen->setBounds(CGRectMake(0, 0, 768, 1024));
    screen->setScale(1);
    CGRect seen;
    double seenScale = 0;
    std::thread reader([&] {
        seen = UIScreen::mainScreen()->bounds();
        seenScale = UIScreen::mainScreen()->scale();
    });
    reader.join();
    EXPECT_EQ(seen, CGRectMake(0, 0, 768, 1024));
    EXPECT_EQ(seenScale, 1);

    screen->setBounds(CGRectMake(0, 0, 375, 667));
    screen->setScale(2);
}

TEST(UIScreen, ScalesAndSizesThatAreNotFiniteOrPositiveAreIgnored)
{
    auto screen = UIScreen::mainScreen();
    for (double scale : { 0.0, -1.0, std::numeric_limits<double>::infinity(), std::nan("") })
        screen->setScale(scale);
    screen->setBounds(CGRectMake(0, 0, std::numeric_limits<double>::infinity(), 10));
    screen->setBounds(CGRectMake(0, 0, -5, 10));
    EXPECT_EQ(screen->scale(), 2);
    EXPECT_EQ(screen->bounds(), CGRectMake(0, 0, 375, 667));
}

}
