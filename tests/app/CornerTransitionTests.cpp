#include "app/CornerAnimator.h"

#include "app/CornerAnimatorWithCornerViewController.h"
#include "app/CornerAnimatorWithImageViewController.h"
#include "platform/graphics/CGImage.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/CALayer.h"
#include "platform/ui/UIBlurEffect.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIToolbar.h"
#include "platform/ui/UIVisualEffectView.h"
#include "platform/ui/UIWindow.h"
#include "tests/support/ui/UIHarness.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// One colour all over, in the native opaque layout (B, G, R, X).
std::shared_ptr<UIImage> pictureOfColor(int width, int height, uint8_t red, uint8_t green, uint8_t blue)
{
    auto bytes = CGImage::allocateBytes(size_t(width) * size_t(height) * 4);
    for (size_t i = 0; i < size_t(width) * size_t(height); ++i) {
        bytes[i * 4 + 0] = blue;
        bytes[i * 4 + 1] = green;
        bytes[i * 4 + 2] = red;
        bytes[i * 4 + 3] = 0xFF;
    }
    return UIImage::make(CGImage::makeNative(width, height, true, width * 4, std::move(bytes)));
}

// The image side: a blue 300 x 200 picture in an image view 120 pt from the top, 375 x 400, so that it fits as
// 375 x 250 at y = 120 + 75.
class PictureScreen : public UIViewController, public CornerAnimatorWithImageViewController {
public:
    static std::shared_ptr<PictureScreen> make() { return std::shared_ptr<PictureScreen>(new PictureScreen); }

    void viewDidLoad() override
    {
        view()->setBackgroundColor(UIColor::blackColor());
        imageView = UIImageView::makeWithImage(pictureOfColor(300, 200, 0, 0, 255));
        imageView->setFrame(CGRectMake(0, 120, 375, 400));
        view()->addSubview(imageView);
    }
    std::shared_ptr<UIImageView> presentedImageView() override
    {
        loadViewIfNeeded();
        return imageView;
    }

    static constexpr CGRect pictureRect { { 0, 195 }, { 375, 250 } };
    std::shared_ptr<UIImageView> imageView;
};

// The corner side: a bar along the bottom that is only placed when the view is laid out, holding the edit button
// with a red image inside it, as a browser's toolbar would.
class CornerScreen : public UIViewController, public CornerAnimatorWithCornerViewController {
public:
    static std::shared_ptr<CornerScreen> make() { return std::shared_ptr<CornerScreen>(new CornerScreen); }

    void viewDidLoad() override
    {
        view()->setBackgroundColor(UIColor::whiteColor());
        bar = UIView::make();
        view()->addSubview(bar);
        editButton = UIButton::make();
        editButton->setFrame(CGRectMake(0, 4, 36, 36));
        bar->addSubview(editButton);
        imageView = UIImageView::makeWithImage(pictureOfColor(60, 60, 255, 0, 0));
        imageView->setFrame(CGRectMake(3, 3, 30, 30));
        editButton->addSubview(imageView);
    }
    void viewDidLayoutSubviews() override
    {
        CGSize size = view()->bounds().size;
        bar->setFrame(CGRectMake(0, size.height - 44, size.width, 44));
        editButton->setFrame(CGRectMake(size.width - 50, 4, 36, 36));
    }
    std::shared_ptr<UIImageView> cornerImageView() override
    {
        loadViewIfNeeded();
        return imageView;
    }

    // Where the corner image lies on the phone's screen once laid out.
    static constexpr CGRect cornerRect { { 375 - 50 + 3, 667 - 44 + 4 + 3 }, { 30, 30 } };
    std::shared_ptr<UIView> bar;
    std::shared_ptr<UIButton> editButton;
    std::shared_ptr<UIImageView> imageView;
};

class CornerTransitionTest : public NavigationStackTest {
protected:
    void TearDown() override
    {
        ui->advance(1);
        NavigationStackTest::TearDown();
    }

