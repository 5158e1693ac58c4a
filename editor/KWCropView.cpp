/*
 * Shows a picture in a scroll view and lets the user cut, zoom and turn it, keeping three things
 * in step: the scroll view's frame, the handle view's frame and the dark overlays. During a handle
 * drag only the handle view and overlays follow the finger, until a zoom carries the scroll view
 * to the same rectangle. Results are then read back from the scroll view's frame, converted into
 * the zooming view and divided by the fit scale. The picture's views exist only after a layout
 * with an image, so most operations do nothing before that.
 */
#include "editor/KWCropView.h"

#include "editor/KWCrop.h"
#include "platform/graphics/AVMakeRectWithAspectRatioInsideRect.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UIRotationGestureRecognizer.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UIViewAnimation.h"

#include <algorithm>
#include <cmath>

// The header's extern declarations give these constants external linkage; a namespace-scope const
// would otherwise be private to this source file.
const double kKWCropViewMarginLeft = 16.0;
const double kKWCropViewMarginTop = 24.0;

namespace {

// Screens out the infinities and NaNs that divisions by a zero image size or scale can produce,
// before they reach a view's frame.
bool isFiniteRect(CGRect rect)
{
    return std::isfinite(rect.origin.x) && std::isfinite(rect.origin.y) && std::isfinite(rect.size.width)
        && std::isfinite(rect.size.height);
}

// The distance the rectangle may reach beyond the editing area before the picture zooms out.
constexpr double edgeTolerance = 5;

}

std::shared_ptr<KWCropView> KWCropView::make(CGRect frame) { return finishMaking(new KWCropView(frame)); }

KWCropView::KWCropView(CGRect frame)
    : UIView(frame)
{
}

KWCropView::~KWCropView() = default;

// Setup waits until here because it hands out shared pointers to this view, which can't exist
// while the constructor is still running.
void KWCropView::didMake()
{
    UIView::didMake();
    commonInit();
}

void KWCropView::commonInit()
{
    auto self = sharedAs<KWCropView>();
    setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    setBackgroundColor(UIColor::clearColor());

    // Order matters below: the scroll view goes in first, then the overlays, then the handles, so
    // each later view lies above the earlier ones.
    m_scrollView = UIScrollView::make(bounds());
    m_scrollView->setDelegate(self);
    // Only the margins follow the crop view's size: the crop keeps its size when the device turns.
    m_scrollView->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin
        | UIViewAutoresizingFlexibleTopMargin | UIViewAutoresizingFlexibleBottomMargin);
    m_scrollView->setBackgroundColor(UIColor::clearColor());
    m_scrollView->setMaximumZoomScale(20.0);
    m_scrollView->setShowsHorizontalScrollIndicator(false);
    m_scrollView->setShowsVerticalScrollIndicator(false);
    m_scrollView->setBounces(false);
    m_scrollView->setBouncesZoom(false);
    // The picture shows outside the crop too, under the overlays.
    m_scrollView->setClipsToBounds(false);
    addSubview(m_scrollView);

    // The view owns the recognizer and the recognizer owns this callback, so a strong capture
    // would keep both alive for ever.
    std::weak_ptr<KWCropView> weakSelf = self;
    m_rotationGestureRecognizer = UIRotationGestureRecognizer::make([weakSelf](UIGestureRecognizer& recognizer) {
        if (auto strongSelf = weakSelf.lock())
            strongSelf->handleRotation(recognizer);
    });
    m_rotationGestureRecognizer->setDelegate(self);
    // Needs both the scroll view and the recognizer to exist already. Editing therefore starts
    // locked, although the field's own initial value is false.
    setRotateLocked(true);

    for (auto* overlay : { &m_topOverlayView, &m_leftOverlayView, &m_rightOverlayView, &m_bottomOverlayView }) {
        *overlay = UIView::make();
        (*overlay)->setBackgroundColor(UIColor::colorWithWhite(0, 0.4));
        addSubview(*overlay);
    }

    m_cropRectView = KWCropRectView::make(CGRectZero);
    m_cropRectView->setDelegate(self);
    addSubview(m_cropRectView);
}

