#include "platform/ui/UINavigationBar.h"

#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationBarDelegate.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UINavigationItem.h"
#include "tests/platform/ui/ControllerTestSupport.h"
#include "tests/support/ui/UIHarness.h"

#include <gtest/gtest.h>

namespace {

class AnsweringDelegate : public UINavigationBarDelegate {
public:
    bool navigationBarShouldPopItem(UINavigationBar&, UINavigationItem& item) override
    {
        asked.push_back(item.title());
        return answer;
    }
    bool answer { true };
    std::vector<std::string> asked;
};

std::vector<std::shared_ptr<UINavigationItem>> itemsTitled(std::initializer_list<const char*> titles)
{
    std::vector<std::shared_ptr<UINavigationItem>> items;
    for (auto* title : titles)
        items.push_back(UINavigationItem::make(title));
    return items;
}

class UINavigationBarTest : public UIHarnessTest {
protected:
    void SetUp() override
    {
        UIHarnessTest::SetUp();
        bar = UINavigationBar::make(CGRectMake(0, 20, 375, UINavigationBar::barHeight));
        ui->rootView()->addSubview(bar);
    }

    std::shared_ptr<UINavigationBar> bar;
};

TEST_F(UINavigationBarTest, BackButtonShowsTheItemBelowOrItsBackItem)
{
    struct Case {
        const char* name;
        std::function<void(UINavigationItem& below, UINavigationItem& top)> setUp;
        std::string expected;
    };
    const Case cases[] = {
        { "title of the item below", [](auto&, auto&) {}, "Home" },
        { "back item of the item below",
            [](auto& below, auto&) {
                below.setBackBarButtonItem(UIBarButtonItem::make("Done", UIBarButtonItemStyle::Plain));
            },
            "Done" },
        { "hidden back button", [](auto&, auto& top) { top.setHidesBackButton(true); }, "" },
        { "left item in its place",
            [](auto&, auto& top) { top.setLeftBarButtonItem(UIBarButtonItem::make(UIBarButtonSystemItem::Cancel)); },
            "" },
    };
    for (auto& entry : cases) {
        auto items = itemsTitled({ "Home", "Photo" });
        entry.setUp(*items[0], *items[1]);
        bar->setItems(items, false);
        bar->layoutIfNeeded();
        EXPECT_EQ(bar->backButtonTitle(), entry.expected) << entry.name;
        EXPECT_EQ(bar->backButton() != nullptr, !entry.expected.empty()) << entry.name;
    }
    bar->setItems(itemsTitled({ "Only" }), false);
    EXPECT_EQ(bar->backButton(), nullptr);
    EXPECT_EQ(bar->titleLabel()->text(), "Only");
}

TEST_F(UINavigationBarTest, ItemChangesUpdateTheShownTitle)
{
    auto items = itemsTitled({ "Home" });
    bar->setItems(items, false);
    items[0]->setTitle("Albums");
    EXPECT_EQ(bar->titleLabel()->text(), "Albums");
    auto titleView = UIView::make(CGRectMake(0, 0, 100, 30));
    items[0]->setTitleView(titleView);
    bar->layoutIfNeeded();
    EXPECT_EQ(titleView->superview(), bar);
    EXPECT_EQ(titleView->center().x, 187.5);
}

TEST_F(UINavigationBarTest, BackAsksTheDelegateAndARefusalKeepsTheItem)
{
    auto delegate = std::make_shared<AnsweringDelegate>();
    bar->setDelegate(delegate);
    bar->setItems(itemsTitled({ "Home", "Photo" }), false);
    ui->drain();
    delegate->answer = false;
    ui->tap(*bar->backButton());
    EXPECT_EQ(delegate->asked, (std::vector<std::string> { "Photo" }));
    EXPECT_EQ(bar->items().size(), 2u);
    delegate->answer = true;
    ui->tap(*bar->backButton());
    EXPECT_EQ(bar->items().size(), 1u);
    EXPECT_TRUE(bar->isInItemTransition());
    ui->advance(UINavigationBar::itemTransitionDuration + 0.05);
    EXPECT_FALSE(bar->isInItemTransition());
    EXPECT_EQ(bar->titleLabel()->text(), "Home");
}

TEST_F(UINavigationBarTest, ItemTransitionFollowsTheReportedPercentOnceReported)
{
    bar->setItems(itemsTitled({ "Home" }), false);
    auto oldTitle = bar->titleLabel();
    bar->beginItemTransition(itemsTitled({ "Home", "Photo" }), true, true);
    auto newTitle = bar->titleLabel();
    ui->advance(0.1);
    EXPECT_GT(bar->itemTransitionProgress(), 0);
    bar->setItemTransitionProgress(0.25);
    ui->advance(1);
    EXPECT_TRUE(bar->isInItemTransition());
    EXPECT_DOUBLE_EQ(bar->itemTransitionProgress(), 0.25);
    EXPECT_DOUBLE_EQ(newTitle->alpha(), 0.25);
    EXPECT_DOUBLE_EQ(oldTitle->alpha(), 0.75);
    // Back is ignored while the items move.
    bar->performBack();
    EXPECT_EQ(bar->items().size(), 2u);
    bar->cancelItemTransition();
    EXPECT_EQ(bar->items().size(), 1u);
    EXPECT_EQ(bar->titleLabel(), oldTitle);
    EXPECT_DOUBLE_EQ(oldTitle->alpha(), 1);
    EXPECT_EQ(newTitle->superview(), nullptr);
}

TEST_F(UINavigationBarTest, ABarButtonItemTwoItemsShareStaysAfterTheirTransition)
{
    struct Case {
        const char* name;
        std::function<void(const std::vector<std::shared_ptr<UINavigationItem>>&)> change;
    };
    const Case cases[] = {
        { "push", [&](auto& items) { bar->setItems(items, true); } },
        { "pop", [&](auto& items) { bar->setItems({ items[0] }, true); } },
        { "cancelled push",
            [&](auto& items) {
                bar->beginItemTransition(items, true, false);
                bar->cancelItemTransition();
            } },
    };
    for (auto& entry : cases) {
        auto items = itemsTitled({ "Home", "Photo" });
        auto shared = UIBarButtonItem::make("Share", UIBarButtonItemStyle::Plain);
        for (auto& item : items)
            item->setRightBarButtonItem(shared);
        bar->setItems(std::string(entry.name) == "pop" ? items : std::vector { items[0] }, false);
        entry.change(items);
        ui->advance(UINavigationBar::itemTransitionDuration + 0.05);
        EXPECT_FALSE(bar->isInItemTransition()) << entry.name;
        EXPECT_EQ(shared->view()->superview(), bar) << entry.name;
        EXPECT_DOUBLE_EQ(shared->view()->alpha(), 1) << entry.name;
    }
}

class NavigationBackTest : public UIHarnessTest {
protected:
    void SetUp() override
    {
        UIHarnessTest::SetUp();
        root = RecordingController::make("root", log);
        root->setTitle("Root");
        top = RecordingController::make("top", log);
        top->setTitle("Top");
        navigation = UINavigationController::make(root);
        ui->window().setRootViewController(navigation);
        navigation->pushViewController(top, false);
        ui->drain();
    }
    void TearDown() override
    {
        UINavigationController::setShouldPopItemHandler(nullptr);
        ui->window().setRootViewController(nullptr);
        UIHarnessTest::TearDown();
    }

