#include "editor/EditViewController.h"

#include "app/App.h"
#include "app/Toolbar.h"
#include "editor/EditTitleViewBuilder.h"
#include "editor/InsideScrollViewImageView.h"
#include "editor/KWCropView.h"
#include "editor/ScrollViewZoomingDelegate.h"
#include "imaging/ImageHelper.h"
#include "photos/VDAsset.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/ui/NSLayoutConstraint.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UITapGestureRecognizer.h"
#include "platform/ui/UIViewAnimation.h"
#include "search/SearchOptionsView.h"
#include "search/SizeButton.h"

#include <cmath>

namespace {

constexpr double singlePrecisionEpsilon = 1.1920928955078125e-7;
constexpr double barsDuration = 0.2;
constexpr double cropStepDuration = 0.2;
constexpr double quarterTurnDuration = 0.25;
constexpr double sizeButtonMinimumRootHeight = 479;

void setTitleFont(UIBarButtonItem& item, UIFont font)
{
    if (auto button = item.button(); button && button->titleLabel())
        button->titleLabel()->setFont(font);
}

CGRect insetByCropMargins(CGRect frame, bool isPortrait, double sign)
{
    double horizontal = kKWCropViewMarginLeft * sign;
    double vertical = (isPortrait ? kKWCropViewMarginTop : kKWCropViewMarginLeft) * sign;
    return CGRectMake(frame.origin.x + horizontal, frame.origin.y + vertical, frame.size.width - 2 * horizontal,
        frame.size.height - 2 * vertical);
}

// Puts one of two sibling views in front of the other, whatever order they are in now.
void putInFront(UIView& root, const UIView* front, const UIView* back)
{
    const auto& subviews = root.subviews();
    int64_t frontIndex = -1;
    int64_t backIndex = -1;
    for (size_t index = 0; index < subviews.size(); ++index) {
        if (subviews[index].get() == front)
            frontIndex = int64_t(index);
        if (subviews[index].get() == back)
            backIndex = int64_t(index);
    }
    if (frontIndex >= 0 && backIndex >= 0 && frontIndex < backIndex)
        root.exchangeSubviewAtIndex(frontIndex, backIndex);
}

EditViewController::WorkRunner& quarterTurnRunner()
{
    static EditViewController::WorkRunner runner;
    return runner;
}

}

void EditViewController::setQuarterTurnRunner(WorkRunner runner) { quarterTurnRunner() = std::move(runner); }

CGRect EditViewController::rotateRect(CGRect rect, double width)
{
    return CGRectMake(rect.origin.y, width - rect.origin.x - rect.size.width, rect.size.height, rect.size.width);
}

EditViewController::GestureOutcome EditViewController::doubleTapOutcome(bool navigationHidden, double zoomScale)
{
    if (std::fabs(zoomScale - 1) <= singlePrecisionEpsilon && !navigationHidden)
        return GestureOutcome::Search;
    return GestureOutcome::Zoom;
}

EditViewController::GestureOutcome EditViewController::swipeOutcome(
    bool isSwipeUp, bool navigationHidden, double zoomScale)
{
    if (navigationHidden)
        return GestureOutcome::ShowBars;
    if (zoomScale > 1)
        return GestureOutcome::Nothing;
    return isSwipeUp ? GestureOutcome::UndoCrop : GestureOutcome::Trim;
}

void EditViewController::doubleTap(const UIGestureRecognizer& recognizer)
{
    auto page = currentScrollView();
    if (!page || m_isCropping)
        return;
    if (doubleTapOutcome(m_navigationHidden, page->zoomScale()) == GestureOutcome::Search)
        search();
    else
        m_imageScrollViewDelegate->scrollViewDoubleTapped(*page, recognizer);
}

void EditViewController::singleTap()
{
    if (!m_isCropping)
        toggleNavigationHidden();
}