// Without a superview both sides are zero, so the answer is false; a square superview counts as
// landscape too.
bool KWCropView::isPortrait() const
{
    auto superview = this->superview();
    CGSize size = superview ? superview->bounds().size : CGSizeZero;
    return size.width < size.height;
}

CGRect KWCropView::boundsInsideMargins() const
{
    double dy = isPortrait() ? kKWCropViewMarginTop : kKWCropViewMarginLeft;
    CGRect rect
        = UIEdgeInsetsInsetRect(bounds(), UIEdgeInsetsMake(dy, kKWCropViewMarginLeft, dy, kKWCropViewMarginLeft));
    // A view smaller than its margins edits an empty area at its centre, never one of negative size.
    if (rect.size.width < 0) {
        rect.origin.x += rect.size.width / 2;
        rect.size.width = 0;
    }
    if (rect.size.height < 0) {
        rect.origin.y += rect.size.height / 2;
        rect.size.height = 0;
    }
    return rect;
}

// Fits into the inset rectangle saved when the image view was built, not the current editing area.
// The picture's unzoomed size, and the scale zoomedCropRect() derives from it, thus stay the same
// when the view is later resized.
CGRect KWCropView::fittedImageRect() const
{
    if (!m_image)
        return CGRectZero;
    return AVMakeRectWithAspectRatioInsideRect(m_image->size(), m_insetRect);
}

std::shared_ptr<UIView> KWCropView::hitTest(CGPoint point, UIEvent* event)
{
    if (!isUserInteractionEnabled())
        return nullptr;
    // Handles are asked first, since they overlap the picture and reach outside the crop
    // rectangle.
    if (auto handle = m_cropRectView->hitTest(convertPointToView(point, m_cropRectView.get()), event))
        return handle;
    if (m_zoomingView) {
        // The converted point is in unzoomed points, while the zooming view's frame is in zoomed
        // content points, hence the multiplication. This relies on that frame starting at the
        // content's origin. A touch on the picture outside the crop also goes to the scroll view,
        // so it can be panned from there.
        CGPoint content = convertPointToView(point, m_zoomingView.get());
        double zoomScale = m_scrollView->zoomScale();
        content = { content.x * zoomScale, content.y * zoomScale };
        if (CGRectContainsPoint(m_zoomingView->frame(), content))
            return m_scrollView;
    }
    return UIView::hitTest(point, event);
}

void KWCropView::layoutSubviews()
{
    UIView::layoutSubviews();
    if (!m_image)
        return;
    // The editing area is refreshed at each layout with a picture, but the inset rectangle only
    // when the image view is missing. setupImageView() reads the inset rectangle, so it has to be
    // stored first.
    m_editingRect = boundsInsideMargins();
    if (!m_imageView) {
        m_insetRect = m_editingRect;
        setupImageView();
    }
    // During a handle drag the handle view is ahead of the scroll view; laying it out from the
    // scroll view's frame would snap the rectangle back under the finger.
    if (!m_resizing)
        layoutCropRectViewWithCropRect(m_scrollView->frame());
}

void KWCropView::layoutCropRectViewWithCropRect(CGRect rect)
{
    m_cropRectView->setFrame(rect);
    layoutOverlayViewsWithCropRect(rect);
}

// Top and bottom strips span the full width, the side strips only the crop's height, so the
// translucent areas don't overlap and darken twice. In a 375 x 667 view with the crop at (50,
// 100), 200 x 300, the right strip starts at 250 and is 125 wide, and the bottom one starts at 400
// and is 267 high.
void KWCropView::layoutOverlayViewsWithCropRect(CGRect rect)
{
    CGSize size = bounds().size;
    double maxX = rect.origin.x + rect.size.width;
    double maxY = rect.origin.y + rect.size.height;
    m_topOverlayView->setFrame(CGRectMake(0, 0, size.width, rect.origin.y));
    m_leftOverlayView->setFrame(CGRectMake(0, rect.origin.y, rect.origin.x, rect.size.height));
    m_rightOverlayView->setFrame(CGRectMake(maxX, rect.origin.y, size.width - maxX, rect.size.height));
    m_bottomOverlayView->setFrame(CGRectMake(0, maxY, size.width, size.height - maxY));
}

