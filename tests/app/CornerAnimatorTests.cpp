#include "app/CornerAnimator.h"

#include "app/CornerAnimatorWithCornerViewController.h"
#include "app/CornerAnimatorWithImageViewController.h"
#include "platform/graphics/CGImage.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/CALayer.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIWindow.h"
#include "tests/support/ui/UIHarness.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

std::shared_ptr<UIImage> pictureOfSize(int width, int height)
{
    return UIImage::make(CGImage::makeNative(
        width, height, true, width * 4, CGImage::allocateBytes(size_t(width) * size_t(height) * 4)));
}

class EditorScreen : public UIViewController, public CornerAnimatorWithImageViewController {
public:
    static std::shared_ptr<EditorScreen> make() { return std::shared_ptr<EditorScreen>(new EditorScreen); }
    std::shared_ptr<UIImageView> presentedImageView() override
    {
        if (!imageView) {
            imageView = UIImageView::makeWithImage(pictureOfSize(200, 100));
            imageView->setFrame(CGRectMake(0, 100, 375, 300));
            view()->addSubview(imageView);
        }
        return imageView;
    }
    std::shared_ptr<UIImageView> imageView;
};

class BrowserScreen : public UIViewController, public CornerAnimatorWithCornerViewController {
public:
    static std::shared_ptr<BrowserScreen> make() { return std::shared_ptr<BrowserScreen>(new BrowserScreen); }
    std::shared_ptr<UIImageView> cornerImageView() override
    {
        if (!imageView) {
            editButton = UIButton::make();
            editButton->setFrame(CGRectMake(300, 600, 40, 40));
            view()->addSubview(editButton);
            imageView = UIImageView::makeWithImage(pictureOfSize(30, 30));
            imageView->setFrame(CGRectMake(5, 5, 30, 30));
            editButton->addSubview(imageView);
        }
        return imageView;
    }
    std::shared_ptr<UIButton> editButton;
    std::shared_ptr<UIImageView> imageView;
};

class CornerAnimatorTest : public NavigationStackTest {
protected:
    void SetUp() override
    {
        NavigationStackTest::SetUp();
        navigation->pushViewController(editor, false);
        editor->presentedImageView();
        browser->cornerImageView();
        ui->drain();
    }

    std::shared_ptr<UIView> morphView() const
    {
        auto container = editor->view()->superview() ? editor->view()->superview() : browser->view()->superview();
        if (!container || container->subviews().empty())
            return nullptr;
        auto last = container->subviews().back();
        return last == editor->view() || last == browser->view() ? nullptr : last;
    }

    std::shared_ptr<EditorScreen> editor { EditorScreen::make() };
    std::shared_ptr<BrowserScreen> browser { BrowserScreen::make() };
};

TEST(CornerAnimatorRectTest, NegativeAndNaNPartsBecomeZero)
{
    EXPECT_EQ(CornerAnimator::CGRectWithoutNaN(CGRectMake(NAN, -4, 10, NAN)), CGRectMake(0, 0, 10, 0));
    EXPECT_EQ(CornerAnimator::CGRectWithoutNaN(CGRectMake(1, 2, 3, 4)), CGRectMake(1, 2, 3, 4));
}

TEST_F(CornerAnimatorTest, OnlyAPairOfOneImageSideAndOneCornerSideGetsTheMorph)
{
    auto animator = CornerAnimator::make(editor);
    auto plain = UIViewController::make();
    EXPECT_EQ(animator->navigationControllerAnimationControllerForOperation(
                  *navigation, UINavigationControllerOperation::Push, *editor, *plain),
        nullptr);
    EXPECT_EQ(animator->navigationBarSnapshot()->superview(), nullptr);
    EXPECT_NE(animator->navigationControllerAnimationControllerForOperation(
                  *navigation, UINavigationControllerOperation::Pop, *browser, *editor),
        nullptr);
    EXPECT_TRUE(animator->isReversed());
    EXPECT_NE(animator->navigationControllerAnimationControllerForOperation(
                  *navigation, UINavigationControllerOperation::Push, *editor, *browser),
        nullptr);
    EXPECT_FALSE(animator->isReversed());
    EXPECT_EQ(animator->navigationBarSnapshot()->superview(), navigation->view());
    animator->navigationBarSnapshot()->removeFromSuperview();
}

