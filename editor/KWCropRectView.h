#pragma once

#include "editor/KWCropRectViewDelegate.h"
#include "editor/KWResizeControl.h"
#include "platform/ui/UIView.h"

#include <array>

// The crop rectangle: its border, the thirds grid (shown while something moves), the ninths grid (while the
// picture turns) and eight handles. Only the handles take touches; dragging one reshapes the rectangle, never below
// 44 x 44 points. Main thread only.
class KWCropRectView : public UIView, public KWResizeControlViewDelegate {
public:
    static constexpr double minimumWidth = KWResizeControl::side;
    static constexpr double minimumHeight = KWResizeControl::side;

    static std::shared_ptr<KWCropRectView> make(CGRect frame = CGRectZero);

    const std::shared_ptr<KWResizeControl>& topLeftCornerView() const { return m_topLeftCornerView; }
    const std::shared_ptr<KWResizeControl>& topRightCornerView() const { return m_topRightCornerView; }
    const std::shared_ptr<KWResizeControl>& bottomLeftCornerView() const { return m_bottomLeftCornerView; }
    const std::shared_ptr<KWResizeControl>& bottomRightCornerView() const { return m_bottomRightCornerView; }
    const std::shared_ptr<KWResizeControl>& topEdgeView() const { return m_topEdgeView; }
    const std::shared_ptr<KWResizeControl>& leftEdgeView() const { return m_leftEdgeView; }
    const std::shared_ptr<KWResizeControl>& bottomEdgeView() const { return m_bottomEdgeView; }
    const std::shared_ptr<KWResizeControl>& rightEdgeView() const { return m_rightEdgeView; }
    // The frame when the current handle drag began.
    CGRect initialRect() const { return m_initialRect; }
    void setInitialRect(CGRect rect) { m_initialRect = rect; }
    // The thirds grid: 0 and 1 vertical, 2 and 3 horizontal.
    const std::array<std::shared_ptr<UIView>, 4>& majorGridLines() const { return m_majorGridLines; }
    const std::shared_ptr<UIImageView>& borderView() const { return m_borderView; }
    // Weak.
    std::shared_ptr<KWCropRectViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<KWCropRectViewDelegate>& delegate) { m_delegate = delegate; }
    bool showsGridMajor() const { return m_showsGridMajor; }
    // Fades the thirds grid in or out over 0.25 s when the value changes.
    void setShowsGridMajor(bool);
    bool showsGridMinor() const { return m_showsGridMinor; }
    void setShowsGridMinor(bool);

    // The frame a drag of the handle gives, from initialRect() and the handle's translation, no smaller than the
    // minimum size (pinned by the current frame's right or bottom edge when it would be).
    CGRect cropRectMakeWithResizeControlView(const KWResizeControl&) const;

    void setFrame(CGRect) override;
    // Only handles, also where they reach beyond the rectangle; a corner wins over an edge.
    std::shared_ptr<UIView> hitTest(CGPoint, UIEvent*) override;
    void drawRect(CGRect) override;
    void layoutSubviews() override;

    void resizeControlViewDidBeginResizing(KWResizeControl&) override;
    void resizeControlViewDidResize(KWResizeControl&) override;
    void resizeControlViewDidEndResizing(KWResizeControl&) override;

protected:
    explicit KWCropRectView(CGRect frame);
    void didMake() override;

private:
    void layoutMajorGridLines();

    std::shared_ptr<KWResizeControl> m_topLeftCornerView;
    std::shared_ptr<KWResizeControl> m_topRightCornerView;
    std::shared_ptr<KWResizeControl> m_bottomLeftCornerView;
    std::shared_ptr<KWResizeControl> m_bottomRightCornerView;
    std::shared_ptr<KWResizeControl> m_topEdgeView;
    std::shared_ptr<KWResizeControl> m_leftEdgeView;
    std::shared_ptr<KWResizeControl> m_bottomEdgeView;
    std::shared_ptr<KWResizeControl> m_rightEdgeView;
    CGRect m_initialRect;
    std::array<std::shared_ptr<UIView>, 4> m_majorGridLines;
    std::shared_ptr<UIImageView> m_borderView;
    std::weak_ptr<KWCropRectViewDelegate> m_delegate;
    bool m_showsGridMajor { false };
    bool m_showsGridMinor { false };
};