void KWCropView::setupImageView()
{
    CGRect fitted = fittedImageRect();
    // A fresh picture starts unzoomed at the content's origin, whatever the previous one was left at.
    m_scrollView->setZoomScale(1);
    m_scrollView->setFrame(fitted);
    m_scrollView->setBounds({ CGPointZero, fitted.size });
    m_scrollView->setContentSize(fitted.size);

    // Two nested views keep the transforms apart: pinching scales this outer view, while rotation
    // is applied to the image view inside it. Zooming therefore never overwrites the angle that
    // rotation() returns.
    m_zoomingView = UIView::make(m_scrollView->bounds());
    m_zoomingView->setBackgroundColor(UIColor::clearColor());
    m_scrollView->addSubview(m_zoomingView);

    m_imageView = UIImageView::make(m_zoomingView->bounds());
    m_imageView->setBackgroundColor(UIColor::clearColor());
    m_imageView->setContentMode(UIViewContentMode::ScaleAspectFit);
    m_imageView->setImage(m_image);
    m_zoomingView->addSubview(m_imageView);
}

// Clearing both pointers is what makes the next layoutSubviews() rebuild the views. With a null
// image that layout returns early and nothing is built.
void KWCropView::setImage(std::shared_ptr<UIImage> image)
{
    m_image = std::move(image);
    if (m_imageView)
        m_imageView->removeFromSuperview();
    if (m_zoomingView)
        m_zoomingView->removeFromSuperview();
    m_imageView = nullptr;
    m_zoomingView = nullptr;
    setNeedsLayout();
}

CGRect KWCropView::cropRect() const { return m_scrollView->frame(); }

void KWCropView::setCropRect(CGRect rect) { zoomToCropRect(rect); }

void KWCropView::setImageCropRect(CGRect rect)
{
    // The reset brings the scroll view's frame back to the whole fitted picture, which the
    // conversion below takes as its reference.
    resetCropRect();
    if (!m_image)
        return;
    CGRect frame = m_scrollView->frame();
    CGSize size = m_image->size();
    // With a 3430 x 2000 image shown at (16, 233.5), 343 x 200, the scale is 0.1, so an image
    // rectangle at (500, 400), 1000 x 800, becomes (66, 273.5), 100 x 80 on screen.
    double scale = std::min(frame.size.width / size.width, frame.size.height / size.height);
    CGRect onScreen = CGRectMake(rect.origin.x * scale + frame.origin.x, rect.origin.y * scale + frame.origin.y,
        rect.size.width * scale, rect.size.height * scale);
    if (!isFiniteRect(onScreen))
        return;
    // Parts beyond the picture are cut off. A rectangle that merely touches an edge gives an empty
    // intersection, not a null one; zoomToCropRect() then turns it away for its zero size.
    CGRect inside = CGRectIntersection(onScreen, frame);
    if (!CGRectIsNull(inside))
        setCropRect(inside);
}

void KWCropView::resetCropRect() { resetCropRectAnimated(false); }

