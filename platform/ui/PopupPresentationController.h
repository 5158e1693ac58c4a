#pragma once

#include "platform/foundation/Clock.h"
#include "platform/graphics/UIColor.h"
#include "platform/ui/UIViewController.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class UIPanGestureRecognizer;
class UITapGestureRecognizer;

enum class PopupTransitionStyle {
    // Up from the bottom edge.
    SlideFromBottom,
    // Grows from nothing with a spring.
    Bounce,
    Fade,
    None,
};

// The directions in which dragging the popup dismisses it.
enum PopupDragDirections : uint32_t {
    PopupDragDirectionNone = 0,
    PopupDragDirectionUp = 1 << 0,
    PopupDragDirectionDown = 1 << 1,
    PopupDragDirectionLeft = 1 << 2,
    PopupDragDirectionRight = 1 << 3,
};

inline constexpr PopupDragDirections operator|(PopupDragDirections a, PopupDragDirections b)
{
    return PopupDragDirections(uint32_t(a) | uint32_t(b));
}

// What every popup made afterwards starts with.
struct PopupAppearance {
    double contentViewCornerRadius { 5 };
    UIColor dimmingColor { UIColor::colorWithWhite(0, 0.5) };
    UIColor contentBackgroundColor { UIColor::whiteColor() };
};

// Shows a content controller as a popup: a rounded card of contentViewSize over a dimmed screen. A tap on the
// dimming runs the dimming-tap handler (nothing else: the handler decides); dragging the card farther than
// dragDismissDistance (or flicking it) in an allowed direction slides it away and dismisses the popup, a shorter
// drag puts it back. fadeOutAndDismiss() is the other way out. The presenter's screen stays shown underneath. The
// popup holds its content controller as its child. Main thread only.
class PopupPresentationController : public UIViewController {
public:
    // Changes apply to popups made afterwards.
    static PopupAppearance& appearance();

    static std::shared_ptr<PopupPresentationController> make(const std::shared_ptr<UIViewController>& content);

    const std::shared_ptr<UIViewController>& contentViewController() const { return m_content; }

    CGSize contentViewSize() const { return m_contentViewSize; }
    void setContentViewSize(CGSize);
    // NO: the card sits below the top of the safe area instead of in the middle.
    bool shouldCenterVertically() const { return m_shouldCenterVertically; }
    void setShouldCenterVertically(bool);
    double contentViewCornerRadius() const { return m_cornerRadius; }
    void setContentViewCornerRadius(double);
    PopupTransitionStyle transitionStyle() const { return m_transitionStyle; }
    void setTransitionStyle(PopupTransitionStyle style) { m_transitionStyle = style; }
    PopupDragDirections dragDismissDirections() const { return m_dragDirections; }
    void setDragDismissDirections(PopupDragDirections directions) { m_dragDirections = directions; }
    // Gets the tap's location in the dimming view.
    using DimmingTapHandler = std::function<void(CGPoint)>;
    void setDimmingTapHandler(DimmingTapHandler handler) { m_dimmingTapHandler = std::move(handler); }

    // The card fades out (0.2 s), then the presenter dismisses the popup without animation, then the completion runs.
    // Called while the popup is leaving already (faded or dragged away), the completion runs when that exit ends.
    void fadeOutAndDismiss(Completion = nullptr);

    // Loaded with the view.
    const std::shared_ptr<UIView>& dimmingView() const { return m_dimmingView; }
    const std::shared_ptr<UIView>& contentContainer() const { return m_container; }
    // Where the card stands at rest, in this controller's view.
    CGRect contentFrame() const;

    static constexpr double dragDismissDistance = 100;
    static constexpr double flickVelocity = 1000;
    static constexpr NSTimeInterval fadeDuration = 0.2;

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

protected:
    explicit PopupPresentationController(const std::shared_ptr<UIViewController>& content);

private:
    void dragged(UIPanGestureRecognizer&);
    void dismissAfterLeaving();
    bool allows(PopupDragDirections) const;

    std::shared_ptr<UIViewController> m_content;
    CGSize m_contentViewSize { 284, 284 };
    bool m_shouldCenterVertically { true };
    double m_cornerRadius;
    UIColor m_dimmingColor;
    UIColor m_contentBackgroundColor;
    PopupTransitionStyle m_transitionStyle { PopupTransitionStyle::SlideFromBottom };
    PopupDragDirections m_dragDirections { PopupDragDirectionNone };
    DimmingTapHandler m_dimmingTapHandler;
    std::shared_ptr<UIView> m_dimmingView;
    std::shared_ptr<UIView> m_container;
    bool m_isDragging { false };
    bool m_isLeaving { false };
    std::vector<Completion> m_leavingCompletions;
};
