#include "platform/ui/UIDevice.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIViewController.h"
#include "platform/ui/UIWindow.h"
#include "tests/platform/ui/ControllerTestSupport.h"
#include "tests/support/ui/UIHarness.h"

#include <gtest/gtest.h>

namespace {

using Log = std::vector<std::string>;

class PresentationTest : public UIHarnessTest {
protected:
    void SetUp() override
    {
        UIHarnessTest::SetUp();
        presenter = RecordingController::make("presenter", log);
        ui->window().setRootViewController(presenter);
        ui->drain();
        log->clear();
    }
    void TearDown() override
    {
        ui->window().setRootViewController(nullptr);
        UIHarnessTest::TearDown();
    }

    std::shared_ptr<Log> log { std::make_shared<Log>() };
    std::shared_ptr<RecordingController> presenter;
};

TEST_F(PresentationTest, FullScreenPresentAndDismissRunTheLifecycleAndCompletions)
{
    auto sheet = RecordingController::make("sheet", log);
    presenter->presentViewController(sheet, true, [&] { log->push_back("presented"); });
    EXPECT_EQ(presenter->presentedViewController(), sheet);
    EXPECT_EQ(sheet->presentingViewController(), presenter);
    EXPECT_TRUE(sheet->isBeingPresented());
    ui->advance(0.4);
    EXPECT_EQ(*log,
        (Log { "sheet.viewDidLoad", "presenter.viewWillDisappear", "sheet.viewWillAppear", "presenter.viewDidDisappear",
            "sheet.viewDidAppear", "presented" }));
    EXPECT_EQ(sheet->view()->frame(), ui->window().bounds());
    EXPECT_FALSE(sheet->isBeingPresented());

    log->clear();
    sheet->dismissViewControllerAnimated(true, [&] { log->push_back("dismissed"); });
    EXPECT_TRUE(sheet->isBeingDismissed());
    ui->advance(0.4);
    EXPECT_EQ(*log,
        (Log { "sheet.viewWillDisappear", "presenter.viewWillAppear", "sheet.viewDidDisappear",
            "presenter.viewDidAppear", "dismissed" }));
    EXPECT_EQ(presenter->presentedViewController(), nullptr);
    EXPECT_EQ(sheet->presentingViewController(), nullptr);
    EXPECT_EQ(sheet->view()->superview(), nullptr);
}

TEST_F(PresentationTest, StylesPlaceThePresentedViewAndDecideWhetherThePresenterDisappears)
{
    struct Case {
        const char* name;
        UIModalPresentationStyle style;
        UIUserInterfaceIdiom idiom;
        CGRect frame;
        bool presenterDisappears;
    };
    const Case cases[] = {
        { "full screen", UIModalPresentationStyle::FullScreen, UIUserInterfaceIdiom::Phone, CGRectMake(0, 0, 375, 667),
            true },
        { "form sheet on a phone", UIModalPresentationStyle::FormSheet, UIUserInterfaceIdiom::Phone,
            CGRectMake(0, 0, 375, 667), false },
        { "form sheet on a tablet", UIModalPresentationStyle::FormSheet, UIUserInterfaceIdiom::Pad,
            CGRectMake(0, 23.5, 375, 620), false },
        { "over the current context", UIModalPresentationStyle::OverCurrentContext, UIUserInterfaceIdiom::Phone,
            CGRectMake(0, 0, 375, 667), false },
    };
    auto device = UIDevice::currentDevice();
    auto savedIdiom = device->userInterfaceIdiom();
    for (auto& entry : cases) {
        device->setUserInterfaceIdiom(entry.idiom);
        auto presented = RecordingController::make("presented", log);
        presented->setModalPresentationStyle(entry.style);
        presenter->presentViewController(presented, false);
        EXPECT_EQ(presented->view()->frame(), entry.frame) << entry.name;
        EXPECT_EQ(presenter->isAppearing(), !entry.presenterDisappears) << entry.name;
        EXPECT_TRUE(presented->hasAppeared()) << entry.name;
        presenter->dismissViewControllerAnimated(false);
        EXPECT_TRUE(presenter->hasAppeared()) << entry.name;
        EXPECT_EQ(ui->window().subviews().back(), presenter->view()) << entry.name;
    }
    device->setUserInterfaceIdiom(savedIdiom);
}

TEST_F(PresentationTest, PresentDuringAnimatedDismissalWaitsAndPresentDuringPresentationIsRefused)
{
    auto first = RecordingController::make("first", log);
    auto second = RecordingController::make("second", log);
    auto third = RecordingController::make("third", log);
    bool refusedCompletionRan = false;
    presenter->presentViewController(first, true);
    {
        LogCapture capture;
        presenter->presentViewController(second, true, [&] { refusedCompletionRan = true; });
        EXPECT_TRUE(capture.contains("already presents"));
    }
    ui->advance(0.4);
    EXPECT_EQ(presenter->presentedViewController(), first);

    bool queuedCompletionRan = false;
    first->dismissViewControllerAnimated(true);
    presenter->presentViewController(third, true, [&] { queuedCompletionRan = true; });
    EXPECT_EQ(presenter->presentedViewController(), first);
    ui->advance(0.35);
    EXPECT_EQ(presenter->presentedViewController(), third);
    ui->advance(0.35);
    EXPECT_TRUE(queuedCompletionRan);
    EXPECT_FALSE(refusedCompletionRan);
    EXPECT_EQ(second->presentingViewController(), nullptr);
    EXPECT_TRUE(third->hasAppeared());

    // The sheet cannot bring its own presenter up over itself.
    {
        LogCapture capture;
        third->presentViewController(presenter, false);
        EXPECT_TRUE(capture.contains("presents or is contained already"));
    }
    EXPECT_EQ(third->presentedViewController(), nullptr);
    EXPECT_EQ(presenter->presentingViewController(), nullptr);
}

TEST_F(PresentationTest, ChildPresentsFromItsOutermostParentAndDismissReachesThroughChildren)
{
    auto top = RecordingController::make("top", log);
    auto navigation = UINavigationController::make(top);
    ui->window().setRootViewController(navigation);
    auto presented = RecordingController::make("presented", log);
    auto inner = RecordingController::make("inner", log);
    auto presentedNavigation = UINavigationController::make(inner);
    top->presentViewController(presentedNavigation, false);
    EXPECT_EQ(presentedNavigation->presentingViewController(), navigation);
    EXPECT_EQ(top->presentedViewController(), presentedNavigation);
    EXPECT_EQ(navigation->visibleViewController(), presentedNavigation);
    EXPECT_TRUE(inner->hasAppeared());
    inner->dismissViewControllerAnimated(false);
    EXPECT_EQ(navigation->presentedViewController(), nullptr);
    EXPECT_FALSE(inner->isAppearing());
    EXPECT_EQ(navigation->visibleViewController(), top);
}

TEST_F(PresentationTest, PresenterOutsideAWindowIsRefused)
{
    auto loose = UIViewController::make();
    auto presented = UIViewController::make();
    LogCapture capture;
    bool ran = false;
    loose->presentViewController(presented, true, [&] { ran = true; });
    EXPECT_TRUE(capture.contains("not in a window"));
    EXPECT_EQ(loose->presentedViewController(), nullptr);
    EXPECT_FALSE(ran);
    loose->dismissViewControllerAnimated(true, [&] { ran = true; });
    EXPECT_FALSE(ran);
}

}
