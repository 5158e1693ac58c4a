#include "app/PopEditViewController.h"

#include "app/CornerAnimator.h"
#include "app/CornerAnimatorWithCornerViewController.h"
#include "app/CornerAnimatorWithImageViewController.h"
#include "app/TransitionAnimator.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImagePickerController.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UIWindow.h"
#include "tests/support/ui/UIHarness.h"

#include <gtest/gtest.h>

namespace {

class Editor : public UIViewController, public CornerAnimatorWithImageViewController {
public:
    static std::shared_ptr<Editor> make(bool openedFromBrowser)
    {
        auto editor = std::shared_ptr<Editor>(new Editor);
        editor->openedFromBrowser = openedFromBrowser;
        return editor;
    }
    std::shared_ptr<UIImageView> presentedImageView() override { return imageView; }
    bool needsCornerAnimator() const override { return openedFromBrowser; }

    std::shared_ptr<UIImageView> imageView { UIImageView::make(CGRectMake(0, 100, 300, 300)) };
    bool openedFromBrowser { false };
};

class Browser : public UIViewController, public CornerAnimatorWithCornerViewController {
public:
    static std::shared_ptr<Browser> make() { return std::shared_ptr<Browser>(new Browser); }
    std::shared_ptr<UIImageView> cornerImageView() override { return imageView; }

    std::shared_ptr<UIImageView> imageView { UIImageView::make(CGRectMake(300, 600, 30, 30)) };
};

class PopEditViewControllerTest : public NavigationStackTest {
protected:
    void SetUp() override
    {
        NavigationStackTest::SetUp();
        PopEditViewController::install();
        navigation->pushViewController(top, false);
        ui->drain();
    }
    void TearDown() override
    {
        UINavigationController::setShouldPopItemHandler(nullptr);
        NavigationStackTest::TearDown();
    }

    bool askBack()
    {
        auto bar = navigation->navigationBar();
        return PopEditViewController::navigationBarShouldPopItem(*navigation, *bar, *bar->items().back());
    }

    std::shared_ptr<UIViewController> top { UIViewController::make() };
};

TEST_F(PopEditViewControllerTest, BackPopsAnimatedAfterTheBarHasItsAnswer)
{
    EXPECT_FALSE(askBack());
    EXPECT_EQ(navigation->topViewController(), top);
    ui->drain();
    EXPECT_EQ(navigation->topViewController(), root);
    EXPECT_TRUE(navigation->isInTransition());
    ui->advance(1);
    EXPECT_FALSE(navigation->isInTransition());
    EXPECT_EQ(navigation->navigationBar()->items().size(), 1u);

    // The bar's own Back goes through the same answer.
    navigation->pushViewController(top, false);
    ui->drain();
    ui->tap(*navigation->navigationBar()->backButton());
    ui->advance(1);
    EXPECT_EQ(navigation->topViewController(), root);
}

TEST_F(PopEditViewControllerTest, BackIsIgnoredWhileATransitionAnimatorIsInstalled)
{
    auto animator = TransitionAnimator::make(top);
    navigation->setDelegate(animator);
    EXPECT_FALSE(askBack());
    ui->advance(1);
    EXPECT_EQ(navigation->topViewController(), top);
    EXPECT_EQ(navigation->navigationBar()->items().size(), 2u);
}

TEST_F(PopEditViewControllerTest, AnImagePickersBackPopsWhateverItsDelegate)
{
    auto picker = UIImagePickerController::make();
    auto pickerDelegate = std::make_shared<UIImagePickerControllerDelegate>();
    picker->setDelegate(pickerDelegate);
    // The screen that opened the picker is its navigation delegate too, which is no transition.
    static_cast<UINavigationController&>(*picker).setDelegate(pickerDelegate);
    root->presentViewController(picker, false);
    ui->drain();
    auto albums = UIViewController::make();
    auto photos = UIViewController::make();
    picker->pushViewController(albums, false);
    picker->pushViewController(photos, false);
    ui->drain();
    auto bar = picker->navigationBar();
    EXPECT_FALSE(PopEditViewController::navigationBarShouldPopItem(*picker, *bar, *bar->items().back()));
    ui->advance(1);
    EXPECT_EQ(picker->topViewController(), albums);
    picker->dismissViewControllerAnimated(false);
    ui->drain();
}

TEST_F(PopEditViewControllerTest, BarAheadOfTheStackIsToldToPopItsItem)
{
    navigation->setViewControllers({ root });
    auto bar = navigation->navigationBar();
    auto stale = UINavigationItem::make("Old");
    bar->pushNavigationItem(stale, false);
    ASSERT_GT(bar->items().size(), navigation->viewControllers().size());
    EXPECT_TRUE(PopEditViewController::navigationBarShouldPopItem(*navigation, *bar, *stale));
}

TEST_F(PopEditViewControllerTest, EditorOpenedFromTheBrowserGoesBackWithTheCornerTransition)
{
    for (bool openedFromBrowser : { false, true }) {
        auto browser = Browser::make();
        auto editor = Editor::make(openedFromBrowser);
        browser->view()->addSubview(browser->imageView);
        editor->view()->addSubview(editor->imageView);
        navigation->setViewControllers({ root, browser, editor });
        ui->drain();

        EXPECT_FALSE(askBack());
        auto installed = std::dynamic_pointer_cast<CornerAnimator>(navigation->delegate());
        EXPECT_EQ(installed != nullptr, openedFromBrowser);
        ui->drain();
        EXPECT_EQ(navigation->topViewController(), browser);
        ui->advance(0.5);
        EXPECT_FALSE(navigation->isInTransition());
        EXPECT_EQ(navigation->delegate(), nullptr);
        EXPECT_EQ(CornerAnimator::currentCornerAnimator(), nullptr);
    }
}

}
