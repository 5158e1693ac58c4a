/*
 * Shows the crop rectangle with its border, grids and eight drag handles, and resizes itself as
 * they are dragged. A drag saves the frame at its start; each move computes a new frame from that
 * and the handle's translation, applies it and tells the delegate. The major grid consists of
 * subviews shown during a drag, while the minor grid is painted in drawRect(). A touch that misses
 * the handles is not taken by this view.
 */
#include "editor/KWCropRectView.h"

#include "platform/graphics/UIImage.h"
#include "platform/ui/UIGraphics.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UIViewAnimation.h"

#include <cmath>

namespace {

// Whole points as the single-precision arithmetic of the grid has them: halves away from zero.
double roundedInSinglePrecision(double value) { return std::round(float(value)); }

}

std::shared_ptr<KWCropRectView> KWCropRectView::make(CGRect frame) { return finishMaking(new KWCropRectView(frame)); }

KWCropRectView::KWCropRectView(CGRect frame)
    : UIView(frame)
{
}

// The subviews are built here and not in the constructor, because the handles need a shared
// pointer to this view as their delegate.
void KWCropRectView::didMake()
{
    UIView::didMake();
    setBackgroundColor(UIColor::clearColor());
    // The minor grid is drawn for one size; without a redraw a resize would stretch the old
    // drawing.
    setContentMode(UIViewContentMode::Redraw);

    for (size_t i = 0; i < m_majorGridLines.size(); ++i) {
        auto line = UIView::make();
        line->setBackgroundColor(UIColor::whiteColor());
        line->setAlpha(0);
        line->setAutoresizingMask(i < 2 ? UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin
                    | UIViewAutoresizingFlexibleHeight
                                        : UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin
                    | UIViewAutoresizingFlexibleBottomMargin);
        addSubview(line);
        m_majorGridLines[i] = std::move(line);
    }
    layoutMajorGridLines();

    // The border stands 2 points outside the view on each side, and the flexible width and height
    // keep that margin on a resize.
    m_borderView = UIImageView::make(CGRectInset(bounds(), -2, -2));
    m_borderView->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    // The 20-point caps keep the corners of the border undistorted while the middle stretches.
    if (auto border = UIImage::imageNamed("border.png"))
        m_borderView->setImage(border->resizableImageWithCapInsets(UIEdgeInsetsMake(20, 20, 20, 20)));
    addSubview(m_borderView);

    auto self = sharedAs<KWCropRectView>();
    // Added after the lines and the border, so the handles lie on top. The corners come before the
    // edges, and hitTest() takes the first match, so a corner wins where they overlap.
    for (auto* handle : { &m_topLeftCornerView, &m_topRightCornerView, &m_bottomLeftCornerView,
             &m_bottomRightCornerView, &m_topEdgeView, &m_leftEdgeView, &m_bottomEdgeView, &m_rightEdgeView }) {
        *handle = KWResizeControl::make();
        (*handle)->setDelegate(self);
        addSubview(*handle);
    }
}

void KWCropRectView::setShowsGridMajor(bool shows)
{
    bool changed = m_showsGridMajor != shows;
    m_showsGridMajor = shows;
    // Only a real change starts a fade, so repeating the same value does not restart it.
    if (changed) {
        UIViewAnimation::animateWithDuration(0.25, [this, shows] {
            for (auto& line : m_majorGridLines)
                line->setAlpha(shows ? 1 : 0);
        });
    }
    setNeedsDisplay();
}

void KWCropRectView::setShowsGridMinor(bool shows)
{
    m_showsGridMinor = shows;
    setNeedsDisplay();
}

void KWCropRectView::setFrame(CGRect frame)
{
    UIView::setFrame(frame);
    layoutMajorGridLines();
}

void KWCropRectView::layoutMajorGridLines()
{
    // A frame set before didMake() has run finds no lines yet.
    if (!m_majorGridLines[0])
        return;
    CGSize size = frame().size;
    double width = size.width;
    double height = size.height;
    for (int i = 0; i < 2; ++i) {
        // At width 100 the lines stand at 33 and 67. They start half a point in and are a point
        // shorter than the rounded height, so they stay off the border.
        m_majorGridLines[size_t(i)]->setFrame(
            CGRectMake(roundedInSinglePrecision(width / 3 * (i + 1)), 0.5, 1, roundedInSinglePrecision(height) - 1));
    }
    for (int i = 2; i < 4; ++i) {
        // Here i - 1 is 1 and 2: at height 61 the lines stand at 20 and 41.
        m_majorGridLines[size_t(i)]->setFrame(
            CGRectMake(0.5, roundedInSinglePrecision(height / 3 * (i - 1)), roundedInSinglePrecision(width) - 1, 1));
    }
}

