#include "app/PageContentViewController.h"
#include "app/PagedHelpViewController.h"
#include "app/PopupHelper.h"
#include "platform/foundation/NSBundle.h"
#include "platform/graphics/UIImage.h"
#include "platform/media/LoopingVideoPlayer.h"
#include "platform/ui/PopupPresentationController.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UIPageControl.h"
#include "platform/ui/UIPageViewController.h"
#include "platform/ui/UIScrollView.h"
#include "tests/support/ui/UIHarness.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace {

TEST(HelpTextTest, LinesBecomePagesAsTheFormatSays)
{
    struct Case {
        const char* text;
        std::vector<HelpPageAttributes> pages;
    };
    const Case cases[] = {
        { " YES \t;\tshot.png ; Tap Share. ;ignored", { { true, "shot.png", "Tap Share." } } },
        { "yes;a.png;lower case is not YES", { { false, "a.png", "lower case is not YES" } } },
        { "# YES;comment.png;a comment with three parts", {} },
        { "YES;only two parts", {} },
        { "\n\n;;\n", { { false, "", "" } } },
        { "NO;a.png;first\nYES;clip.mov;second\n", { { false, "a.png", "first" }, { true, "clip.mov", "second" } } },
        { "YES;a.png;Caf\xc3\xa9", { { true, "a.png", "Caf\xc3\xa9" } } },
        // A line that is not UTF-8 is dropped, the others stay.
        { "YES;bad.png;\xff\xfe broken\nNO;good.png;kept", { { false, "good.png", "kept" } } },
        { "", {} },
    };
    for (const auto& testCase : cases)
        EXPECT_EQ(PagedHelpViewController::attributesListFromText(testCase.text), testCase.pages) << testCase.text;
}

TEST(HelpTextTest, ShippedHelpTextsNameResourcesThatExist)
{
    for (const char* name : { "extension", "widget" }) {
        auto help = PagedHelpViewController::makeWithAttributesFilename(std::string(name) + ".txt");
        EXPECT_GT(help->count(), 0) << name;
        for (const auto& page : help->attributesList()) {
            auto dot = page.resourceFilename.rfind('.');
            bool exists = page.resourceFilename.ends_with(".mov")
                ? NSBundle::mainBundle()
                      ->pathForResource(page.resourceFilename.substr(0, dot), page.resourceFilename.substr(dot + 1))
                      .has_value()
                : UIImage::imageNamed(page.resourceFilename) != nullptr;
            EXPECT_TRUE(exists) << page.resourceFilename;
            EXPECT_FALSE(page.caption.empty());
        }
    }
    EXPECT_EQ(PagedHelpViewController::makeWithAttributesFilename("no-such-help.txt")->count(), 0);
}

class HelpPagesTest : public NavigationStackTest { };

TEST_F(HelpPagesTest, PagesExistOnlyInsideTheListAndPagingStopsAtBothEnds)
{
    auto help = PagedHelpViewController::makeWithAttributesList(
        { { true, "a.png", "one" }, { true, "b.png", "two" }, { true, "c.png", "three" } });
    EXPECT_EQ(help->pageContentAtIndex(-1), nullptr);
    EXPECT_EQ(help->pageContentAtIndex(3), nullptr);
    ASSERT_NE(help->pageContentAtIndex(2), nullptr);
    EXPECT_EQ(help->pageContentAtIndex(2)->caption(), "three");

    navigation->pushViewController(help, false);
    ui->advance(0.5);
    EXPECT_TRUE(help->didAppear());
    auto pager = help->pageController();
    ASSERT_EQ(pager->viewControllers().size(), 1u);
    auto first = std::dynamic_pointer_cast<PageContentViewController>(pager->viewControllers()[0]);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->index(), 0);
    EXPECT_EQ(help->pageViewControllerViewControllerBeforeViewController(*pager, *first), nullptr);
    auto last = help->pageContentAtIndex(2);
    EXPECT_EQ(help->pageViewControllerViewControllerAfterViewController(*pager, *last), nullptr);
    auto second = std::dynamic_pointer_cast<PageContentViewController>(
        help->pageViewControllerViewControllerAfterViewController(*pager, *first));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->index(), 1);
    EXPECT_EQ(help->presentationCountForPageViewController(*pager), 3);
    ASSERT_NE(pager->pageControl(), nullptr);
    EXPECT_EQ(pager->pageControl()->pageIndicatorTintColor(), UIColor::lightGrayColor());
    EXPECT_EQ(pager->pageControl()->currentPageIndicatorTintColor(), UIColor::grayColor());

    // Swiping right on the first page keeps it.
    CGPoint middle = ui->centerOf(*help->view());
    ui->swipe(middle, { middle.x + 250, middle.y });
    ui->advance(1);
    EXPECT_EQ(std::dynamic_pointer_cast<PageContentViewController>(pager->viewControllers()[0])->index(), 0);
    for (int swipe = 0; swipe < 4; ++swipe) {
        ui->swipe(middle, { middle.x - 250, middle.y });
        ui->advance(1);
    }
    EXPECT_EQ(std::dynamic_pointer_cast<PageContentViewController>(pager->viewControllers()[0])->index(), 2);
}