TEST_F(CornerAnimatorTest, ForwardMorphLiftsThePictureAndLandsItOnTheEditButton)
{
    CornerAnimator::replaceController(editor, browser, 0.5);
    EXPECT_EQ(navigation->viewControllers(), (std::vector<std::shared_ptr<UIViewController>> { root, browser }));
    ASSERT_NE(CornerAnimator::currentCornerAnimator(), nullptr);
    auto morph = std::dynamic_pointer_cast<UIImageView>(morphView());
    ASSERT_NE(morph, nullptr);
    double top = editor->imageView->superview()->convertPointToView(CGPointMake(0, 100), morph->superview().get()).y;
    CGRect picture = CGRectMake(0, (300 - 187.5) * 0.5 + top, 375, 187.5);
    EXPECT_EQ(morph->layer().presentationState().frame(), picture);
    EXPECT_EQ(morph->image(), editor->imageView->image());
    EXPECT_DOUBLE_EQ(editor->imageView->alpha(), 0);
    EXPECT_DOUBLE_EQ(browser->editButton->alpha(), 0);

    ui->advance(0.5 * 5 / 12);
    CGRect lifted = morph->layer().presentationState().frame();
    EXPECT_NEAR(CGRectGetMidY(lifted), CGRectGetMidY(picture) - 50, 1);
    EXPECT_NEAR(lifted.size.width, 375 * 0.6, 1);
    EXPECT_EQ(morph->image(), editor->imageView->image());

    ui->advance(0.2);
    EXPECT_EQ(morph->image(), browser->imageView->image());
    ui->advance(0.1);
    EXPECT_FALSE(navigation->isInTransition());
    EXPECT_EQ(morph->superview(), nullptr);
    EXPECT_DOUBLE_EQ(browser->editButton->alpha(), 1);
    EXPECT_EQ(navigation->delegate(), nullptr);
    EXPECT_EQ(CornerAnimator::currentCornerAnimator(), nullptr);
    for (auto& subview : navigation->view()->subviews())
        EXPECT_EQ(dynamic_cast<UIImageView*>(subview.get()), nullptr);
}

TEST_F(CornerAnimatorTest, ReverseMorphGrowsFromTheCornerIntoThePicture)
{
    navigation->setViewControllers({ root, browser });
    ui->drain();
    auto animator = CornerAnimator::make(browser);
    navigation->setDelegate(animator);
    navigation->pushViewController(editor, true);
    auto morph = std::dynamic_pointer_cast<UIImageView>(morphView());
    ASSERT_NE(morph, nullptr);
    CGRect corner = browser->editButton->convertRectToView(browser->imageView->frame(), browser->view().get());
    EXPECT_EQ(morph->layer().presentationState().frame(), corner);
    EXPECT_EQ(morph->image(), browser->imageView->image());

    ui->advance(0.04);
    EXPECT_EQ(morph->image(), editor->imageView->image());
    ui->advance(0.3 * 0.67);
    double top = editor->imageView->superview()->convertPointToView(CGPointMake(0, 100), morph->superview().get()).y;
    CGRect shown = morph->layer().presentationState().frame();
    EXPECT_NEAR(CGRectGetMaxX(shown), 375, 0.5);
    EXPECT_NEAR(CGRectGetMaxY(shown), (300 - 187.5) * 0.5 + top + 187.5, 0.5);
    EXPECT_NEAR(shown.size.width, 375, 0.5);
    ui->advance(0.1);
    EXPECT_FALSE(navigation->isInTransition());
    EXPECT_DOUBLE_EQ(editor->imageView->alpha(), 1);
    EXPECT_EQ(navigation->delegate(), nullptr);
    EXPECT_EQ(morph->superview(), nullptr);
}

}