// Answers with a handle or nothing, so touches inside the rectangle go on to the views behind. The
// view's own bounds are not tested, because the handles reach half outside them.
std::shared_ptr<UIView> KWCropRectView::hitTest(CGPoint point, UIEvent*)
{
    for (auto& subview : subviews()) {
        if (dynamic_cast<KWResizeControl*>(subview.get()) && CGRectContainsPoint(subview->frame(), point))
            return subview;
    }
    return nullptr;
}

void KWCropRectView::drawRect(CGRect rect)
{
    UIView::drawRect(rect);
    if (!m_showsGridMinor)
        return;
    auto* context = UIGraphicsGetCurrentContext();
    if (!context)
        return;
    CGSize size = bounds().size;
    double width = size.width;
    double height = size.height;
    UIColor yellow = UIColor::colorWithRed(1, 1, 0, 0.3);
    // Two lines in each third: at width 90 they fall at 10, 20, 40, 50, 70 and 80. The places 30
    // and 60 are left out, as the major lines stand there.
    for (int i = 0; i < 3; ++i) {
        for (int j = 1; j < 3; ++j) {
            context->fillRect(CGRectMake(roundedInSinglePrecision(width / 3 * i + width / 9 * j), 0, 1,
                                  roundedInSinglePrecision(height)),
                yellow);
            context->fillRect(CGRectMake(0, roundedInSinglePrecision(height / 3 * i + height / 9 * j),
                                  roundedInSinglePrecision(width), 1),
                yellow);
        }
    }
}

// Centres each corner handle on its corner in its own size, then stretches the edge handles
// between them. With corner handles 40 wide and a view 100 wide, the top ones cover -20 to 20 and
// 80 to 120, so the top edge handle runs from 20 to 80.
void KWCropRectView::layoutSubviews()
{
    UIView::layoutSubviews();
    CGSize size = bounds().size;
    double width = size.width;
    double height = size.height;
    auto place = [](KWResizeControl& handle, double x, double y, double w, double h) {
        handle.setFrame(CGRectMake(x, y, w, h));
    };
    auto sizeOf = [](const KWResizeControl& handle) { return handle.bounds().size; };

    CGSize s = sizeOf(*m_topLeftCornerView);
    place(*m_topLeftCornerView, -s.width / 2, -s.height / 2, s.width, s.height);
    s = sizeOf(*m_topRightCornerView);
    place(*m_topRightCornerView, width - s.width / 2, -s.height / 2, s.width, s.height);
    s = sizeOf(*m_bottomLeftCornerView);
    place(*m_bottomLeftCornerView, -s.width / 2, height - s.height / 2, s.width, s.height);
    s = sizeOf(*m_bottomRightCornerView);
    place(*m_bottomRightCornerView, width - s.width / 2, height - s.height / 2, s.width, s.height);

    // The edges are measured from these frames, so the corners must be placed first.
    CGRect topLeft = m_topLeftCornerView->frame();
    CGRect topRight = m_topRightCornerView->frame();
    CGRect bottomLeft = m_bottomLeftCornerView->frame();
    CGRect bottomRight = m_bottomRightCornerView->frame();

    s = sizeOf(*m_topEdgeView);
    place(*m_topEdgeView, CGRectGetMaxX(topLeft), -s.height / 2, CGRectGetMinX(topRight) - CGRectGetMaxX(topLeft),
        s.height);
    s = sizeOf(*m_leftEdgeView);
    place(*m_leftEdgeView, -s.width / 2, CGRectGetMaxY(topLeft), s.width,
        CGRectGetMinY(bottomLeft) - CGRectGetMaxY(topLeft));
    s = sizeOf(*m_bottomEdgeView);
    place(*m_bottomEdgeView, CGRectGetMaxX(bottomLeft), CGRectGetMinY(bottomLeft),
        CGRectGetMinX(bottomRight) - CGRectGetMaxX(bottomLeft), s.height);
    s = sizeOf(*m_rightEdgeView);
    place(*m_rightEdgeView, width - s.width / 2, CGRectGetMaxY(topRight), s.width,
        CGRectGetMinY(bottomRight) - CGRectGetMaxY(topRight));
}