void EditViewController::toggleNavigationHidden()
{
    m_navigationHidden = !m_navigationHidden;
    bool hidden = m_navigationHidden;
    if (auto navigationController = this->navigationController())
        navigationController->setNavigationBarHidden(hidden, true);
    m_toolbar->setHidden(hidden, true);

    auto imageView = currentImageView();
    auto autoresizing = imageView ? imageView->autoresizingMask() : UIViewAutoresizingNone;
    if (imageView)
        imageView->setAutoresizingMask(UIViewAutoresizingNone);
    std::weak_ptr<EditViewController> weak = self();
    UIViewAnimation::animateWithDuration(
        barsDuration,
        [weak, hidden] {
            auto self = weak.lock();
            if (!self)
                return;
            self->setNeedsUpdateOfExternalUI();
            self->m_scrollViewTopConstraint->setActive(false);
            self->m_scrollViewTopNavigationBarConstraint->setActive(false);
            self->m_scrollViewTopNavigationBarConstraint->setActive(hidden);
            self->m_scrollViewTopConstraint->setActive(!hidden);
            self->view()->layoutIfNeeded();
            if (auto page = self->currentScrollView())
                self->m_imageScrollViewDelegate->scrollViewDidZoom(*page);
        },
        [weak, hidden](bool) {
            auto self = weak.lock();
            if (self && !hidden)
                self->refreshNavigationBarIos13Bug();
        });
    if (imageView)
        imageView->setAutoresizingMask(autoresizing);
}

void EditViewController::setInitialToolbarItems()
{
    std::weak_ptr<EditViewController> weak = self();
    auto navigationItem = this->navigationItem();
    navigationItem->setLeftBarButtonItem(
        isOnlyControllerInExtension() ? App::closeButtonForController(self()) : nullptr);
    if (!m_searchButton) {
        // The platform's bold bar title is the confirming style's.
        m_searchButton = UIBarButtonItem::make("Search", UIBarButtonItemStyle::Done, [weak](UIBarButtonItem&) {
            if (auto self = weak.lock())
                self->search();
        });
    }
    // While the picture is still downloading there is nothing to search.
    bool isDownloading = !m_asset && m_imageDownloader;
    navigationItem->setRightBarButtonItem(isDownloading ? nullptr : m_searchButton);

    std::shared_ptr<UIBarButtonItem> trash;
    if (m_asset && m_asset->isDeletable() && !App::isExtension()) {
        trash = UIBarButtonItem::make(UIBarButtonSystemItem::Trash, [weak](UIBarButtonItem&) {
            if (auto self = weak.lock())
                self->deleteAsset();
        });
    } else {
        trash = UIBarButtonItem::fixedSpace(19);
    }
    auto cropItem
        = UIBarButtonItem::make(UIImage::imageNamed("crop.png"), UIBarButtonItemStyle::Plain, [weak](UIBarButtonItem&) {
              if (auto self = weak.lock())
                  self->crop();
          });
    m_sizeButton = SizeButton::initWithFrame(CGRectMake(0, 0, 60, 44));
    m_sizeButton->addTarget(
        [weak](UIControl&, UIEvent*) {
            if (auto self = weak.lock())
                self->pickerViewShow();
        },
        UIControlEventTouchUpInside);
    m_toolbar->setItems({ trash, UIBarButtonItem::flexibleSpace(), cropItem, UIBarButtonItem::flexibleSpace(),
        UIBarButtonItem::make(m_sizeButton) });
    m_cropView->setUserInteractionEnabled(false);
    configureSizeItem();
}

void EditViewController::setCropToolbarItems()
{
    std::weak_ptr<EditViewController> weak = self();
    m_okButton = UIBarButtonItem::make("OK", UIBarButtonItemStyle::Done, [weak](UIBarButtonItem&) {
        if (auto self = weak.lock())
            self->cropOK();
    });
    // The platform's yellow: full red and green.
    m_okButton->setTintColor(UIColor::colorWithRed(1, 1, 0));
    m_cancelButton = UIBarButtonItem::make("Cancel", UIBarButtonItemStyle::Plain, [weak](UIBarButtonItem&) {
        if (auto self = weak.lock())
            self->cropCancel(true);
    });
    navigationItem()->setRightBarButtonItem(m_okButton);
    navigationItem()->setLeftBarButtonItem(m_cancelButton);

    m_rotateButton = UIBarButtonItem::make(
        UIImage::imageNamed("rotate.png"), UIBarButtonItemStyle::Plain, [weak](UIBarButtonItem&) {
            if (auto self = weak.lock())
                self->rotateImage();
        });
    m_resetButton = UIBarButtonItem::make("RESET", UIBarButtonItemStyle::Plain, [weak](UIBarButtonItem&) {
        if (auto self = weak.lock())
            self->reset();
    });
    m_resetButton->setTintColor(UIColor::whiteColor());
    setTitleFont(*m_resetButton, UIFont::systemFontOfSize(14));
    m_toolbar->setItems({ m_rotateButton, UIBarButtonItem::flexibleSpace(), m_resetButton,
        UIBarButtonItem::flexibleSpace(), UIBarButtonItem::fixedSpace(22) });
    m_cropView->setRotateLocked(App::isRotateLocked());
}