void KWCropView::resetCropRectAnimated(bool animated)
{
    if (!m_imageView)
        return;
    if (animated) {
        UIViewAnimation::beginAnimations();
        UIViewAnimation::setAnimationDuration(0.25);
        UIViewAnimation::setAnimationBeginsFromCurrentState(true);
    }
    // The image view's bounds don't change with its transform, so they still hold the fitted size
    // that the scroll view returns to.
    m_imageView->setTransform(CGAffineTransformIdentity);
    m_scrollView->setBounds(m_imageView->bounds());
    CGSize content = m_scrollView->contentSize();
    m_scrollView->zoomToRect(CGRectMake(0, 0, content.width, content.height), false);
    layoutCropRectViewWithCropRect(m_scrollView->frame());
    if (animated) {
        UIViewAnimation::commitAnimations();
        if (auto delegate = m_delegate.lock()) {
            auto cropped = croppedImage();
            delegate->previewSizeChanged(*this, cropped ? cropped->size() : CGSizeZero);
        }
    }
}

std::shared_ptr<UIImage> KWCropView::croppedImage() const
{
    if (!m_image)
        return nullptr;
    return KWCrop::rotatedImageWithtransformCroppedToRect(*m_image, rotation(), zoomedCropRect());
}

// Converting into the zooming view removes scroll and zoom, leaving points of the fitted picture;
// dividing by k turns those into image units. With k 0.1, a crop at x 50 and 100 wide gives x 500
// and width 1000. Rotation isn't included here, and croppedImage() passes it separately.
CGRect KWCropView::zoomedCropRect() const
{
    if (!m_image || !m_zoomingView)
        return CGRectZero;
    CGRect rect = convertRectToView(m_scrollView->frame(), m_zoomingView.get());
    CGRect fitted = fittedImageRect();
    CGSize size = m_image->size();
    bool usesWidth = UIDevice::currentDevice()->userInterfaceIdiom() == UIUserInterfaceIdiom::Pad || isPortrait();
    double k = usesWidth ? fitted.size.width / size.width : fitted.size.height / size.height;
    // Written as a negated comparison so that NaN is rejected along with zero and negative scales.
    if (!(k > 0) || !std::isfinite(k))
        return CGRectZero;
    CGRect result = CGRectMake(std::round(rect.origin.x / k), std::round(rect.origin.y / k),
        std::round(rect.size.width / k), std::round(rect.size.height / k));
    return isFiniteRect(result) ? result : CGRectZero;
}

CGAffineTransform KWCropView::rotation() const
{
    return m_imageView ? m_imageView->transform() : CGAffineTransformIdentity;
}

void KWCropView::setRotation(CGAffineTransform rotation)
{
    if (m_imageView)
        m_imageView->setTransform(rotation);
}

void KWCropView::setRotateLocked(bool locked)
{
    m_rotateLocked = locked;
    if (locked)
        m_scrollView->removeGestureRecognizer(m_rotationGestureRecognizer.get());
    else
        m_scrollView->addGestureRecognizer(m_rotationGestureRecognizer);
}

// Compares in the scroll view's content coordinates but corrects the result in this view's
// coordinates. The edges are those of the zooming view, so the image view's rotation plays no
// part.
CGRect KWCropView::cappedCropRectInImageRectWithCropRectView(const KWCropRectView& cropRectView) const
{
    CGRect crop = cropRectView.frame();
    if (!m_zoomingView)
        return crop;
    CGRect content = convertRectToView(crop, m_scrollView.get());
    CGRect zoomed = m_zoomingView->frame();
    CGRect zoomedHere = m_scrollView->convertRectToView(zoomed, this);
    if (CGRectGetMinX(content) < CGRectGetMinX(zoomed)) {
        crop.origin.x = CGRectGetMinX(zoomedHere);
        // Keeps the right edge where it was while the left one moves in: a crop from -10 to 90 in
        // content points becomes 90 wide. The content's right edge equals the width only because
        // the zooming view starts at 0.
        crop.size.width = CGRectGetMaxX(content);
    }
    if (CGRectGetMinY(content) < CGRectGetMinY(zoomed)) {
        crop.origin.y = CGRectGetMinY(zoomedHere);
        crop.size.height = CGRectGetMaxY(content);
    }
    // Right and bottom come after left and top, as they measure from the origin already corrected
    // above.
    if (CGRectGetMaxX(content) > CGRectGetMaxX(zoomed))
        crop.size.width = CGRectGetMaxX(zoomedHere) - CGRectGetMinX(crop);
    if (CGRectGetMaxY(content) > CGRectGetMaxY(zoomed))
        crop.size.height = CGRectGetMaxY(zoomedHere) - CGRectGetMinY(crop);
    return crop;
}

