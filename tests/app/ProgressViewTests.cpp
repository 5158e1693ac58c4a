#include "app/ProgressView.h"

#include "app/ProgressSession.h"
#include "tests/support/MainRunLoopTest.h"

#include <gtest/gtest.h>

namespace {

using ProgressViewTest = MainRunLoopTest;

TEST_F(ProgressViewTest, ABarComesWithASessionThatDrivesIt)
{
    auto bar = ProgressView::make(CGRectMake(0, 0, 200, 2.5));
    auto session = bar->session();
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(session->progressView(), bar);
    // The session's head start was set before it had a bar, so nothing shows yet.
    EXPECT_EQ(bar->progress(), 0);
    EXPECT_EQ(bar->progressBarView()->frame().size.width, 0);

    session->setOuterProgress(0.5f);
    EXPECT_FLOAT_EQ(bar->progress(), 0.55f);
    loop.runFor(1);
    EXPECT_DOUBLE_EQ(bar->progressBarView()->frame().size.width, 200 * double(0.55f));
}

TEST_F(ProgressViewTest, ALockedBarIgnoresTheSessionAndDirectChanges)
{
    auto bar = ProgressView::make(CGRectMake(0, 0, 200, 2.5));
    bar->setProgress(0.2f);
    bar->setProgressLocked(true);
    bar->session()->setOuterProgress(0.9f);
    bar->setProgress(0.7f, true);
    bar->setProgress(0.0f);
    EXPECT_FLOAT_EQ(bar->progress(), 0.2f);
    EXPECT_DOUBLE_EQ(bar->progressBarView()->frame().size.width, 200 * double(0.2f));

    bar->setProgressLocked(false);
    bar->setProgress(0.0f);
    EXPECT_EQ(bar->progress(), 0);
}

}