void EditViewController::configureSizeItem()
{
    if (!m_sizeButton)
        return;
    m_sizeButton->refresh();
    m_sizeButton->sizeToFit();
    m_toolbar->setNeedsLayout();
    m_sizeButton->setEnabled(view()->bounds().size.height > sizeButtonMinimumRootHeight);
}

void EditViewController::initSearchOptionsView()
{
    if (m_searchOptionsView)
        return;
    m_searchOptionsView = SearchOptionsView::initWithFrame(view()->frame());
    m_searchOptionsView->setDelegate(self());
}

void EditViewController::pickerViewShow()
{
    if (m_glassPane || m_editing || m_isCropping)
        return;
    initSearchOptionsView();
    auto root = view();
    m_glassPane = UIView::make(m_scrollView->frame());
    m_glassPane->setBackgroundColor(UIColor::clearColor());
    root->addSubview(m_glassPane);
    root->addSubview(m_searchOptionsView);
    m_searchOptionsView->show();
    std::weak_ptr<EditViewController> weak = self();
    m_pickerViewDismissTap = UITapGestureRecognizer::make([weak](UIGestureRecognizer&) {
        auto self = weak.lock();
        if (self && self->m_searchOptionsView)
            self->m_searchOptionsView->dismiss();
    });
    m_glassPane->addGestureRecognizer(m_pickerViewDismissTap);
}

void EditViewController::searchOptionsViewDidDismiss()
{
    configureSizeItem();
    if (m_glassPane)
        m_glassPane->removeFromSuperview();
    m_glassPane = nullptr;
    m_pickerViewDismissTap = nullptr;
}

void EditViewController::crop()
{
    if (m_isCropping || isTurning() || !m_originalImage || m_editing)
        return;
    m_isCropping = true;
    m_cropView->setUserInteractionEnabled(true);
    UIViewAnimation::performWithoutAnimation([this] {
        m_cropView->setImage(m_originalImage);
        m_cropView->layoutIfNeeded();
        if (!CGRectIsEmpty(m_cropRect)) {
            m_cropView->setImageCropRect(m_cropRect);
            m_cropView->setRotation(m_rotation);
        }
    });
    setCropToolbarItems();

    std::weak_ptr<EditViewController> weak = self();
    std::weak_ptr<UIScrollView> weakPage = currentScrollView();
    UIViewAnimation::animateWithDuration(
        cropStepDuration,
        [weakPage] {
            if (auto page = weakPage.lock())
                page->setZoomScale(1.0);
        },
        [weak](bool) {
            auto self = weak.lock();
            if (!self || !self->m_isCropping)
                return;
            std::weak_ptr<InsideScrollViewImageView> weakImageView = self->currentImageView();
            bool isPortrait = self->isPortrait();
            UIViewAnimation::animateWithDuration(
                cropStepDuration,
                [weak, weakImageView, isPortrait] {
                    auto self = weak.lock();
                    if (!self)
                        return;
                    self->m_cropView->setAlpha(1);
                    if (auto imageView = weakImageView.lock())
                        imageView->setFrame(insetByCropMargins(imageView->frame(), isPortrait, 1));
                },
                [weak](bool) {
                    auto self = weak.lock();
                    // Cancelled or confirmed meanwhile: the pager stays in front and visible.
                    if (!self || !self->m_isCropping || self->isTurning())
                        return;
                    self->m_scrollView->setAlpha(0);
                    putInFront(*self->view(), self->m_cropView.get(), self->m_scrollView.get());
                });
        });
    m_titleViewBuilder->updateForcingBothSizes();
}

void EditViewController::showImageView() { showImageViewWithAnimation(true, nullptr); }

