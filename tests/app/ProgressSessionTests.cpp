#include "app/ProgressSession.h"

#include "app/ProgressSessionFaker.h"
#include "app/ProgressView.h"
#include "platform/ui/CADisplayLink.h"
#include "tests/support/MainRunLoopTest.h"

#include <gtest/gtest.h>

namespace {

using ProgressSessionTest = MainRunLoopTest;

TEST_F(ProgressSessionTest, OuterProgressFillsWhatLiesAboveTheHeadStartAndNeverGoesBack)
{
    auto session = ProgressSession::make();
    EXPECT_FLOAT_EQ(session->progressHeadStart(), kProgressSessionDefaultHeadStart);
    EXPECT_FLOAT_EQ(session->progress(), 0.1f);

    session->setOuterProgress(0.5f);
    EXPECT_FLOAT_EQ(session->progress(), 0.55f);
    session->setOuterProgress(0.3f);
    EXPECT_FLOAT_EQ(session->progress(), 0.55f);
    EXPECT_EQ(session->outerProgress(), 0);

    session->setProgressHeadStart(0.05f);
    EXPECT_FLOAT_EQ(session->progressHeadStart(), 0.1f);
    session->setOuterProgress(1);
    EXPECT_FLOAT_EQ(session->progress(), 1);
}

TEST_F(ProgressSessionTest, TheHeadStartEasesOutForFiveSecondsAndThenStops)
{
    auto session = ProgressSession::make();
    session->fakeProgress();
    auto link = session->faker()->displayLink();
    loop.runFor(2.5);
    // 0.1 + 0.15 * 0.5 * 1.5 at t = 2.5 / 5.
    EXPECT_NEAR(session->progressHeadStart(), 0.2125f, 1e-6);
    session->setOuterProgress(0.5f);
    EXPECT_NEAR(session->progress(), 0.60625f, 1e-6);

    loop.runFor(2.6);
    EXPECT_FALSE(link->isValid());
    EXPECT_LT(session->progressHeadStart(), 0.25f);
    EXPECT_GT(session->progressHeadStart(), 0.249f);
}

TEST_F(ProgressSessionTest, ASecondFakeProgressDoesNotRestartTheEasing)
{
    auto session = ProgressSession::make();
    session->fakeProgress();
    auto faker = session->faker();
    loop.runFor(2);
    session->fakeProgress();
    EXPECT_EQ(session->faker(), faker);
    EXPECT_EQ(faker->displayLinkStart(), 0);
    loop.runFor(3.1);
    EXPECT_FALSE(faker->displayLink()->isValid());
}

TEST_F(ProgressSessionTest, AFullSessionStopsItsFakerAtTheNextRefresh)
{
    auto session = ProgressSession::make();
    session->fakeProgress();
    loop.runFor(0.5);
    session->setOuterProgress(1);
    loop.runFor(1.0 / 30);
    EXPECT_FALSE(session->faker()->displayLink()->isValid());
    EXPECT_FLOAT_EQ(session->progress(), 1);
}

TEST_F(ProgressSessionTest, ASessionThatGoesAwayTakesItsFakerAlong)
{
    auto session = ProgressSession::make();
    session->fakeProgress();
    std::weak_ptr<ProgressSessionFaker> faker = session->faker();
    auto link = session->faker()->displayLink();
    session = nullptr;
    EXPECT_TRUE(faker.expired());
    EXPECT_FALSE(link->isValid());
    loop.runFor(1);
}

}
