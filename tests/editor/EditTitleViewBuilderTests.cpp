/*
 * Drives the editor's title view builder through a fake controller whose asset sizes, final
 * picture and appeared flag the tests set directly. A test changes those inputs, has the builder
 * update, and reads back its state number, label texts, gap and transforms. The states seen here
 * are 0 for the original sizes above the title, 1 for a title alone, 2 for original and final size
 * together, and 3 after a page change. An input changed after the builder was made shows up here
 * with the next update call, and animated changes need the harness clock moved past their duration
 * before their end can be checked.
 */
#include "editor/EditTitleViewBuilder.h"

#include "app/App.h"
#include "editor/KWCropView.h"
#include "photos/VDAsset.h"
#include "platform/ui/NSLayoutConstraint.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UIViewAnimation.h"
#include "tests/platform/graphics/PictureFixtures.h"
#include "tests/support/ui/UIHarness.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A picture of known pixel size and file size, without pixels.
class SizedAsset final : public VDAsset {
public:
    SizedAsset(CGSize dimensions, int64_t filesize)
        : VDAsset({}, nullptr, 0)
        , m_dimensions(dimensions)
        , m_filesize(filesize)
    {
    }

    // The tests here check sizes and texts, so the picture getters can return null; the two
    // overridden size getters carry the data.
    std::shared_ptr<UIImage> thumbnail() override { return nullptr; }
    std::shared_ptr<VDAsset> siblingAssetAtIndex(int64_t) const override { return nullptr; }
    void purgeSiblingImageAtIndex(int64_t) override { }
    CGSize dimensions() override { return m_dimensions; }
    int64_t filesize() const override { return m_filesize; }

protected:
    std::shared_ptr<UIImage> imageForNativeItem(const std::any&) const override { return nullptr; }

private:
    CGSize m_dimensions;
    int64_t m_filesize;
};

class Editor final : public EditTitleViewBuilderController {
public:
    // The default member initializer has already made the controller when this body runs, so the
    // title can be set here.
    Editor() { controller->setTitle("Edit"); }

    std::shared_ptr<VDAsset> asset() const override { return m_asset; }
    std::shared_ptr<UIImage> finalImage() const override { return m_finalImage; }
    bool didAppear() const override { return m_didAppear; }
    UIViewController& viewController() override { return *controller; }

    void setAsset(CGSize dimensions, int64_t filesize) { m_asset = std::make_shared<SizedAsset>(dimensions, filesize); }
    // A zero size stands for "no final picture" and stores null. Other sizes become a solid
    // picture of that many pixels, with fractions cut off by the int conversion.
    void setFinalSize(CGSize size)
    {
        m_finalImage = size == CGSizeZero ? nullptr
                                          : PictureFixtures::solid(int(size.width), int(size.height), { 0, 0, 0, 255 });
    }
    void setDidAppear(bool appeared) { m_didAppear = appeared; }

    std::shared_ptr<UIViewController> controller = UIViewController::make();

private:
    std::shared_ptr<VDAsset> m_asset;
    std::shared_ptr<UIImage> m_finalImage;
    bool m_didAppear { false };
};

class EditTitleViewBuilderTest : public UIHarnessTest {
protected:
    // Draining after construction lets work queued on the harness finish before a test looks at
    // the builder.
    std::shared_ptr<EditTitleViewBuilder> makeBuilder()
    {
        auto builder = EditTitleViewBuilder::make(editor);
        ui->drain();
        return builder;
    }

    // What shows: the labels that are not transparent, in the view's order.
    static std::vector<std::string> shown(const EditTitleViewBuilder& builder)
    {
        std::vector<std::string> texts;
        // The expected vectors in the tests follow the order of this list: original size, file
        // size, title, final size, content type.
        for (auto& label : { builder.originalSizeLabel(), builder.filesizeLabel(), builder.titleLabel(),
                 builder.finalSizeLabel(), builder.contentTypeLabel() }) {
            // A label can be hidden through its own alpha or through a clear text colour, so both
            // must be above zero for it to count as showing.
            if (label->alpha() > 0 && label->textColor().alpha > 0)
                texts.push_back(label->text());
        }
        return texts;
    }

    std::shared_ptr<Editor> editor = std::make_shared<Editor>();
};

}

TEST_F(EditTitleViewBuilderTest, AssetWithoutFinalPictureShowsItsSizesAboveTheTitle)
{
    editor->setAsset({ 4032, 3024 }, 2345678);
    auto builder = makeBuilder();
    EXPECT_EQ(builder->state(), 0);
    // The separating comma belongs to the file size label, so the two size labels read as one line
    // when set side by side.
    std::vector<std::string> expected { "4032 x 3024", ", " + App::stringFromFilesize(2345678), "Edit" };
    EXPECT_EQ(shown(*builder), expected);
    EXPECT_EQ(builder->view()->frame().size.width, 120);
    EXPECT_EQ(editor->controller->navigationItem()->titleView(), builder->view());
    EXPECT_EQ(builder->titleLabel()->transform(), CGAffineTransformIdentity);
}