TEST_F(HelpPagesTest, APictureGoesToTheImageViewTheFlagNamesAndAMissingOneLeavesItEmpty)
{
    struct Case {
        HelpPageAttributes attributes;
        bool isInImageView;
        bool hasPicture;
    };
    const Case cases[] = {
        { { true, "help-widget-tiles.png", "big" }, true, true },
        { { false, "help-widget-tiles.png", "phone" }, false, true },
        { { true, "missing-picture.png", "none" }, true, false },
        { { false, "", "empty name" }, false, false },
        { { false, "missing-video.mov", "no video" }, true, false },
    };
    for (const auto& testCase : cases) {
        auto page = PageContentViewController::make(testCase.attributes, 0);
        page->loadViewIfNeeded();
        EXPECT_EQ(page->captionLabel()->text(), testCase.attributes.caption);
        auto shown = testCase.isInImageView ? page->imageView() : page->iphoneImageView();
        EXPECT_EQ(shown->image() != nullptr, testCase.hasPicture) << testCase.attributes.caption;
        EXPECT_EQ(page->imageView()->isHidden(), !testCase.isInImageView) << testCase.attributes.caption;
        EXPECT_EQ(page->playerController(), nullptr);
    }
}

template <typename Predicate> bool waitUntil(UIHarness& ui, Predicate predicate, double seconds = 10)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!predicate()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ui.drain();
    }
    return true;
}

TEST_F(HelpPagesTest, AVideoPlaysWhileItsPageIsShownAndLoops)
{
    auto help = PagedHelpViewController::makeWithAttributesList({ { true, "help-extension-share.mov", "video" } });
    navigation->pushViewController(help, false);
    ui->advance(0.5);
    auto page = std::dynamic_pointer_cast<PageContentViewController>(help->pageController()->viewControllers()[0]);
    ASSERT_NE(page, nullptr);
    auto player = page->playerController();
    ASSERT_NE(player, nullptr);
    EXPECT_FALSE(player->showsPlaybackControls());
    EXPECT_TRUE(player->isPlaying());
    EXPECT_EQ(player->view()->superview(), page->imageView());
    ASSERT_TRUE(waitUntil(*ui, [&] { return player->framesShown() > 0; }));
    ui->drain();
    EXPECT_EQ(player->view()->frame().size, page->imageView()->bounds().size);

    // The clip is 20 frames long; frames keep coming well after it ended once.
    ASSERT_TRUE(waitUntil(
        *ui, [&] { return player->framesShown() > 30; }, 15))
        << player->framesShown();

    navigation->popViewControllerAnimated(false);
    ui->advance(0.5);
    EXPECT_FALSE(player->isPlaying());
}

class PopupSizeTest : public NavigationStackTest { };

TEST_F(PopupSizeTest, TheCardFitsTheContentTheScreenOrTheGivenSize)
{
    auto helper = PopupHelper::make(root);
    auto content = UIViewController::make();
    content->view()->setFrame({ {}, { 375, 667 } });
    auto card = UIView::make({ { 0, 44 }, { 284, 200 } });
    content->view()->addSubview(card);

    CGSize contentSize { 375, 667 };
    auto check = [&](CGSize requested, CGSize expected) {
        content->view()->setFrame({ {}, contentSize });
        helper->popupViewController(content, requested, false);
        ui->advance(0.5);
        auto popup = helper->formSheetController();
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(root->presentedViewController(), popup);
        EXPECT_EQ(popup->contentViewSize(), expected) << requested.width;
        EXPECT_EQ(popup->contentViewCornerRadius(), 16.0);
        EXPECT_EQ(popup->transitionStyle(), PopupTransitionStyle::Bounce);
        EXPECT_EQ(popup->dragDismissDirections(), PopupDragDirectionUp | PopupDragDirectionDown);
        EXPECT_NE(content->navigationItem()->rightBarButtonItem(), nullptr);
        bool closed = false;
        helper->closePopup([&] { closed = true; });
        EXPECT_FALSE(closed);
        ui->advance(1);
        EXPECT_TRUE(closed);
        EXPECT_EQ(root->presentedViewController(), nullptr);
    };
    // The card ends where the content's first subview, below the bar, ends.
    check(PopupHelper::fitToContent, { 375, 244 });
    // A tall content takes the safe area's height less 56; the width is the safe area's less 32.
    check(PopupHelper::fitToScreen, { 375 - 32, 667 - 20 - 56 });
    check({ 300, 250 }, { 300, 250 });
    // A wide content keeps its aspect under the bar.
    contentSize = { 400, 200 };
    check(PopupHelper::fitToScreen, { 343, 343 * 200.0 / 400 + 44 });
}

TEST_F(PopupSizeTest, CloseButtonAndDimmingTapCloseThePopup)
{
    auto helper = PopupHelper::make(root);
    for (bool byButton : { true, false }) {
        auto content = UIViewController::make();
        helper->popupViewController(content, { 200, 200 }, false);
        ui->advance(0.5);
        ASSERT_NE(root->presentedViewController(), nullptr);
        if (byButton)
            content->navigationItem()->rightBarButtonItem()->performAction();
        else
            ui->tap({ 10, 640 });
        ui->advance(1);
        EXPECT_EQ(root->presentedViewController(), nullptr) << byButton;
    }
    // Closing with nothing shown only runs the completion.
    bool closed = false;
    helper->closePopup([&] { closed = true; });
    EXPECT_TRUE(closed);
}

class TabletPopupSizeTest : public PopupSizeTest {
    DeviceProfile device() const override { return DeviceProfile::tablet(); }
};

TEST_F(TabletPopupSizeTest, TheHelpPopupIs320Wide)
{
    auto helper = PopupHelper::make(root);
    auto help = PagedHelpViewController::makeWithAttributesList({ { true, "help-widget-tiles.png", "tiles" } });
    helper->popupViewController(help, PopupHelper::fitToScreen, false);
    ui->advance(0.5);
    EXPECT_EQ(helper->formSheetController()->contentViewSize().width, 320);
}

}
