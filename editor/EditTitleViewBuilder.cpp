/*
 * Builds the editor's title view and switches its labels between display states. A refresh first
 * rewrites the texts and the view's height from the controller, then compares the asset's size
 * with the final picture's size to choose a state, and toState() sets the matching opacities and
 * title transform. The controller is held weakly, and without one the sizes count as zero, so only
 * the title is shown. The view hands itself to the navigation item on each refresh.
 */
#include "editor/EditTitleViewBuilder.h"

#include "app/App.h"
#include "photos/VDAsset.h"
#include "platform/foundation/NSLog.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/NSLayoutConstraint.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIViewAnimation.h"
#include "platform/ui/UIViewController.h"

#include <chrono>
#include <climits>
#include <cmath>

namespace {

// "%d" of a length: truncated, and a value that is no number or beyond an int shows as 0 or the nearest limit.
int truncatedLength(double value)
{
    // Converting NaN or an out-of-range double to int is undefined in C++, so these tests must
    // precede the cast; 640.9 passes them and becomes 640.
    if (std::isnan(value))
        return 0;
    if (value >= double(INT_MAX))
        return INT_MAX;
    if (value <= double(INT_MIN))
        return INT_MIN;
    return int(value);
}

std::shared_ptr<UILabel> makeLabel(UIFont font, UIColor color)
{
    auto label = UILabel::make();
    label->setTranslatesAutoresizingMaskIntoConstraints(false);
    label->setFont(font);
    label->setTextColor(color);
    label->setTextAlignment(NSTextAlignment::Center);
    return label;
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Enlarges the 15-point title to 17 points (15 x 1.1333) when it stands alone.
constexpr double titleScale = 1.1333333333333333;

}

std::shared_ptr<EditTitleViewBuilder> EditTitleViewBuilder::make(
    const std::shared_ptr<EditTitleViewBuilderController>& controller)
{
    auto builder = std::shared_ptr<EditTitleViewBuilder>(new EditTitleViewBuilder(controller));
    auto start = std::chrono::steady_clock::now();
    // The labels and the gap constraint must exist before update(), which writes to them. With a
    // null controller update() ends in state 1 without animation.
    builder->buildView();
    builder->showOrHideFilesize();
    builder->m_state = 0;
    NSLog("titleinit %f", secondsSince(start));
    start = std::chrono::steady_clock::now();
    builder->update();
    NSLog("titleupdate %f", secondsSince(start));
    return builder;
}

EditTitleViewBuilder::EditTitleViewBuilder(const std::shared_ptr<EditTitleViewBuilderController>& controller)
    : m_controller(controller)
{
}

void EditTitleViewBuilder::buildView()
{
    m_view = UIView::make(CGRectMake(0, 0, viewWidth, 0));
    m_originalSizeLabel = makeLabel(UIFont::systemFontOfSize(12.5), UIColor::colorWithWhite(0.67));
    m_filesizeLabel = makeLabel(UIFont::systemFontOfSize(11.5), UIColor::clearColor());
    m_finalSizeLabel = makeLabel(UIFont::systemFontOfSize(12.5), UIColor::whiteColor());
    m_contentTypeLabel = makeLabel(UIFont::systemFontOfSize(12.5), UIColor::clearColor());
    m_titleLabel = makeLabel(UIFont::boldSystemFontOfSize(15), UIColor::whiteColor());
    for (auto* label :
        { &m_originalSizeLabel, &m_filesizeLabel, &m_titleLabel, &m_finalSizeLabel, &m_contentTypeLabel })
        m_view->addSubview(*label);

    // The final size is centred on the title because the two share one place and take turns being
    // visible. The top label and the title pin the two ends of the view, leaving the gap between
    // them to the constraint below.
    std::vector<std::shared_ptr<NSLayoutConstraint>> constraints {
        m_originalSizeLabel->topAnchor().constraintEqualToAnchor(m_view->topAnchor()),
        m_originalSizeLabel->centerXAnchor().constraintEqualToAnchor(m_view->centerXAnchor()),
        m_titleLabel->bottomAnchor().constraintEqualToAnchor(m_view->bottomAnchor()),
        m_titleLabel->centerXAnchor().constraintEqualToAnchor(m_view->centerXAnchor()),
        m_finalSizeLabel->centerXAnchor().constraintEqualToAnchor(m_titleLabel->centerXAnchor()),
        m_finalSizeLabel->centerYAnchor().constraintEqualToAnchor(m_titleLabel->centerYAnchor()),
    };
    m_titleLabelToOriginalSizeLabelConstraint
        = m_titleLabel->topAnchor().constraintEqualToAnchor(m_originalSizeLabel->bottomAnchor(), gap());
    constraints.push_back(m_titleLabelToOriginalSizeLabelConstraint);
    // The pixel size alone is centred; the content type sits 5 points before it and the file size
    // directly after it, so a longer file size does not shift the centre.
    auto upperLine = NSLayoutConstraint::constraintsWithVisualFormat(
        "H:[_contentTypeLabel]-5-[_originalSizeLabel][_filesizeLabel]", NSLayoutFormatAlignAllLastBaseline, {},
        { { "_contentTypeLabel", m_contentTypeLabel }, { "_originalSizeLabel", m_originalSizeLabel },
            { "_filesizeLabel", m_filesizeLabel } });
    constraints.insert(constraints.end(), upperLine.begin(), upperLine.end());
    NSLayoutConstraint::activateConstraints(constraints);
}

void EditTitleViewBuilder::update()
{
    refreshTexts();
    CGSize dimensions = assetDimensions();
    CGSize final = finalImageSize();
    // A zero size stands for "not known". An asset of 4000 x 3000 with a final picture of the same
    // size, or with none yet, gives state 0; a final picture of 2000 x 1500 gives state 2.
    if (dimensions == CGSizeZero)
        toState(1);
    else if (dimensions == final || final == CGSizeZero)
        toState(0);
    else
        toState(2);
}

void EditTitleViewBuilder::updateForcingBothSizes()
{
    // The duration is read while toState() runs, so it can be put back to the usual 0.4 straight
    // afterwards.
    m_animationDuration = 0.2;
    refreshTexts();
    toState(2);
    m_animationDuration = 0.4;
}

void EditTitleViewBuilder::updateOriginalSizeAndHideFinalSize()
{
    refreshTexts();
    // Set directly, since toState() would treat 3 like 2 and show the final size. A following
    // update() then sees a changed state and may animate.
    m_state = 3;
    m_finalSizeLabel->setAlpha(0);
}

void EditTitleViewBuilder::refreshTexts()
{
    auto controller = m_controller.lock();
    m_originalSizeLabel->setText(stringWithSize(assetDimensions()));
    auto asset = controller ? controller->asset() : nullptr;
    int64_t filesize = asset ? asset->filesize() : 0;
    m_filesizeLabel->setText(filesize >= 1 ? ", " + App::stringFromFilesize(filesize) : ", N/A");
    m_titleLabel->setText(controller ? controller->viewController().title() : std::string());
    m_titleLabelToOriginalSizeLabelConstraint->setConstant(gap());

    // The navigation bar places a title view by its bounds: give the view the height its two lines take.
    double height
        = m_originalSizeLabel->intrinsicContentSize().height + gap() + m_titleLabel->intrinsicContentSize().height;
    m_view->setFrame(CGRectMake(0, 0, viewWidth, std::max(0.0, height)));
    m_view->layoutIfNeeded();

    if (controller)
        controller->viewController().navigationItem()->setTitleView(m_view);
}

void EditTitleViewBuilder::toState(int64_t state)
{
    auto controller = m_controller.lock();
    // The comparison needs the old state, so it comes before the assignment. Nothing is animated
    // until the editor has appeared.
    bool animated = state != m_state && controller && controller->didAppear();
    m_state = state;
    switch (state) {
    case 0:
        showTitleLabel(animated);
        break;
    case 1:
        showOnlyTitleLabel(animated);
        break;
    default:
        showBothSizes(animated);
        break;
    }
}

void EditTitleViewBuilder::showOnlyTitleLabel(bool)
{
    m_finalSizeLabel->setAlpha(0);
    m_originalSizeLabel->setAlpha(0);
    m_filesizeLabel->setAlpha(0);
    // The scale is applied first and the shift second, so the title moves up by exactly 8 points
    // rather than by a scaled 8.
    m_titleLabel->setTransform(CGAffineTransformConcat(
        CGAffineTransformMakeScale(titleScale, titleScale), CGAffineTransformMakeTranslation(0, -8)));
}

void EditTitleViewBuilder::showTitleLabel(bool animated)
{
    // Pending layout is finished first, so that the block animates only the opacities and the
    // transform.
    m_view->layoutIfNeeded();
    UIViewAnimation::animateWithDuration(animated ? m_animationDuration : 0, [this] {
        m_finalSizeLabel->setAlpha(0);
        m_originalSizeLabel->setAlpha(1);
        m_filesizeLabel->setAlpha(1);
        m_titleLabel->setAlpha(1);
        setTitleLabelProperties();
    });
}

void EditTitleViewBuilder::showBothSizes(bool animated)
{
    // The text is set before the label fades in. Without a final picture it reads "0 x 0".
    m_finalSizeLabel->setText(stringWithSize(finalImageSize()));
    std::weak_ptr<UILabel> weakTitle = m_titleLabel;
    UIViewAnimation::animateWithDuration(
        animated ? m_animationDuration : 0,
        [this] {
            m_finalSizeLabel->setAlpha(1);
            m_originalSizeLabel->setAlpha(1);
            m_filesizeLabel->setAlpha(1);
            m_titleLabel->setAlpha(0);
        },
        [weakTitle](bool) {
            if (auto title = weakTitle.lock())
                title->setTransform(CGAffineTransformIdentity);
        });
}

void EditTitleViewBuilder::setTitleLabelProperties() { m_titleLabel->setTransform(CGAffineTransformIdentity); }

void EditTitleViewBuilder::showOrHideFilesize() { m_filesizeLabel->setTextColor(UIColor::colorWithWhite(0.5)); }

double EditTitleViewBuilder::gap() const
{
    CGSize screen = UIScreen::mainScreen()->bounds().size;
    // A square screen on a phone counts as landscape here.
    if (screen.height > screen.width || UIDevice::currentDevice()->userInterfaceIdiom() == UIUserInterfaceIdiom::Pad)
        return 2.0;
    return -1.0;
}

std::string EditTitleViewBuilder::stringWithSize(CGSize size)
{
    return std::to_string(truncatedLength(size.width)) + " x " + std::to_string(truncatedLength(size.height));
}

void EditTitleViewBuilder::previewSizeChanged(KWCropView&, CGSize size)
{
    // Only the text changes, not the state; the next showBothSizes() replaces it with the final
    // picture's size.
    m_finalSizeLabel->setText(stringWithSize(size));
}

CGSize EditTitleViewBuilder::assetDimensions() const
{
    auto controller = m_controller.lock();
    auto asset = controller ? controller->asset() : nullptr;
    // Zero is what update() takes as "no asset yet".
    return asset ? asset->dimensions() : CGSizeZero;
}

CGSize EditTitleViewBuilder::finalImageSize() const
{
    auto controller = m_controller.lock();
    auto image = controller ? controller->finalImage() : nullptr;
    return image ? image->size() : CGSizeZero;
}