    // The morph view: what the animator lays over both screens in the container.
    std::shared_ptr<UIImageView> morphView() const
    {
        auto container = picture->view()->superview() ? picture->view()->superview() : corner->view()->superview();
        if (!container || container->subviews().empty())
            return nullptr;
        auto last = container->subviews().back();
        if (last == picture->view() || last == corner->view())
            return nullptr;
        return std::dynamic_pointer_cast<UIImageView>(last);
    }

    // The picture screen pushes the corner screen through an animator made on it, as after a search.
    std::shared_ptr<UIImageView> pushCornerScreen(
        double duration, bool blurred, const std::function<void(UIImageView&)>& changePicture = nullptr)
    {
        navigation->pushViewController(picture, false);
        ui->drain();
        if (changePicture)
            changePicture(*picture->imageView);
        auto animator = CornerAnimator::make(picture);
        animator->setDuration(duration);
        animator->setBlurred(blurred);
        navigation->setDelegate(animator);
        navigation->pushViewController(corner, true);
        EXPECT_TRUE(navigation->isInTransition());
        return morphView();
    }

    // Back from the picture screen to the corner screen below it: the forward morph of a pop.
    std::shared_ptr<UIImageView> popToCornerScreen()
    {
        navigation->setViewControllers({ root, corner, picture });
        ui->drain();
        navigation->setDelegate(CornerAnimator::make(picture));
        navigation->popViewControllerAnimated(true);
        EXPECT_TRUE(navigation->isInTransition());
        return morphView();
    }

    // The corner screen pushes the picture screen: the reverse morph.
    std::shared_ptr<UIImageView> pushPictureScreen()
    {
        navigation->setViewControllers({ root, corner });
        ui->drain();
        navigation->setDelegate(CornerAnimator::make(corner));
        navigation->pushViewController(picture, true);
        EXPECT_TRUE(navigation->isInTransition());
        return morphView();
    }

    CGRect onScreen(const UIView& view, CGRect frame) const
    {
        auto superview = view.superview();
        return superview ? superview->convertRectToView(frame, nullptr) : frame;
    }

    std::shared_ptr<PictureScreen> picture { PictureScreen::make() };
    std::shared_ptr<CornerScreen> corner { CornerScreen::make() };
};

void expectNear(CGRect shown, CGRect expected, double tolerance, const std::string& what)
{
    EXPECT_NEAR(shown.origin.x, expected.origin.x, tolerance) << what;
    EXPECT_NEAR(shown.origin.y, expected.origin.y, tolerance) << what;
    EXPECT_NEAR(shown.size.width, expected.size.width, tolerance) << what;
    EXPECT_NEAR(shown.size.height, expected.size.height, tolerance) << what;
}

TEST_F(CornerTransitionTest, ForwardMorphLandsOnTheLaidOutEditButtonAndHandsItBack)
{
    struct Case {
        const char* name;
        bool isPop;
        double duration;
    };
    for (const Case& c : { Case { "push after a search", false, 0.5 }, Case { "back from the editor", true, 0.3 } }) {
        SCOPED_TRACE(c.name);
        auto morph = c.isPop ? popToCornerScreen() : pushCornerScreen(c.duration, false);
        ASSERT_NE(morph, nullptr);
        expectNear(onScreen(*morph, morph->layer().presentationState().frame()), PictureScreen::pictureRect, 0.01,
            "starts on the picture");
        EXPECT_DOUBLE_EQ(corner->editButton->alpha(), 0);
        EXPECT_DOUBLE_EQ(corner->imageView->alpha(), 1);

        // Just before the end the morph sits where the edit button's image is on screen.
        ui->advance(c.duration - 0.002);
        ASSERT_TRUE(navigation->isInTransition());
        ASSERT_NE(morph->superview(), nullptr);
        CGRect landed = onScreen(*morph, morph->layer().presentationState().frame());
        expectNear(landed, CornerScreen::cornerRect, 0.2, "lands on the corner");
        expectNear(landed, onScreen(*corner->imageView, corner->imageView->frame()), 0.2, "lands on the image");
        EXPECT_EQ(morph->image(), corner->imageView->image());

        ui->advance(0.01);
        EXPECT_FALSE(navigation->isInTransition());
        EXPECT_EQ(navigation->topViewController(), corner);
        EXPECT_EQ(morph->superview(), nullptr);
        EXPECT_DOUBLE_EQ(corner->editButton->alpha(), 1);
        EXPECT_DOUBLE_EQ(picture->imageView->alpha(), 0);
        EXPECT_EQ(navigation->delegate(), nullptr);
        EXPECT_EQ(CornerAnimator::currentCornerAnimator(), nullptr);
        EXPECT_EQ(corner->view()->window(), ui->windowPointer());
        EXPECT_EQ(corner->view()->frame(), corner->view()->superview()->bounds());
        EXPECT_DOUBLE_EQ(corner->view()->alpha(), 1);
        // Neither the bar's picture nor the guard over it is left on the navigation controller's view.
        for (auto& subview : navigation->view()->subviews()) {
            EXPECT_EQ(dynamic_cast<UIImageView*>(subview.get()), nullptr);
            EXPECT_TRUE(subview.get() == navigation->navigationBar().get()
                || subview.get() == navigation->toolbar().get() || subview == corner->view()->superview());
        }

        picture->imageView->setAlpha(1);
        navigation->setViewControllers({ root });
        ui->drain();
    }
}