void EditViewController::showImageViewWithAnimation(bool animated, std::function<void()> completion)
{
    m_scrollView->setAlpha(1);
    CGRect inner = calculateViewInnerFrame();
    std::weak_ptr<EditViewController> weak = self();
    std::weak_ptr<InsideScrollViewImageView> weakImageView = currentImageView();
    bool isPortrait = this->isPortrait();
    auto changes = [weak, weakImageView, inner, isPortrait] {
        auto self = weak.lock();
        if (!self)
            return;
        self->m_cropView->setAlpha(0);
        auto imageView = weakImageView.lock();
        if (imageView && inner.size.width - imageView->frame().size.width == 2 * kKWCropViewMarginLeft)
            imageView->setFrame(insetByCropMargins(imageView->frame(), isPortrait, -1));
    };
    auto done = [weak, completion = std::move(completion)](bool) {
        auto self = weak.lock();
        if (!self)
            return;
        self->m_scrollView->setAlpha(1);
        putInFront(*self->view(), self->m_scrollView.get(), self->m_cropView.get());
        if (completion)
            completion();
    };
    if (animated) {
        UIViewAnimation::animateWithDuration(cropStepDuration, changes, done);
    } else {
        UIViewAnimation::performWithoutAnimation(changes);
        done(true);
    }
}

void EditViewController::cropOK()
{
    if (!m_isCropping || isTurning())
        return;
    // A turn still fading back gives the picture view its place now, before it grows back.
    abandonQuarterTurn();
    m_isCropping = false;
    setInitialToolbarItems();
    auto finalImage = m_cropView->croppedImage();
    if (finalImage) {
        auto image = m_cropView->image();
        // The crop view's picture is another object only after quarter turns.
        if (image != m_originalImage)
            m_originalImageIsTurned = true;
        m_cropRect = m_cropView->zoomedCropRect();
        m_originalImage = image;
        m_finalImage = finalImage;
        m_rotation = m_cropView->rotation();
    }
    if (auto imageView = currentImageView(); imageView && m_finalImage)
        imageView->setImage(m_finalImage);
    showImageView();
    m_titleViewBuilder->update();
}

void EditViewController::cropCancel(bool animated)
{
    if (!m_isCropping && !isTurning())
        return;
    abandonQuarterTurn();
    m_isCropping = false;
    setInitialToolbarItems();
    if (auto imageView = currentImageView(); imageView && m_finalImage)
        imageView->setImage(m_finalImage);
    showImageViewWithAnimation(animated, [] {});
    m_titleViewBuilder->update();
}

void EditViewController::reset()
{
    if (m_isCropping && !isTurning())
        m_cropView->resetCropRectAnimated(true);
}

void EditViewController::swipeUp()
{
    auto page = currentScrollView();
    if (!page || m_isCropping)
        return;
    switch (swipeOutcome(true, m_navigationHidden, page->zoomScale())) {
    case GestureOutcome::ShowBars:
        toggleNavigationHidden();
        return;
    case GestureOutcome::UndoCrop: {
        if (!m_originalImage)
            return;
        m_finalImage = m_originalImage;
        CGSize size = m_originalImage->size();
        m_cropRect = CGRectMake(0, 0, size.width, size.height);
        m_titleViewBuilder->update();
        changeImageAnimated(true);
        return;
    }
    default:
        return;
    }
}

void EditViewController::swipeDown()
{
    auto page = currentScrollView();
    if (!page || m_isCropping)
        return;
    switch (swipeOutcome(false, m_navigationHidden, page->zoomScale())) {
    case GestureOutcome::ShowBars:
        toggleNavigationHidden();
        return;
    case GestureOutcome::Trim:
        autocropForced(true);
        return;
    default:
        return;
    }
}

void EditViewController::setBarItemsEnabled(bool enabled)
{
    for (auto* item : { &m_rotateButton, &m_okButton, &m_cancelButton, &m_resetButton }) {
        if (*item)
            (*item)->setEnabled(enabled);
    }
    // The item's own refresh puts the bar's font back.
    if (m_resetButton)
        setTitleFont(*m_resetButton, UIFont::systemFontOfSize(14));
}