TEST_F(EditTitleViewBuilderTest, FileSizeOfZeroIsNotAvailable)
{
    editor->setAsset({ 640, 480 }, 0);
    auto builder = makeBuilder();
    EXPECT_EQ(builder->filesizeLabel()->text(), ", N/A");
}

// Walks one builder from state 0 to 2 and back, then checks that a final picture as large as the
// original does not count as a crop.
TEST_F(EditTitleViewBuilderTest, CropToAnotherSizeShowsTheFinalSizeInTheTitlesPlace)
{
    editor->setAsset({ 4032, 3024 }, 2345678);
    auto builder = makeBuilder();
    editor->setFinalSize({ 1000, 800 });
    builder->update();
    // Half a second is longer than the builder's 0.4 s animation, so the labels have their final
    // alpha when they are read.
    ui->advance(0.5);
    EXPECT_EQ(builder->state(), 2);
    std::vector<std::string> cropped { "4032 x 3024", ", " + App::stringFromFilesize(2345678), "1000 x 800" };
    EXPECT_EQ(shown(*builder), cropped);
    // The final size sits where the title is.
    ui->rootView()->addSubview(builder->view());
    // The centres come from constraints, so a layout has to run before they can be compared.
    builder->view()->layoutIfNeeded();
    EXPECT_EQ(builder->finalSizeLabel()->center(), builder->titleLabel()->center());

    editor->setFinalSize(CGSizeZero);
    builder->update();
    ui->advance(0.5);
    EXPECT_EQ(builder->state(), 0);
    EXPECT_EQ(shown(*builder).back(), "Edit");

    editor->setFinalSize({ 4032, 3024 });
    builder->update();
    EXPECT_EQ(builder->state(), 0);
}

// Fractions are dropped, not rounded: 1000.7 gives 1000. NaN gives 0, and values beyond the int
// range stop at its ends, so 1e12 gives 2147483647.
TEST_F(EditTitleViewBuilderTest, SizesAreTruncatedToWholeNumbers)
{
    struct Case {
        CGSize size;
        const char* text;
    } cases[] = {
        { { 1000.7, 800.2 }, "1000 x 800" },
        { { 0, 0 }, "0 x 0" },
        { { NAN, 12 }, "0 x 12" },
        { { 1e12, -1e12 }, "2147483647 x -2147483648" },
    };
    for (auto& c : cases)
        EXPECT_EQ(EditTitleViewBuilder::stringWithSize(c.size), c.text);
}

TEST_F(EditTitleViewBuilderTest, WithoutAControllerOnlyAnEmptyTitleShowsScaledUp)
{
    auto builder = EditTitleViewBuilder::make(nullptr);
    EXPECT_EQ(builder->state(), 1);
    std::vector<std::string> expected { "" };
    EXPECT_EQ(shown(*builder), expected);
    // With no sizes above it, the title is enlarged by about 13 percent and moved up 8 points; in
    // state 0 the transform is the identity.
    CGAffineTransform t = builder->titleLabel()->transform();
    EXPECT_DOUBLE_EQ(t.a, 1.1333333333333333);
    EXPECT_DOUBLE_EQ(t.d, 1.1333333333333333);
    EXPECT_DOUBLE_EQ(t.ty, -8);
}

// The state goes from 1 to 0 before the editor has appeared, stays 0 once it has, then goes to 2.
// That last step meets both conditions and is the first to animate.
TEST_F(EditTitleViewBuilderTest, ChangesAnimateOnlyOnceTheEditorHasAppearedAndTheStateChanges)
{
    auto builder = makeBuilder();
    EXPECT_EQ(builder->state(), 1);
    editor->setAsset({ 4032, 3024 }, 2345678);
    builder->update();
    EXPECT_FALSE(UIViewAnimation::hasRunningAnimations());
    EXPECT_EQ(builder->state(), 0);
    EXPECT_EQ(builder->titleLabel()->transform(), CGAffineTransformIdentity);

    editor->setDidAppear(true);
    builder->update();
    EXPECT_FALSE(UIViewAnimation::hasRunningAnimations());

    editor->setFinalSize({ 1000, 800 });
    builder->update();
    EXPECT_TRUE(UIViewAnimation::hasRunningAnimations());
    // The animation lasts 0.4 s: it still runs at 0.3 s and is over at 0.5 s.
    ui->advance(0.3);
    EXPECT_TRUE(UIViewAnimation::hasRunningAnimations());
    ui->advance(0.2);
    EXPECT_FALSE(UIViewAnimation::hasRunningAnimations());

    // Cropping starts: both sizes over 0.2 s.
    editor->setFinalSize(CGSizeZero);
    // Going back to state 0 first gives the forced update a state change to animate.
    builder->update();
    ui->advance(0.5);
    builder->updateForcingBothSizes();
    EXPECT_EQ(builder->state(), 2);
    // The shorter run does not alter the builder's stored duration, which still reads 0.4 although
    // the animation is gone after 0.21 s.
    EXPECT_EQ(builder->animationDuration(), 0.4);
    ui->advance(0.21);
    EXPECT_FALSE(UIViewAnimation::hasRunningAnimations());
}