void KWCropView::automaticZoomIfEdgeTouched(CGRect rect)
{
    const CGRect& editing = m_editingRect;
    bool touched = CGRectGetMinX(rect) < CGRectGetMinX(editing) - edgeTolerance
        || CGRectGetMaxX(rect) > CGRectGetMaxX(editing) + edgeTolerance
        || CGRectGetMinY(rect) < CGRectGetMinY(editing) - edgeTolerance
        || CGRectGetMaxY(rect) > CGRectGetMaxY(editing) + edgeTolerance;
    if (!touched)
        return;
    UIViewAnimation::animateWithDuration(
        1.0, 0, UIViewAnimationOptionBeginFromCurrentState, [this] { zoomToCropRect(m_cropRectView->frame()); });
}

void KWCropView::zoomToCropRect(CGRect rect) { zoomToCropRect(rect, false); }

void KWCropView::zoomToCropRect(CGRect rect, bool)
{
    if (CGRectEqualToRect(m_scrollView->frame(), rect) || !m_zoomingView)
        return;
    const CGRect& editing = m_editingRect;
    double zoomScale = m_scrollView->zoomScale();
    // An empty rectangle, an empty editing area or a broken zoom has no scale to zoom by: nothing moves.
    if (!(rect.size.width > 0) || !(rect.size.height > 0) || !(editing.size.width > 0) || !(editing.size.height > 0)
        || !(zoomScale > 0))
        return;
    // The smaller ratio makes the whole rectangle fit. With an editing area of 343 x 619, a 100 x
    // 200 crop is scaled by 3.095 to 309.5 x 619.
    double scale = std::min(editing.size.width / rect.size.width, editing.size.height / rect.size.height);
    CGSize size { rect.size.width * scale, rect.size.height * scale };
    CGSize boundsSize = bounds().size;
    CGRect next = CGRectMake(
        (boundsSize.width - size.width) * 0.5, (boundsSize.height - size.height) * 0.5, size.width, size.height);
    CGPoint origin = convertPointToView(rect.origin, m_zoomingView.get());
    // The size reduces to the old rectangle divided by the current zoom, which is the piece of
    // picture it covered in the zooming view's own points. Showing that piece in the enlarged
    // bounds keeps the crop's content the same.
    CGRect zoomRect = { origin, { next.size.width / (scale * zoomScale), next.size.height / (scale * zoomScale) } };
    if (!isFiniteRect(next) || !isFiniteRect(zoomRect))
        return;
    // The block captures locals by reference, so it must run before this method returns.
    UIViewAnimation::animateWithDuration(0.25, 0, UIViewAnimationOptionBeginFromCurrentState, [&] {
        m_scrollView->setBounds(next);
        m_scrollView->setZoomScale(m_scrollView->zoomScale() + 0.001);
        m_scrollView->zoomToRect(zoomRect, false);
        layoutCropRectViewWithCropRect(next);
    });
}

// Works out the size from the ratios taken at the start of the drag, without rendering the picture
// at each step. If 100 points stood for 1000 then, 120 points now report 1200.
void KWCropView::previewNewSize()
{
    CGSize size = m_cropRectView->bounds().size;
    CGSize result { std::round(size.width * m_cropRectSizeOnBeginEditing.width),
        std::round(size.height * m_cropRectSizeOnBeginEditing.height) };
    if (auto delegate = m_delegate.lock())
        delegate->previewSizeChanged(*this, result);
}