void EditViewController::rotateImage()
{
    if (!m_isCropping || isTurning())
        return;
    auto image = m_cropView->image();
    if (!image)
        return;
    // Read here, on the main thread: the crop view may change while the turn is computed.
    CGRect cropRect = m_cropView->zoomedCropRect();
    auto shown = m_cropView->croppedImage();

    QuarterTurn turn;
    turn.generation = ++m_turnGenerationCounter;
    setBarItemsEnabled(false);
    turn.savedBackground = view()->backgroundColor();
    view()->setBackgroundColor(backgroundColor());
    m_cropView->setAlpha(0);
    m_scrollView->setAlpha(1);
    auto imageView = currentImageView();
    if (imageView) {
        imageView->setImage(shown);
        turn.savedFrame = imageView->frame();
        turn.savedTransform = imageView->transform();
    }
    // The previous turn has not put the picture view back yet: its resting place is the one to return to.
    if (m_finishingTurn) {
        turn.savedFrame = m_finishingTurn->savedFrame;
        turn.savedTransform = m_finishingTurn->savedTransform;
        turn.savedBackground = m_finishingTurn->savedBackground;
        m_finishingTurn.reset();
    }
    m_turn = turn;
    uint64_t generation = turn.generation;

    std::weak_ptr<EditViewController> weak = self();
    std::weak_ptr<InsideScrollViewImageView> weakImageView = imageView;
    CGAffineTransform turned = CGAffineTransformRotate(turn.savedTransform, ImageHelper::degreesToRadians(-90));
    UIViewAnimation::animateWithDuration(
        quarterTurnDuration,
        [weakImageView, turned] {
            if (auto imageView = weakImageView.lock())
                imageView->setTransform(turned);
        },
        [weak, generation](bool) {
            auto self = weak.lock();
            if (!self || !self->m_turn || self->m_turn->generation != generation)
                return;
            self->m_turn->animationDone = true;
            // The work may have ended first; whichever side ends last finishes the turn.
            if (self->m_turn->workDone)
                self->finishQuarterTurn(generation);
        });

    auto work = [weak, image, cropRect, generation] {
        CGRect newRect = rotateRect(cropRect, image->size().width);
        auto rotated = ImageHelper::rotateImageLeft(image);
        App::runInMainQueueGCD([weak, rotated, newRect, generation] {
            auto self = weak.lock();
            if (!self || !self->m_turn || self->m_turn->generation != generation)
                return;
            if (rotated) {
                UIViewAnimation::performWithoutAnimation([&] {
                    self->m_cropView->setImage(rotated);
                    self->m_cropView->layoutIfNeeded();
                    self->m_cropView->setImageCropRect(newRect);
                    self->m_titleViewBuilder->previewSizeChanged(*self->m_cropView, newRect.size);
                });
            }
            self->m_turn->workDone = true;
            if (self->m_turn->animationDone)
                self->finishQuarterTurn(generation);
        });
    };
    if (quarterTurnRunner())
        quarterTurnRunner()(std::move(work));
    else
        DispatchQueue::global(DispatchQueuePriority::high)->async(std::move(work));
}

void EditViewController::finishQuarterTurn(uint64_t generation)
{
    if (!m_turn || m_turn->generation != generation)
        return;
    QuarterTurn turn = *m_turn;
    m_turn.reset();
    m_finishingTurn = turn;
    setBarItemsEnabled(true);
    std::weak_ptr<EditViewController> weak = self();
    std::weak_ptr<InsideScrollViewImageView> weakImageView = currentImageView();
    UIViewAnimation::animateWithDuration(
        cropStepDuration,
        [weak, turn] {
            auto self = weak.lock();
            if (!self)
                return;
            self->m_cropView->setAlpha(1);
            self->view()->setBackgroundColor(turn.savedBackground);
        },
        [weak, weakImageView, turn](bool) {
            auto self = weak.lock();
            // Another turn, or leaving crop mode, took the picture view over meanwhile.
            if (!self || !self->m_finishingTurn || self->m_finishingTurn->generation != turn.generation)
                return;
            self->m_finishingTurn.reset();
            if (auto imageView = weakImageView.lock()) {
                imageView->setTransform(turn.savedTransform);
                imageView->setFrame(turn.savedFrame);
            }
            // Left crop mode meanwhile: the pager must stay visible.
            if (self->m_isCropping && !self->isTurning())
                self->m_scrollView->setAlpha(0);
        });
}

void EditViewController::abandonQuarterTurn()
{
    if (!m_turn && !m_finishingTurn)
        return;
    QuarterTurn turn = m_turn ? *m_turn : *m_finishingTurn;
    m_turn.reset();
    m_finishingTurn.reset();
    setBarItemsEnabled(true);
    view()->setBackgroundColor(turn.savedBackground);
    if (auto imageView = currentImageView()) {
        UIViewAnimation::performWithoutAnimation([&] {
            imageView->setTransform(turn.savedTransform);
            imageView->setFrame(turn.savedFrame);
        });
    }
}