TEST_F(EditTitleViewBuilderTest, PageChangeHidesTheFinalSizeAtOnce)
{
    editor->setAsset({ 4032, 3024 }, 2345678);
    editor->setFinalSize({ 1000, 800 });
    editor->setDidAppear(true);
    auto builder = makeBuilder();
    ui->advance(0.5);
    // The editor has appeared and the state changes from both sizes to 3, yet nothing may animate:
    // the old page's final size must not fade out over the new page.
    builder->updateOriginalSizeAndHideFinalSize();
    EXPECT_EQ(builder->state(), 3);
    EXPECT_EQ(builder->finalSizeLabel()->alpha(), 0);
    EXPECT_FALSE(UIViewAnimation::hasRunningAnimations());
}

TEST_F(EditTitleViewBuilderTest, CropDragUpdatesTheFinalSizeWithoutChangingTheState)
{
    editor->setAsset({ 4032, 3024 }, 2345678);
    auto builder = makeBuilder();
    builder->updateForcingBothSizes();
    auto cropView = KWCropView::make();
    for (CGSize size : { CGSizeMake(1000, 800), CGSizeMake(999.9, 10) }) {
        // The test plays the crop view's part and reports the sizes itself. The label must follow
        // each report, so 999.9 by 10 reads "999 x 10", while the state stays 2.
        builder->previewSizeChanged(*cropView, size);
        EXPECT_EQ(builder->finalSizeLabel()->text(), EditTitleViewBuilder::stringWithSize(size));
        EXPECT_EQ(builder->state(), 2);
    }
}

TEST_F(EditTitleViewBuilderTest, GapIsTwoInPortraitAndOnATabletAndMinusOneOnALandscapePhone)
{
    editor->setAsset({ 4032, 3024 }, 2345678);
    auto builder = makeBuilder();
    EXPECT_EQ(builder->gap(), 2.0);
    EXPECT_EQ(builder->titleLabelToOriginalSizeLabelConstraint()->constant(), 2.0);
    {
        // The nested harness puts another screen in place for this block, and the builder picks up
        // the new gap at its next update.
        UIHarness landscape({ "landscape phone", { 667, 375 }, 2, {}, UIUserInterfaceIdiom::Phone });
        builder->update();
        EXPECT_EQ(builder->gap(), -1.0);
        EXPECT_EQ(builder->titleLabelToOriginalSizeLabelConstraint()->constant(), -1.0);
    }
    {
        // This screen is landscape too, so the smaller gap depends on the phone idiom and not on
        // the orientation alone.
        UIHarness tablet({ "landscape tablet", { 1024, 768 }, 2, {}, UIUserInterfaceIdiom::Pad });
        builder->update();
        EXPECT_EQ(builder->gap(), 2.0);
    }
}

TEST_F(EditTitleViewBuilderTest, ScreenshotOfTheTitleOverADarkBar)
{
    editor->setAsset({ 4032, 3024 }, 2345678);
    editor->setFinalSize({ 1000, 800 });
    auto builder = makeBuilder();
    auto bar = UIView::make(CGRectMake(0, 20, 375, 44));
    bar->setBackgroundColor(UIColor::colorWithWhite(0.1));
    ui->rootView()->addSubview(bar);
    auto title = builder->view();
    // Centres the title in the 375 by 44 bar; a title 120 wide starts at x 127.5.
    title->setFrame(CGRectMake((375 - title->frame().size.width) / 2, (44 - title->frame().size.height) / 2,
        title->frame().size.width, title->frame().size.height));
    bar->addSubview(title);
    ui->drain();
    ASSERT_TRUE(ui->writeScreenshot(std::string(ZORVANTA_SCREENSHOT_DIR) + "/edit-title-view.png"));
    EXPECT_GT(title->frame().size.height, 20);
}