// Raises the flag that stops layout from undoing the drag, then renders the crop once to learn how
// many result units one on-screen point stands for.
void KWCropView::cropRectViewDidBeginEditing(KWCropRectView& cropRectView)
{
    m_resizing = true;
    auto cropped = croppedImage();
    CGSize result = cropped ? cropped->size() : CGSizeZero;
    CGSize onScreen = cropRectView.bounds().size;
    // Ratios of an empty rectangle would be divisions by zero; such a crop reports a zero size.
    m_cropRectSizeOnBeginEditing = { onScreen.width > 0 ? result.width / onScreen.width : 0,
        onScreen.height > 0 ? result.height / onScreen.height : 0 };
}

// The capped frame is written back to the handle view first, because both the automatic zoom and
// the size preview read it from there.
void KWCropView::cropRectViewEditingChanged(KWCropRectView& cropRectView)
{
    CGRect capped = cappedCropRectInImageRectWithCropRectView(cropRectView);
    layoutCropRectViewWithCropRect(capped);
    automaticZoomIfEdgeTouched(capped);
    previewNewSize();
}

// The zoom moves the scroll view to the dragged rectangle before croppedImage() runs; asked
// earlier, it could still cut to the old crop.
void KWCropView::cropRectViewDidEndEditing(KWCropRectView& cropRectView)
{
    m_resizing = false;
    zoomToCropRect(cropRectView.frame());
    if (auto delegate = m_delegate.lock()) {
        auto cropped = croppedImage();
        delegate->previewSizeChanged(*this, cropped ? cropped->size() : CGSizeZero);
    }
}

void KWCropView::handleRotation(UIGestureRecognizer& recognizer)
{
    auto* rotationRecognizer = dynamic_cast<UIRotationGestureRecognizer*>(&recognizer);
    if (!rotationRecognizer)
        return;
    if (m_imageView)
        m_imageView->setTransform(CGAffineTransformRotate(m_imageView->transform(), rotationRecognizer->rotation()));
    // Resetting makes each callback deliver only the turn since the last one. Otherwise totals of
    // 0.1 and then 0.2 radians would add up to 0.3.
    rotationRecognizer->setRotation(0);
    switch (recognizer.state()) {
    case UIGestureRecognizerState::Began:
        m_cropRectView->setShowsGridMinor(true);
        m_cropRectView->setShowsGridMajor(true);
        break;
    case UIGestureRecognizerState::Ended:
    case UIGestureRecognizerState::Cancelled:
    case UIGestureRecognizerState::Failed:
        m_cropRectView->setShowsGridMinor(false);
        m_cropRectView->setShowsGridMajor(false);
        break;
    default:
        break;
    }
}

// Lets the turn run together with the scroll view's own pinch and pan, so two fingers can zoom and
// rotate at once.
bool KWCropView::gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(
    UIGestureRecognizer&, UIGestureRecognizer&)
{
    return true;
}

// Null until a picture is laid out, which leaves the scroll view nothing to zoom.
std::shared_ptr<UIView> KWCropView::viewForZoomingInScrollView(UIScrollView&) { return m_zoomingView; }

void KWCropView::scrollViewWillBeginZoomingWithView(UIScrollView&, UIView*) { m_cropRectView->setShowsGridMajor(true); }

void KWCropView::scrollViewWillBeginDragging(UIScrollView&) { m_cropRectView->setShowsGridMajor(true); }

// Pinches and pans switch the same thirds grid on and off without counting, so whichever ends
// first hides it.
void KWCropView::scrollViewDidEndZoomingWithViewAtScale(UIScrollView&, UIView*, double)
{
    m_cropRectView->setShowsGridMajor(false);
}

void KWCropView::scrollViewDidEndDraggingWillDecelerate(UIScrollView&, bool)
{
    m_cropRectView->setShowsGridMajor(false);
}

void KWCropView::scrollViewWillEndDraggingWithVelocity(UIScrollView& scrollView, CGPoint, CGPoint& targetContentOffset)
{
    // A pan stops where the finger lifts.
    targetContentOffset = scrollView.contentOffset();
}
