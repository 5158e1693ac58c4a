#include "platform/ui/UIViewController.h"

#include "platform/ui/UINavigationController.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UIWindow.h"
#include "tests/platform/ui/ControllerTestSupport.h"
#include "tests/support/ui/UIHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

namespace {

using Log = std::vector<std::string>;

class TaggedViewController : public UIViewController {
public:
    static std::shared_ptr<TaggedViewController> make()
    {
        return std::shared_ptr<TaggedViewController>(new TaggedViewController);
    }
    void loadView() override
    {
        ++loadCount;
        auto view = UIView::make(CGRectMake(0, 0, 100, 100));
        view->setTag(7);
        setView(view);
    }
    void viewDidLoad() override { viewTagAtLoad = view()->tag(); }
    void viewWillLayoutSubviews() override { layouts.push_back("will"); }
    void viewDidLayoutSubviews() override { layouts.push_back("did"); }

    int loadCount { 0 };
    int64_t viewTagAtLoad { 0 };
    std::vector<std::string> layouts;

private:
    TaggedViewController() = default;
};

class UIViewControllerTest : public UIHarnessTest {
protected:
    std::shared_ptr<Log> log { std::make_shared<Log>() };
};

TEST_F(UIViewControllerTest, ViewLoadsOnFirstUseOnceAndBelongsToTheController)
{
    auto controller = TaggedViewController::make();
    EXPECT_FALSE(controller->isViewLoaded());
    auto view = controller->view();
    controller->view();
    EXPECT_EQ(controller->loadCount, 1);
    EXPECT_EQ(controller->viewTagAtLoad, 7);
    EXPECT_EQ(view->viewController(), controller);
    EXPECT_EQ(view->nextResponder(), controller);
}

TEST_F(UIViewControllerTest, LayoutCallbacksSurroundTheViewsLayout)
{
    auto controller = TaggedViewController::make();
    ui->rootView()->addSubview(controller->view());
    controller->layouts.clear();
    controller->view()->setNeedsLayout();
    ui->drain();
    EXPECT_EQ(controller->layouts, (std::vector<std::string> { "will", "did" }));
}

TEST_F(UIViewControllerTest, TitleGoesToTheNavigationItem)
{
    auto controller = UIViewController::make();
    controller->setTitle("Photos");
    EXPECT_EQ(controller->navigationItem()->title(), "Photos");
    EXPECT_EQ(controller->navigationItem(), controller->navigationItem());
}

TEST_F(UIViewControllerTest, ChildContainmentCallsTheMoveHooksAndFindsTheNavigationController)
{
    auto parent = RecordingController::make("parent", log);
    auto child = RecordingController::make("child", log);
    auto navigation = UINavigationController::make(parent);
    log->clear();
    parent->addChildViewController(child);
    child->didMoveToParentViewController(parent.get());
    EXPECT_EQ(child->parentViewController(), parent);
    EXPECT_EQ(child->navigationController(), navigation);
    child->willMoveToParentViewController(nullptr);
    child->removeFromParentViewController();
    EXPECT_EQ(*log,
        (Log { "child.willMoveToParent", "child.didMoveToParent", "child.willMoveToNoParent",
            "child.didMoveToNoParent" }));
    EXPECT_TRUE(parent->childViewControllers().empty());
    EXPECT_EQ(child->navigationController(), nullptr);
}

TEST_F(UIViewControllerTest, WindowRootControllerFillsTheWindowAndAppearsAndDisappears)
{
    auto first = RecordingController::make("first", log);
    auto second = RecordingController::make("second", log);
    ui->window().setRootViewController(first);
    EXPECT_EQ(first->view()->frame(), ui->window().bounds());
    EXPECT_EQ(first->view()->superview().get(), &ui->window());
    ui->window().setRootViewController(second);
    EXPECT_EQ(*log,
        (Log { "first.viewDidLoad", "first.viewWillAppear", "first.viewDidAppear", "first.viewWillDisappear",
            "first.viewDidDisappear", "second.viewDidLoad", "second.viewWillAppear", "second.viewDidAppear" }));
    EXPECT_EQ(first->view()->superview(), nullptr);
    ui->window().setRootViewController(nullptr);
}

TEST_F(UIViewControllerTest, AppearanceCallbacksDoNotRepeatAndReachShownChildren)
{
    auto parent = RecordingController::make("parent", log);
    auto shownChild = RecordingController::make("shown", log);
    auto hiddenChild = RecordingController::make("hidden", log);
    parent->addChildViewController(shownChild);
    parent->view()->addSubview(shownChild->view());
    parent->addChildViewController(hiddenChild);
    hiddenChild->loadViewIfNeeded();
    log->clear();
    parent->beginAppearanceTransition(true, false);
    parent->beginAppearanceTransition(true, false);
    parent->endAppearanceTransition();
    parent->endAppearanceTransition();
    EXPECT_EQ(
        *log, (Log { "parent.viewWillAppear", "shown.viewWillAppear", "parent.viewDidAppear", "shown.viewDidAppear" }));
}

TEST_F(UIViewControllerTest, SizeTransitionsReachChildrenAndPresentedControllers)
{
    auto parent = RecordingController::make("parent", log);
    auto child = RecordingController::make("child", log);
    auto presented = RecordingController::make("presented", log);
    parent->addChildViewController(child);
    ui->window().setRootViewController(parent);
    parent->presentViewController(presented, false);
    log->clear();
    parent->viewWillTransitionToSize(CGSizeMake(667, 375));
    EXPECT_EQ(*log,
        (Log { "parent.viewWillTransitionToSize 667", "child.viewWillTransitionToSize 667",
            "presented.viewWillTransitionToSize 667" }));
    ui->window().setRootViewController(nullptr);
}

// Replacing the window's root while it presents a screen lets go of the old root; nothing could dismiss that screen
// after, so it must not stay in the window.
TEST_F(UIViewControllerTest, PresenterThatGoesTakesItsPresentedScreenOffTheWindow)
{
    for (bool animated : { false, true }) {
        SCOPED_TRACE(animated ? "mid-presentation" : "presented");
        std::weak_ptr<UIViewController> weakPresented;
        std::weak_ptr<UIView> weakPresentedView;
        int completions = 0;
        {
            auto presenter = RecordingController::make("presenter", log);
            ui->window().setRootViewController(presenter);
            auto presented = RecordingController::make("presented", log);
            weakPresented = presented;
            weakPresentedView = presented->view();
            presenter->presentViewController(presented, animated, [&] { ++completions; });
            ui->advance(0.1);
        }
        log->clear();
        auto replacement = UIViewController::make();
        ui->window().setRootViewController(replacement);
        ui->advance(1);
        EXPECT_EQ(completions, 1);
        EXPECT_TRUE(weakPresented.expired());
        EXPECT_TRUE(weakPresentedView.expired());
        Log heard;
        std::copy_if(log->begin(), log->end(), std::back_inserter(heard),
            [](auto& entry) { return entry.starts_with("presented."); });
        EXPECT_EQ(heard, (Log { "presented.viewWillDisappear", "presented.viewDidDisappear" }));
        ui->window().setRootViewController(nullptr);
    }
}

}