void KWCropRectView::resizeControlViewDidBeginResizing(KWResizeControl&)
{
    // The fixed base for the whole drag; cropRectMakeWithResizeControlView() reads it on each
    // move.
    m_initialRect = frame();
    setShowsGridMajor(true);
    if (auto delegate = m_delegate.lock())
        delegate->cropRectViewDidBeginEditing(*this);
}

void KWCropRectView::resizeControlViewDidResize(KWResizeControl& handle)
{
    // Applied before the delegate is told, so the delegate can read the new frame from this view.
    setFrame(cropRectMakeWithResizeControlView(handle));
    if (auto delegate = m_delegate.lock())
        delegate->cropRectViewEditingChanged(*this);
}

void KWCropRectView::resizeControlViewDidEndResizing(KWResizeControl&)
{
    setShowsGridMajor(false);
    if (auto delegate = m_delegate.lock())
        delegate->cropRectViewDidEndEditing(*this);
}

// Adds the translation to the frame saved at the start, not to the current one, so moves do not
// pile up. From (10, 20, 100, 80), dragging the top left corner by (5, 10) gives (15, 30, 95, 70);
// the right side stays at 110 and the bottom at 100. An unknown handle starts from the current
// frame.
CGRect KWCropRectView::cropRectMakeWithResizeControlView(const KWResizeControl& handle) const
{
    CGRect current = frame();
    CGRect rect = current;
    const CGRect& I = m_initialRect;
    CGPoint t = handle.translation();
    if (&handle == m_topEdgeView.get())
        rect = CGRectMake(I.origin.x, I.origin.y + t.y, I.size.width, I.size.height - t.y);
    else if (&handle == m_leftEdgeView.get())
        rect = CGRectMake(I.origin.x + t.x, I.origin.y, I.size.width - t.x, I.size.height);
    else if (&handle == m_bottomEdgeView.get())
        rect = CGRectMake(I.origin.x, I.origin.y, I.size.width, I.size.height + t.y);
    else if (&handle == m_rightEdgeView.get())
        rect = CGRectMake(I.origin.x, I.origin.y, I.size.width + t.x, I.size.height);
    else if (&handle == m_topLeftCornerView.get())
        rect = CGRectMake(I.origin.x + t.x, I.origin.y + t.y, I.size.width - t.x, I.size.height - t.y);
    else if (&handle == m_topRightCornerView.get())
        rect = CGRectMake(I.origin.x, I.origin.y + t.y, I.size.width + t.x, I.size.height - t.y);
    else if (&handle == m_bottomLeftCornerView.get())
        rect = CGRectMake(I.origin.x + t.x, I.origin.y, I.size.width - t.x, I.size.height + t.y);
    else if (&handle == m_bottomRightCornerView.get())
        rect = CGRectMake(I.origin.x, I.origin.y, I.size.width + t.x, I.size.height + t.y);

    // The edge handles together set the smallest rectangle a finger can still hold.
    double minimumWidth = (m_leftEdgeView->frame().size.width + m_rightEdgeView->frame().size.width) / 2;
    // layoutSubviews() changes the length of an edge handle but not its thickness, so these limits
    // stay the same while the rectangle shrinks. Two side handles 40 wide give a minimum width of
    // 40.
    double minimumHeight = (m_topEdgeView->frame().size.height + m_bottomEdgeView->frame().size.height) / 2;
    // Written as a negation so that a width that is not a number also falls back to the minimum.
    if (!(rect.size.width >= minimumWidth)) {
        rect.size.width = minimumWidth;
        // When the left side is dragged too far, the right side holds: with it at 110 and a
        // minimum of 40, the left stops at 70.
        rect.origin.x = CGRectGetMaxX(current) - minimumWidth;
    }
    if (!(rect.size.height >= minimumHeight)) {
        rect.size.height = minimumHeight;
        // The same for the top side: the bottom of the current frame holds and the top stops one
        // minimum height above it.
        rect.origin.y = CGRectGetMaxY(current) - minimumHeight;
    }
    return rect;
}