    std::shared_ptr<std::vector<std::string>> log { std::make_shared<std::vector<std::string>>() };
    std::shared_ptr<RecordingController> root;
    std::shared_ptr<RecordingController> top;
    std::shared_ptr<UINavigationController> navigation;
};

TEST_F(NavigationBackTest, BackTapPopsTheTopControllerWithTheBar)
{
    auto bar = navigation->navigationBar();
    EXPECT_EQ(bar->backButtonTitle(), "Root");
    ui->tap(*bar->backButton());
    EXPECT_EQ(navigation->topViewController(), root);
    ui->advance(0.5);
    EXPECT_EQ(bar->items().size(), 1u);
    EXPECT_EQ(bar->titleLabel()->text(), "Root");
    EXPECT_TRUE(root->hasAppeared());
}

TEST_F(NavigationBackTest, ApplicationHandlerThatRefusesKeepsTheStack)
{
    int asked = 0;
    UINavigationController::setShouldPopItemHandler(
        [&](UINavigationController&, UINavigationBar&, UINavigationItem& item) {
            EXPECT_EQ(&item, top->navigationItem().get());
            ++asked;
            return false;
        });
    ui->tap(*navigation->navigationBar()->backButton());
    ui->advance(0.5);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(navigation->topViewController(), top);
    EXPECT_EQ(navigation->navigationBar()->items().size(), 2u);
}

}
