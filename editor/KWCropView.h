#pragma once

#include "editor/KWCropRectView.h"
#include "editor/KWCropViewDelegate.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/UIGestureRecognizerDelegate.h"
#include "platform/ui/UIScrollViewDelegate.h"
#include "platform/ui/UIView.h"

class UIImageView;
class UIRotationGestureRecognizer;
class UIScrollView;

// Left and right margin of the editing area; also top and bottom in landscape.
extern const double kKWCropViewMarginLeft;
// Top and bottom margin in portrait.
extern const double kKWCropViewMarginTop;

// The in-place crop editor: the picture in a zoomable scroll view whose frame is the crop rectangle on screen,
// darkened outside it, with the handles of a KWCropRectView on top. Handles reshape the crop, pinches and pans
// move the picture behind it, a two-finger turn rotates it while rotation is unlocked. The crop comes out as a
// rectangle in image coordinates, a rotation and the finished picture. Orientation follows the superview:
// portrait when it is narrower than tall. Main thread only.
class KWCropView : public UIView,
                   public UIScrollViewDelegate,
                   public UIGestureRecognizerDelegate,
                   public KWCropRectViewDelegate {
public:
    static std::shared_ptr<KWCropView> make(CGRect frame = CGRectZero);
    ~KWCropView() override;

    const std::shared_ptr<UIScrollView>& scrollView() const { return m_scrollView; }
    // Null until the first layout with a picture.
    const std::shared_ptr<UIView>& zoomingView() const { return m_zoomingView; }
    const std::shared_ptr<UIImageView>& imageView() const { return m_imageView; }
    const std::shared_ptr<KWCropRectView>& cropRectView() const { return m_cropRectView; }
    const std::shared_ptr<UIView>& topOverlayView() const { return m_topOverlayView; }
    const std::shared_ptr<UIView>& leftOverlayView() const { return m_leftOverlayView; }
    const std::shared_ptr<UIView>& rightOverlayView() const { return m_rightOverlayView; }
    const std::shared_ptr<UIView>& bottomOverlayView() const { return m_bottomOverlayView; }
    // The bounds inside the margins when the image view was built; the picture is fitted into it.
    CGRect insetRect() const { return m_insetRect; }
    // The bounds inside the margins at the last layout; a finished drag zooms the crop to fill it.
    CGRect editingRect() const { return m_editingRect; }
    bool isResizing() const { return m_resizing; }
    const std::shared_ptr<UIRotationGestureRecognizer>& rotationGestureRecognizer() const
    {
        return m_rotationGestureRecognizer;
    }
    // Result width and height per on-screen point, taken when a handle drag begins.
    CGSize cropRectSizeOnBeginEditing() const { return m_cropRectSizeOnBeginEditing; }
    // Weak.
    std::shared_ptr<KWCropViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<KWCropViewDelegate>& delegate) { m_delegate = delegate; }
    const std::shared_ptr<UIImage>& image() const { return m_image; }
    // Drops the image view (and its rotation); the next layout builds them for the new picture.
    void setImage(std::shared_ptr<UIImage>);
    // The picture turned by rotation() and cut to zoomedCropRect(); null without a picture.
    std::shared_ptr<UIImage> croppedImage() const;
    // The crop in image coordinates, whole numbers; zero without a picture.
    CGRect zoomedCropRect() const;
    // The image view's transform; the identity without one.
    CGAffineTransform rotation() const;
    void setRotation(CGAffineTransform);
    // The crop rectangle on screen (the scroll view's frame); setting it zooms to it.
    CGRect cropRect() const;
    void setCropRect(CGRect);
    bool rotateLocked() const { return m_rotateLocked; }
    // NO attaches the rotation recognizer to the scroll view, YES removes it.
    void setRotateLocked(bool);

    // The crop from a rectangle in image coordinates; one holding nothing of the picture leaves the crop reset.
    void setImageCropRect(CGRect);
    void resetCropRect();
    // Animated: over 0.25 s, and the delegate then hears the size of the whole picture.
    void resetCropRectAnimated(bool animated);

    void layoutCropRectViewWithCropRect(CGRect);
    void layoutOverlayViewsWithCropRect(CGRect);
    // The crop rectangle view's frame kept inside the picture's edges.
    CGRect cappedCropRectInImageRectWithCropRectView(const KWCropRectView&) const;
    // Zooms out (over 1 s) when the rectangle reaches more than 5 points beyond the editing area.
    void automaticZoomIfEdgeTouched(CGRect);
    // Enlarges the rectangle (crop-view coordinates) to fill the editing area, centred, zooming the picture with it.
    void zoomToCropRect(CGRect);
    void zoomToCropRect(CGRect, bool center);
    void previewNewSize();

    std::shared_ptr<UIView> hitTest(CGPoint, UIEvent*) override;
    void layoutSubviews() override;

    void cropRectViewDidBeginEditing(KWCropRectView&) override;
    void cropRectViewEditingChanged(KWCropRectView&) override;
    void cropRectViewDidEndEditing(KWCropRectView&) override;
    void handleRotation(UIGestureRecognizer&);

    bool gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(
        UIGestureRecognizer&, UIGestureRecognizer&) override;

    std::shared_ptr<UIView> viewForZoomingInScrollView(UIScrollView&) override;
    void scrollViewWillBeginZoomingWithView(UIScrollView&, UIView*) override;
    void scrollViewWillBeginDragging(UIScrollView&) override;
    void scrollViewDidEndZoomingWithViewAtScale(UIScrollView&, UIView*, double) override;
    void scrollViewDidEndDraggingWillDecelerate(UIScrollView&, bool) override;
    void scrollViewWillEndDraggingWithVelocity(UIScrollView&, CGPoint, CGPoint& targetContentOffset) override;

protected:
    explicit KWCropView(CGRect frame);
    // The platform's initWithFrame: and initWithCoder: both end here.
    void didMake() override;

private:
    void commonInit();
    void setupImageView();
    bool isPortrait() const;
    CGRect boundsInsideMargins() const;
    CGRect fittedImageRect() const;

    std::shared_ptr<UIScrollView> m_scrollView;
    std::shared_ptr<UIView> m_zoomingView;
    std::shared_ptr<UIImageView> m_imageView;
    std::shared_ptr<KWCropRectView> m_cropRectView;
    std::shared_ptr<UIView> m_topOverlayView;
    std::shared_ptr<UIView> m_leftOverlayView;
    std::shared_ptr<UIView> m_rightOverlayView;
    std::shared_ptr<UIView> m_bottomOverlayView;
    CGRect m_insetRect;
    CGRect m_editingRect;
    bool m_resizing { false };
    std::shared_ptr<UIRotationGestureRecognizer> m_rotationGestureRecognizer;
    CGSize m_cropRectSizeOnBeginEditing;
    std::weak_ptr<KWCropViewDelegate> m_delegate;
    std::shared_ptr<UIImage> m_image;
    bool m_rotateLocked { false };
};