TEST_F(CornerTransitionTest, BlurredMorphStartsUnderALightBlurThatIsGoneByTheEnd)
{
    for (bool blurred : { false, true }) {
        SCOPED_TRACE(blurred ? "blurred" : "clear");
        auto morph = pushCornerScreen(0.5, blurred);
        ASSERT_NE(morph, nullptr);
        CGRect start = morph->layer().presentationState().frame();
        EXPECT_EQ(start, PictureScreen::pictureRect);
        auto blur = morph->subviews().empty()
            ? nullptr
            : std::dynamic_pointer_cast<UIVisualEffectView>(morph->subviews().front());
        EXPECT_EQ(blur != nullptr, blurred);
        // The picture seen through the blur is the blue lightened by its white tint.
        auto shot = ui->screenshot();
        ASSERT_NE(shot, nullptr);
        CGPixel middle = UIHarness::pixelAt(*shot, CGPointMake(CGRectGetMidX(start), CGRectGetMidY(start)));
        if (blurred) {
            EXPECT_GT(middle.red, 150);
            EXPECT_GT(middle.green, 150);
        } else
            EXPECT_EQ(middle, (CGPixel { 0, 0, 255, 255 }));
        if (!blur) {
            ui->advance(0.6);
            navigation->setViewControllers({ root });
            ui->drain();
            continue;
        }
        auto effect = std::dynamic_pointer_cast<UIBlurEffect>(blur->effect());
        ASSERT_NE(effect, nullptr);
        EXPECT_EQ(effect->style(), UIBlurEffectStyle::Light);
        EXPECT_EQ(blur->frame(), CGRectMake(0, 0, start.size.width, start.size.height));
        EXPECT_NEAR(blur->layer().presentationState().opacity, 1, 1e-9);

        // Through the lift the picture shrinks under a blur that keeps its first size and stays.
        ui->advance(0.5 * 5 / 12);
        EXPECT_LT(morph->layer().presentationState().bounds.size.width, start.size.width * 0.7);
        EXPECT_EQ(blur->layer().presentationState().frame(), CGRectMake(0, 0, start.size.width, start.size.height));
        EXPECT_NEAR(blur->layer().presentationState().opacity, 1, 0.01);

        // It clears while the picture flies into the corner.
        ui->advance(0.1);
        double clearing = blur->layer().presentationState().opacity;
        EXPECT_GT(clearing, 0.05);
        EXPECT_LT(clearing, 0.95);
        ui->advance(0.5 - 0.5 * 5 / 12 - 0.1 - 0.002);
        ASSERT_TRUE(navigation->isInTransition());
        EXPECT_LT(blur->layer().presentationState().opacity, 0.01);
        ui->advance(0.01);
        EXPECT_FALSE(navigation->isInTransition());
        EXPECT_EQ(morph->superview(), nullptr);
        navigation->setViewControllers({ root });
        ui->drain();
    }
}

TEST_F(CornerTransitionTest, CornersRoundOnTheWayToTheCornerAndSquareOnTheWayBack)
{
    // The corner image is 30 pt wide: fully round is a radius of 15.
    struct Sample {
        double at;
        double radius;
    };
    struct Case {
        const char* name;
        bool reversed;
        std::vector<Sample> samples;
    };
    const std::vector<Case> cases {
        // Square for the first quarter of 0.5 s, fully round at half of it, and round from then on.
        { "forward", false, { { 0, 0 }, { 0.1, 0 }, { 0.125, 0 }, { 0.1875, 7.5 }, { 0.25, 15 }, { 0.45, 15 } } },
        // From fully round to square within the first third of 0.3 s.
        { "reversed", true, { { 0, 15 }, { 0.05, 7.5 }, { 0.1, 0 }, { 0.25, 0 } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto morph = c.reversed ? pushPictureScreen() : pushCornerScreen(0.5, false);
        ASSERT_NE(morph, nullptr);
        EXPECT_TRUE(morph->clipsToBounds());
        double elapsed = 0;
        for (const Sample& sample : c.samples) {
            ui->advance(sample.at - elapsed);
            elapsed = sample.at;
            ASSERT_TRUE(navigation->isInTransition()) << sample.at;
            EXPECT_NEAR(morph->layer().presentationState().cornerRadius, sample.radius, 0.01) << sample.at;
        }
        ui->advance(1);
        EXPECT_FALSE(navigation->isInTransition());
        picture->imageView->setAlpha(1);
        corner->editButton->setAlpha(1);
        navigation->setViewControllers({ root });
        ui->drain();
    }
}

TEST_F(CornerTransitionTest, APictureRectangleOutsideTheContainerOrOfNoPictureIsClampedAndStillLands)
{
    struct Case {
        const char* name;
        std::function<void(UIImageView&)> changePicture;
        CGRect start;
    };
    const std::vector<Case> cases {
        // The fitted picture would begin 225 pt above the top.
        { "above the top", [](UIImageView& view) { view.setFrame(CGRectMake(0, -300, 375, 400)); },
            CGRectMake(0, 0, 375, 250) },
        // The aspect fit of no picture is not a number in every part.
        { "no picture", [](UIImageView& view) { view.setImage(nullptr); }, CGRectMake(0, 0, 0, 0) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto morph = pushCornerScreen(0.5, false, c.changePicture);
        ASSERT_NE(morph, nullptr);
        EXPECT_EQ(morph->layer().presentationState().frame(), c.start);
        ui->advance(0.5 - 0.002);
        expectNear(onScreen(*morph, morph->layer().presentationState().frame()), CornerScreen::cornerRect, 0.2,
            "lands on the corner");
        ui->advance(0.01);
        EXPECT_FALSE(navigation->isInTransition());
        EXPECT_DOUBLE_EQ(corner->editButton->alpha(), 1);
        navigation->setViewControllers({ root });
        ui->drain();
        picture = PictureScreen::make();
    }
}

TEST_F(CornerTransitionTest, TheLandedPictureIsRoundOnTheEditButton)
{
    auto morph = pushCornerScreen(0.5, false);
    ASSERT_NE(morph, nullptr);
    ui->advance(0.5 - 0.002);
    ASSERT_TRUE(navigation->isInTransition());
    auto shot = ui->screenshot();
    ASSERT_NE(shot, nullptr);
    CGRect corner = CornerScreen::cornerRect;
    // The corner image's own colour in the middle; the white screen behind at its cut-off corners.
    EXPECT_EQ(UIHarness::pixelAt(*shot, CGPointMake(CGRectGetMidX(corner), CGRectGetMidY(corner))),
        (CGPixel { 255, 0, 0, 255 }));
    for (CGPoint point : { CGPointMake(corner.origin.x + 1, corner.origin.y + 1),
             CGPointMake(CGRectGetMaxX(corner) - 1, CGRectGetMaxY(corner) - 1) })
        EXPECT_EQ(UIHarness::pixelAt(*shot, point), (CGPixel { 255, 255, 255, 255 }));
}

}
